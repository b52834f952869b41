/*
 * Puts questions about saving and discarding to the user and returns the answers as asynchronous
 * results. CompactQuestion::ask lays a veil with a panel over a host widget and returns at once; a
 * button, a click beside the panel where allowed, or the destruction of the layer completes the
 * result later. OverlayDocumentDialogs supplies the texts and translates button indices into
 * choices, so labels and choices must be listed in the same order. An empty optional means that no
 * choice was made.
 */
#include "sheet/view/document_dialogs.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/small_controls.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace cv {

namespace {
constexpr int kPanelPadding = 20;
constexpr double kPanelRadius = 10;
} // namespace

CompactQuestion::CompactQuestion(QWidget* host, bool closeBesides)
    : QWidget(host), panel_(new QWidget(this)), closeBesides_(closeBesides) {
    setObjectName(QStringLiteral("CompactQuestion"));
    // Closing deletes the layer, so answer() needs no further cleanup and nobody has to own the
    // question.
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(host->rect());
    // The layer has to follow the host's size itself, since no layout manages it.
    host->installEventFilter(this);
    panel_->setObjectName(QStringLiteral("CompactQuestionPanel"));
}

CompactQuestion::~CompactQuestion() {
    // If the host goes away while the question is open, its child layer goes too, and the waiting
    // caller still gets an empty result instead of none at all.
    completer_.complete(std::nullopt);
}

AsyncResult<std::optional<int>> CompactQuestion::ask(QWidget* host, const QString& title, const QString& text,
                                                     const QStringList& buttons, bool closeBesides,
                                                     int maxWidth) {
    // Without a host the caller gets the same empty result as from a dismissed question.
    if (!host) return AsyncResult<std::optional<int>>::completed(std::nullopt);
    auto* question = new CompactQuestion(host, closeBesides);
    auto* layout = new QVBoxLayout(question->panel_);
    layout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    layout->setSpacing(14);
    // The padding is taken off both sides: a maxWidth of 420 leaves 380 for the text. The fixed
    // width lets the wrapped labels determine the panel's height.
    const int textWidth = maxWidth - 2 * kPanelPadding;
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, question->panel_);
        heading->setObjectName(QStringLiteral("CompactQuestionTitle"));
        heading->setFont(CvTextStyles::uiFont(15));
        QFont bold = heading->font();
        bold.setWeight(QFont::DemiBold);
        heading->setFont(bold);
        heading->setWordWrap(true);
        heading->setFixedWidth(textWidth);
        layout->addWidget(heading);
    }
    auto* body = new QLabel(text, question->panel_);
    body->setObjectName(QStringLiteral("CompactQuestionText"));
    body->setFont(CvTextStyles::uiFont(13));
    body->setWordWrap(true);
    body->setFixedWidth(textWidth);
    layout->addWidget(body);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (int i = 0; i < buttons.size(); ++i) {
        // The handler runs after this loop has ended, so it copies i. The flag is true for the
        // last button alone, where the callers here put continuing or saving.
        auto* button = new CvDialogButton(
            buttons[i], [question, i] { question->answer(i); }, i == buttons.size() - 1, question->panel_);
        button->setObjectName(QStringLiteral("CompactQuestionButton%1").arg(i));
        row->addWidget(button);
    }
    layout->addLayout(row);
    for (QLabel* label : question->panel_->findChildren<QLabel*>()) {
        // Each label's own palette is copied first, so that just the text colour changes.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, CvColors::text());
        label->setPalette(palette);
    }
    // The panel needs its final size before it can be centred: 420 wide in a layer of 1000, it
    // stands at x = 290.
    question->panel_->adjustSize();
    question->panel_->move((question->width() - question->panel_->width()) / 2,
                           (question->height() - question->panel_->height()) / 2);
    // A child added to a visible widget stays hidden until shown, and raise() puts it above its
    // siblings. Taking the focus draws key presses away from the widget that had it.
    question->show();
    question->raise();
    question->setFocus(Qt::OtherFocusReason);
    return question->completer_.result();
}

void CompactQuestion::answer(std::optional<int> choice) {
    // The choice must be given before close(), because the destructor completes with an empty
    // result and the first completion counts.
    completer_.complete(choice);
    close();
}

void CompactQuestion::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), CvColors::veil());
    painter.setPen(QPen(CvColors::border(), 1));
    painter.setBrush(CvColors::panelBg());
    // The layer paints the panel's background itself. The half-pixel inset centres the 1 pixel
    // border on whole pixels, which keeps it sharp.
    painter.drawRoundedRect(QRectF(panel_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius,
                            kPanelRadius);
}

