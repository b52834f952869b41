/*
 * Puts the page's questions to the user as small overlays on a host widget and turns the button
 * pressed into a typed answer. Each question asks with an ordered list of button labels, gets back
 * a button index or none, and translates it through a list of choices in the same order. Save
 * locations go to the platform's file dialogs instead, and short messages to a function given at
 * construction. Labels are read from the settings when a question is asked.
 */
#include "page/document_dialogs.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "widgets/compact_question.h"

namespace cv {

FileTypeGroup OverlayDocumentDialogs::songFileType() {
    return {QStringLiteral("Corvantis"), {QStringLiteral("cvt")}};
}

OverlayDocumentDialogs::OverlayDocumentDialogs(QWidget* host, const AppSettingsScope& settings,
                                               FileDialogs* files, SnackBar snackBar)
    : host_(host), settings_(settings), files_(files), snackBar_(std::move(snackBar)) {}

namespace {

// The choice list must follow the button order, not the enum order. With the buttons cancel,
// discard, save, index 2 becomes save, whereas casting it to the enum would give cancel. No index,
// or one outside the list, becomes no answer.
template <typename Choice>
AsyncResult<std::optional<Choice>> mapChoice(const AsyncResult<std::optional<int>>& asked,
                                             std::vector<Choice> byButton) {
    AsyncCompleter<std::optional<Choice>> mapped;
    asked.then([mapped, byButton](const std::optional<int>& index) mutable {
        if (!index || *index < 0 || *index >= static_cast<int>(byButton.size())) {
            mapped.complete(std::nullopt);
        } else {
            mapped.complete(byButton[static_cast<size_t>(*index)]);
        }
    });
    return mapped.result();
}

} // namespace

AsyncResult<bool> OverlayDocumentDialogs::firstSaveNotice() {
    const CvStrings s = CvStrings::of(settings_);
    AsyncCompleter<bool> go;
    // Button 1 is the one that continues. A missing index compares unequal to 1, so a notice
    // closed without an answer counts as false.
    CompactQuestion::ask(host_.data(), s.firstSaveDialogTitle(), s.firstSaveDialogBody(),
                         {s.lyricsFlyoutCancel(), s.firstSaveContinue()}, /*closeBesides=*/false)
        .then([go](const std::optional<int>& index) mutable { go.complete(index == 1); });
    return go.result();
}

AsyncResult<std::optional<DiscardChoice>> OverlayDocumentDialogs::discardChanges() {
    const CvStrings s = CvStrings::of(settings_);
    return mapChoice<DiscardChoice>(
        CompactQuestion::ask(host_.data(), QString(), s.discardDialogBody(),
                             {s.lyricsFlyoutCancel(), s.discardDiscard(), s.fileSave()}, false),
        {DiscardChoice::cancel, DiscardChoice::discard, DiscardChoice::save});
}

AsyncResult<std::optional<QuitChoice>> OverlayDocumentDialogs::quitQuestion(const QString& title,
                                                                            const QString& text) {
    const CvStrings s = CvStrings::of(settings_);
    // A standard alert is wider than the compact questions.
    constexpr int kAlertWidth = 420;
    return mapChoice<QuitChoice>(
        CompactQuestion::ask(host_.data(), title, text,
                             {s.dialogCancel(), s.quitConfirmDiscard(), s.fileSave()},
                             /*closeBesides=*/true, kAlertWidth),
        {QuitChoice::cancel, QuitChoice::discard, QuitChoice::save});
}

AsyncResult<std::optional<QString>>
OverlayDocumentDialogs::saveLocation(const std::optional<QString>& initialDir, const QString& suggestedName) {
    // The host is not passed on to the file dialogs, yet a host that has gone also ends the
    // question at once with no location.
    if (!files_ || !host_) return AsyncResult<std::optional<QString>>::completed(std::nullopt);
    return files_->saveLocation(
        {.types = {songFileType()}, .initialDirectory = initialDir, .suggestedName = suggestedName});
}

void OverlayDocumentDialogs::snackBar(std::function<QString()> text,
                                      std::optional<std::chrono::milliseconds> duration) {
    if (snackBar_) snackBar_(std::move(text), duration);
}

} // namespace cv
