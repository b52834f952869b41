#pragma once
// The platform's file dialogs behind an interface: open a file offered by labelled groups of
// extensions, choose where to save under a suggested name, choose a folder. Each dialog answers
// later through its result, with the chosen path or none when cancelled; none runs a nested event
// loop. Tests answer through ScriptedFileDialogs.

#include "platform/async_result.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace cv {

// A labelled group of extensions, given without their dot: {"Corvantis", {"cvt", "qxt"}}.
struct FileTypeGroup {
    QString label;
    QStringList extensions;
    bool operator==(const FileTypeGroup&) const = default;
};

struct OpenFileRequest {
    std::vector<FileTypeGroup> types;
    std::optional<QString> initialDirectory; // the platform's choice when none
};

struct SaveFileRequest {
    std::vector<FileTypeGroup> types;
    std::optional<QString> initialDirectory;
    QString suggestedName;
};

struct ChooseFolderRequest {
    std::optional<QString> initialDirectory;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // An existing file of one of the types.
    virtual AsyncResult<std::optional<QString>> openFile(const OpenFileRequest& request) = 0;
    // A location as the user chose it; the caller adds the extension it writes (saveTargetPath).
    virtual AsyncResult<std::optional<QString>> saveLocation(const SaveFileRequest& request) = 0;
    // An existing folder.
    virtual AsyncResult<std::optional<QString>> chooseFolder(const ChooseFolderRequest& request) = 0;
};

// Dialogs that answer from a script: every request is recorded; a scripted answer answers it at once,
// otherwise it stays open until the test answers it.
class ScriptedFileDialogs final : public FileDialogs {
  public:
    enum class Kind { open, save, folder };
    // One request as it was asked; the fields a kind does not have stay empty.
    struct Request {
        Kind kind = Kind::open;
        std::vector<FileTypeGroup> types;
        std::optional<QString> initialDirectory;
        QString suggestedName;
    };

    // The answer to the next request that comes (none answers it cancelled).
    void script(std::optional<QString> answer) { script_.push_back(std::move(answer)); }
    // Answers the oldest open request; false when none is open.
    bool answer(std::optional<QString> path);

    const std::vector<Request>& requests() const { return requests_; }
    int openCount() const { return static_cast<int>(open_.size()); }

    AsyncResult<std::optional<QString>> openFile(const OpenFileRequest& request) override;
    AsyncResult<std::optional<QString>> saveLocation(const SaveFileRequest& request) override;
    AsyncResult<std::optional<QString>> chooseFolder(const ChooseFolderRequest& request) override;

  private:
    AsyncResult<std::optional<QString>> ask(Request request);

    std::deque<std::optional<QString>> script_;
    std::vector<Request> requests_;
    std::deque<AsyncCompleter<std::optional<QString>>> open_;
};

} // namespace cv