void CompactQuestion::mousePressEvent(QMouseEvent* event) {
    // The layer takes every click so nothing below reacts while the question is open.
    if (closeBesides_ && !panel_->geometry().contains(event->position().toPoint())) answer(std::nullopt);
    event->accept();
}

bool CompactQuestion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The layer takes its new size first, since the centring below uses its width and height.
        setGeometry(parentWidget()->rect());
        panel_->move((width() - panel_->width()) / 2, (height() - panel_->height()) / 2);
    }
    // Returning false lets the host handle its own events as usual.
    return false;
}

OverlayDocumentDialogs::OverlayDocumentDialogs(QWidget* host, const AppSettingsScope& settings,
                                               SnackBar snackBar)
    : host_(host), settings_(settings), snackBar_(std::move(snackBar)) {}

namespace {

// Turns a button index into the choice at the same position: with cancel, discard and save, index
// 2 gives save. No index, or one outside the list, gives an empty result. The handler holds copies
// of the completer and the list because the answer arrives after this function has returned.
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
    // Button 1 is the one that continues. An empty index does not equal 1, so cancelling, a
    // missing host and a destroyed layer all give false. Using the window as host makes the layer
    // cover all of it.
    CompactQuestion::ask(host_ ? host_->window() : nullptr, s.firstSaveDialogTitle(), s.firstSaveDialogBody(),
                         {s.lyricsFlyoutCancel(), s.firstSaveContinue()}, /*closeBesides=*/false)
        .then([go](const std::optional<int>& index) mutable { go.complete(index == 1); });
    return go.result();
}

AsyncResult<std::optional<DiscardChoice>> OverlayDocumentDialogs::discardChanges() {
    const CvStrings s = CvStrings::of(settings_);
    // The cancel button gives DiscardChoice::cancel, while a layer destroyed without an answer
    // gives an empty result, so callers have to handle both.
    return mapChoice<DiscardChoice>(
        CompactQuestion::ask(host_ ? host_->window() : nullptr, QString(), s.discardDialogBody(),
                             {s.lyricsFlyoutCancel(), s.discardDiscard(), s.fileSave()}, false),
        {DiscardChoice::cancel, DiscardChoice::discard, DiscardChoice::save});
}

AsyncResult<std::optional<QuitChoice>> OverlayDocumentDialogs::quitQuestion(const QString& title,
                                                                            const QString& text) {
    const CvStrings s = CvStrings::of(settings_);
    // A standard alert is wider than the compact questions.
    constexpr int kAlertWidth = 420;
    // A click beside the panel also ends this question, with an empty result and not
    // QuitChoice::cancel.
    return mapChoice<QuitChoice>(
        CompactQuestion::ask(host_ ? host_->window() : nullptr, title, text,
                             {s.dialogCancel(), s.quitConfirmDiscard(), s.fileSave()},
                             /*closeBesides=*/true, kAlertWidth),
        {QuitChoice::cancel, QuitChoice::discard, QuitChoice::save});
}

AsyncResult<std::optional<QString>>
OverlayDocumentDialogs::saveLocation(const std::optional<QString>& initialDir, const QString& suggestedName) {
    AsyncCompleter<std::optional<QString>> chosen;
    if (!host_) {
        chosen.complete(std::nullopt);
        return chosen.result();
    }
    auto* dialog = new QFileDialog(host_->window());
    dialog->setObjectName(QStringLiteral("SongSaveLocation"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Corvantis (*.cvt)"));
    // A name typed without an extension gets this one: "song" becomes "song.cvt".
    dialog->setDefaultSuffix(QStringLiteral("cvt"));
    // A missing or blank folder leaves the dialog's own starting folder in place.
    if (initialDir && !initialDir->trimmed().isEmpty()) dialog->setDirectory(*initialDir);
    dialog->selectFile(suggestedName);
    // Whichever comes first answers; the other finds the question answered.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& path) mutable { chosen.complete(path); });
    // Cancelling selects no file, so the deletion after closing is what completes the result then.
    // The completer is captured by value because this function has returned by that time.
    QObject::connect(dialog, &QObject::destroyed, [chosen]() mutable { chosen.complete(std::nullopt); });
    // open() does not block, so the result is handed out before the user has chosen.
    dialog->open();
    return chosen.result();
}

void OverlayDocumentDialogs::snackBar(const QString& text,
                                      std::optional<std::chrono::milliseconds> duration) {
    // Calling an empty std::function would throw, so without a handler the message is dropped.
    if (snackBar_) snackBar_(text, duration);
}

} // namespace cv
