/*
 * Answers dialog requests without a window, from two queues: prepared answers and requests still
 * waiting. A new request takes the oldest prepared answer or else joins the waiting ones, and an
 * answer scripted later does not reach those already waiting.
 */
#include "platform/file_dialogs.h"

namespace cv {

AsyncResult<std::optional<QString>> ScriptedFileDialogs::ask(Request request) {
    requests_.push_back(std::move(request));
    AsyncCompleter<std::optional<QString>> answer;
    if (!script_.empty()) {
        // Completing before the caller attaches a continuation loses nothing, because the result
        // keeps the value.
        answer.complete(script_.front());
        script_.pop_front();
    } else {
        // The queued copy shares its state with the result returned below, so answering it later
        // reaches the caller.
        open_.push_back(answer);
    }
    return answer.result();
}

bool ScriptedFileDialogs::answer(std::optional<QString> path) {
    if (open_.empty()) return false;
    AsyncCompleter<std::optional<QString>> oldest = open_.front();
    open_.pop_front();
    oldest.complete(std::move(path));
    return true;
}

AsyncResult<std::optional<QString>> ScriptedFileDialogs::openFile(const OpenFileRequest& request) {
    return ask({.kind = Kind::open, .types = request.types, .initialDirectory = request.initialDirectory});
}

AsyncResult<std::optional<QString>> ScriptedFileDialogs::saveLocation(const SaveFileRequest& request) {
    return ask({.kind = Kind::save,
                .types = request.types,
                .initialDirectory = request.initialDirectory,
                .suggestedName = request.suggestedName});
}

AsyncResult<std::optional<QString>> ScriptedFileDialogs::chooseFolder(const ChooseFolderRequest& request) {
    return ask({.kind = Kind::folder, .initialDirectory = request.initialDirectory});
}

} // namespace cv
