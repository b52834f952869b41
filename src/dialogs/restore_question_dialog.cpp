/*
 * Asks whether to restore or discard the backups and hands the modal's optional answer straight to
 * the caller. Each backup is turned into a finished line of text before the modal opens, and the
 * panel builder lays these lines out in a scroll area between the explanation and the buttons. The
 * panel's fixed width and the scroll area's height calculation use the same two constants, so a
 * change to the margins or the width has to keep them in step.
 */
#include "dialogs/restore_question_dialog.h"

#include "dialogs/dialog_frame.h"
#include "i18n/cv_strings.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace cv {

namespace {

constexpr int kRestoreMaxWidth = 440;
constexpr int kRestorePadding = 20;

// Shared by the title, the explanation and the backup lines, so all of them wrap. The wrapping
// makes their height depend on their width, which the list's size hint relies on.
QLabel* restoreTextLabel(const QString& text, double size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = CvTextStyles::uiFont(size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(CvColors::text().name(QColor::HexArgb)));
    label->setWordWrap(true);
    return label;
}

// The list of backups, as tall as its lines until the window cuts the dialog; then it scrolls.
class RestoreLinesScrollArea : public DialogScrollArea {
  public:
    explicit RestoreLinesScrollArea(QWidget* parent) : DialogScrollArea(parent, 48) {}
    // The lines wrap at the dialog's width.
    QSize sizeHint() const override {
        // Without a body there is nothing to measure, and an invalid size is returned. Otherwise
        // the height is asked for at 440 less twice 20, so 400 wide: a name that wraps onto a
        // second line there adds that line's height. A body whose height does not depend on its
        // width falls back to its own hint.
        const QWidget* inner = widget();
        if (!inner) return {};
        const int w = kRestoreMaxWidth - 2 * kRestorePadding;
        return {w, inner->hasHeightForWidth() ? inner->heightForWidth(w) : inner->sizeHint().height()};
    }
};

} // namespace

// A missing name and an empty one are treated alike. The brackets around the choice matter:
// without them the blanks and the time would join only the named case, and an untitled backup
// would show no time.
QString restoreQuestionLine(const Sicherung& backup, const CvStrings& strings) {
    const QString name = backup.anzeigeName.value_or(QString());
    return (name.isEmpty() ? strings.tabUnbenannt() : name) + QStringLiteral("   ") +
           strings.sicherungZeit(backup.zeit);
}

AsyncResult<std::optional<bool>> showRestoreQuestion(QWidget* context, const CvStrings& strings,
                                                     const QList<Sicherung>& backups) {
    const QString heading = strings.sicherungTitel();
    const QString text = strings.sicherungText();
    const QString discard = strings.quitConfirmDiscard();
    const QString restore = strings.sicherungWiederherstellen();
    // Built here, in the order of the backups, so that the builder below captures finished texts
    // and needs neither the list nor the strings object.
    QStringList lines;
    for (const Sicherung& backup : backups)
        lines.append(restoreQuestionLine(backup, strings));
    ModalOptions options;
    options.dismissible = false;
    options.frameRadius = 8;
    options.name = QStringLiteral("RestoreQuestion");
    return showModal<bool>(
        context,
        [=](const ModalReply<bool>& reply) -> QWidget* {
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("RestoreQuestionPanel"));
            panel->setMaximumWidth(kRestoreMaxWidth);
            // With minimum and maximum equal the panel is exactly 440 wide, which keeps the 400
            // assumed by the list's size hint true even when all texts are short.
            panel->setMinimumWidth(kRestoreMaxWidth);
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(kRestorePadding, kRestorePadding, kRestorePadding, kRestorePadding);
            layout->setSpacing(0);
            auto* title = restoreTextLabel(heading, 15, QFont::DemiBold, panel);
            title->setObjectName(QStringLiteral("RestoreQuestionTitle"));
            layout->addWidget(title);
            layout->addSpacing(12);
            layout->addWidget(restoreTextLabel(text, 13, QFont::Normal, panel));
            layout->addSpacing(10);
            auto* list = new RestoreLinesScrollArea(panel);
            list->setObjectName(QStringLiteral("RestoreQuestionList"));
            auto* listBody = new QWidget;
            auto* listLayout = new QVBoxLayout(listBody);
            listLayout->setContentsMargins(0, 0, 0, 0);
            listLayout->setSpacing(2);
            for (const QString& text : lines) {
                auto* line = restoreTextLabel(text, 13, QFont::Normal, listBody);
                line->setObjectName(QStringLiteral("RestoreQuestionLine"));
                listLayout->addWidget(line);
            }
            list->setContent(listBody);
            // The list alone has a stretch factor, so spare height goes to it and not to the texts
            // or the buttons.
            layout->addWidget(list, 1);
            layout->addSpacing(18);
            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(8);
            buttons->addStretch(1);
            // Discarding is an answer of its own, false, and not a dismissal, so the caller can
            // tell a decision to discard from a question that ended undecided.
            auto* discardButton = new CvDialogButton(
                discard, [reply] { reply.answer(false); }, false, panel);
            discardButton->setObjectName(QStringLiteral("RestoreQuestionDiscard"));
            auto* restoreButton = new CvDialogButton(
                restore, [reply] { reply.answer(true); }, true, panel);
            restoreButton->setObjectName(QStringLiteral("RestoreQuestionRestore"));
            buttons->addWidget(discardButton);
            buttons->addWidget(restoreButton);
            layout->addLayout(buttons);
            return panel;
        },
        options);
}

} // namespace cv
