#pragma once
// The file side of one document tab: saving (in place, through the file's bookmark, or under a new
// name after the first-save notice), opening a song file, the question before unsaved changes go,
// replacing the open song, presets, a transposed copy, the editor settings a song file carries, the
// close question, and the tab's crash-recovery backup. Takes the requests of the tab's SongIoBus.
// The page owns one and forwards to it; everything runs on the UI thread and answers through
// results, so other events run while a dialog is open.

#include "model/cvt_file.h"
#include "page/backup_queue.h"
#include "page/document_dialogs.h"
#include "platform/async_result.h"
#include "platform/secure_bookmarks.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace cv {

class AppSettingsScope;
class AudioEngine;
class CvStrings;
class EditDocument;
class PresetBus;
class PresetStore;
class RecentFilesController;
class SongInfoBus;
class SongIoBus;
class StatusOverlayScope;
class TimerSource;
class TransposeBus;
class Zwischenspeicher;

struct FileError;

// The detail of a read that failed: a refused file says why in the user's language, with the path.
QString readFailureDetail(const CvStrings& strings, const FileError& error, const QString& path);
// The detail of a write that failed: a full disk is said in the user's language before the
// system's words and the path.
QString writeFailureDetail(const CvStrings& strings, const FileError& error, const QString& path);

struct DocumentIoServices {
    EditDocument& document;
    SongInfoBus& songInfo;
    SongIoBus& songIo;
    TransposeBus& transpose;
    AppSettingsScope& settings;
    const CvSecureBookmarks& bookmarks;
    TimerSource& timers;
    DocumentDialogs& dialogs;
    RecentFilesController* recentFiles = nullptr;
    const StatusOverlayScope* status = nullptr;
    const Zwischenspeicher* backups = nullptr; // none: no crash-recovery backups
    const PresetStore* presets = nullptr;
    PresetBus* presetBus = nullptr;
};

// What the page does around the file work; every hook may be empty.
struct DocumentPageHooks {
    // Whether the page is still shown; true when empty.
    std::function<bool()> mounted;
    // Before the song is replaced (note edit mode ends).
    std::function<void()> beforeReplace;
    // After the song was replaced: the page publishes its selection and asks for the focus.
    std::function<void()> afterReplace;
    // The page's zoom input.
    std::function<void(double level, bool fitWidth)> zoom;
    // The audio engine while the tab is active.
    std::function<AudioEngine*()> audioEngine;
};

class DocumentIo : public QObject {
    Q_OBJECT
  public:
    static inline const QString kSongExtension = QStringLiteral("cvt");
    static constexpr std::chrono::milliseconds kStatusDuration{3000};
    static constexpr std::chrono::milliseconds kOpenedDuration{2000};
    static constexpr std::chrono::milliseconds kPresetNoAccessDuration{8000};

    DocumentIo(DocumentIoServices services, DocumentPageHooks hooks, QObject* parent = nullptr);
    ~DocumentIo() override;

    const std::optional<QString>& filePath() const { return filePath_; }
    // The base name of the file without its song extension; none without a file.
    std::optional<QString> currentFileBaseName() const;
    BackupQueue& backup() { return backup_; }

    // Answers whether the song was written.
    AsyncResult<bool> saveSong(bool saveAs, bool announceFirstSave = true);
    // Answers whether the file was opened.
    bool openSongAt(const QString& path);
    // True when the caller may go on: the tab is clean, its changes were saved, or the user discards them.
    AsyncResult<bool> confirmDiscardChangesIfDirty();
    // Saves without the notice; true when the tab is clean afterwards.
    AsyncResult<bool> saveSongConfirm();
    void replaceSong(SongPtr song, const std::optional<QString>& path);
    AsyncResult<QuitChoice> showQuitConfirm(bool forTab);
    void showSavedConfirmation(const QString& fileName);

    CvtEditorState captureEditorState() const;
    void applyEditorState(const std::optional<CvtEditorState>& state);

    AsyncResult<Done> runSavePreset();
    void runLoadPreset(const QString& path, const std::optional<QString>& fileBookmark,
                       const std::optional<QString>& folderBookmark);
    AsyncResult<bool> transposeAndSaveAs(int semitones, const QString& suffix);

    // A restored backup becomes the tab's song and its backup.
    void adoptBackup(SongPtr song, const std::optional<CvtEditorState>& editorState, const QString& backupId,
                     const std::optional<QString>& path);

    // Completes once every request taken so far has been dealt with.
    AsyncResult<Done> idle() const { return idle_; }

    static SongPtr titleWithoutPlaceholder(const SongPtr& song, const std::optional<QString>& path);
    static QString suggestedFileName(const QString& title);
    static QString transposedFileName(const QString& title, const QString& suffix);

  signals:
    void filePathChanged();

  private:
    void onSongIoBusChanged();
    void askLocationAndWrite(AsyncCompleter<bool> done);
    void writeSong(const QString& target, AsyncCompleter<bool> done);
    bool mounted() const { return !hooks_.mounted || hooks_.mounted(); }
    CvStrings strings() const;
    // A message's text read in the language in force whenever it is shown.
    std::function<QString()> live(std::function<QString(const CvStrings&)> text) const;
    void setFilePath(const std::optional<QString>& path);
    void setDirty(bool dirty);
    std::optional<QString> bookmarkFor(const QString& path) const;

    DocumentIoServices s_;
    DocumentPageHooks hooks_;
    std::optional<QString> filePath_;
    BackupQueue backup_;
    AsyncResult<Done> idle_ = AsyncResult<Done>::completed(Done{});
    QList<QMetaObject::Connection> listeners_;
};

} // namespace cv
