#pragma once
// The questions and messages the file side of a page shows, behind an interface so that the page's
// file work is tested with scripted answers. Every question answers later through its result; none
// runs a nested event loop. A question that goes away without an answer answers none.

#include "platform/async_result.h"
#include "platform/file_dialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

namespace cv {

// Read by position by the close road: save, discard, cancel.
enum class QuitChoice { save, discard, cancel };
enum class DiscardChoice { save, discard, cancel };

class DocumentDialogs {
  public:
    virtual ~DocumentDialogs() = default;
    // The notice before a song is saved for the first time: true to go on.
    virtual AsyncResult<bool> firstSaveNotice() = 0;
    virtual AsyncResult<std::optional<DiscardChoice>> discardChanges() = 0;
    // Title, text and the buttons cancel, discard and save; a click beside it answers none.
    virtual AsyncResult<std::optional<QuitChoice>> quitQuestion(const QString& title,
                                                                const QString& text) = 0;
    // A location for a song file, starting in the folder with the suggested name; none when cancelled.
    virtual AsyncResult<std::optional<QString>> saveLocation(const std::optional<QString>& initialDir,
                                                             const QString& suggestedName) = 0;
    // A short message at the foot of the window, worked out when it is read: one given under the splash
    // reads in the language chosen meanwhile. The default duration when none is given.
    virtual void snackBar(std::function<QString()> text,
                          std::optional<std::chrono::milliseconds> duration = {}) = 0;
    void snackBar(const QString& text, std::optional<std::chrono::milliseconds> duration = {}) {
        snackBar([text] { return text; }, duration);
    }
};

class AppSettingsScope;

// The questions on the window's modal host, the save location through the platform's file dialogs
// (none when there are none: the location then answers none).
class OverlayDocumentDialogs final : public DocumentDialogs {
  public:
    using SnackBar = std::function<void(std::function<QString()>, std::optional<std::chrono::milliseconds>)>;

    // The song file type offered when saving.
    static FileTypeGroup songFileType();

    OverlayDocumentDialogs(QWidget* host, const AppSettingsScope& settings, FileDialogs* files,
                           SnackBar snackBar);

    AsyncResult<bool> firstSaveNotice() override;
    AsyncResult<std::optional<DiscardChoice>> discardChanges() override;
    AsyncResult<std::optional<QuitChoice>> quitQuestion(const QString& title, const QString& text) override;
    AsyncResult<std::optional<QString>> saveLocation(const std::optional<QString>& initialDir,
                                                     const QString& suggestedName) override;
    using DocumentDialogs::snackBar;
    void snackBar(std::function<QString()> text,
                  std::optional<std::chrono::milliseconds> duration = {}) override;

  private:
    QPointer<QWidget> host_;
    const AppSettingsScope& settings_;
    FileDialogs* files_;
    SnackBar snackBar_;
};

} // namespace cv
