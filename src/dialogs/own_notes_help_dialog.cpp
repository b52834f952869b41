/*
 * Shows the help text in a modal with a button to close and one to remove. The body is first cut
 * into plain runs and Option signs, then joined again as rich text in which the signs get a larger
 * span. The dialog itself changes no notes: the remove button answers true, and the continuation
 * of the modal turns that answer into the call of the callback.
 */
#include "dialogs/own_notes_help_dialog.h"

#include "i18n/cv_strings.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cv {

namespace {

constexpr int kOwnNotesPadding = 20;
constexpr int kOwnNotesMaxWidth = 460;
constexpr char32_t kOptionSign = 0x2325;

} // namespace

// Collects plain characters in a run and closes it whenever a sign turns up. "Hold ⌥ now" gives
// "Hold ", the sign and " now"; two signs side by side give two segments with nothing between
// them, and an empty text gives an empty list.
QList<TextSeg> splitWithOptionGlyph(const QString& text) {
    QList<TextSeg> out;
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty()) out << TextSeg{run, false};
        run.clear();
    };
    for (char32_t c : text.toUcs4()) {
        if (c == kOptionSign) {
            flush();
            out << TextSeg{QString::fromUcs4(&c, 1), true};
        } else {
            run += QString::fromUcs4(&c, 1);
        }
    }
    // Text after the last sign is still in the run here and would be lost without this call.
    flush();
    return out;
}

void showOwnNotesHelpDialog(QWidget* context, const CvStrings& strings, std::function<void()> onRemove) {
    ModalOptions options;
    options.frameRadius = 10;
    options.name = QStringLiteral("OwnNotesHelp");
    const QString title = strings.manualNotesHelpDialogTitle();
    const QString body = strings.manualNotesHelpDialogBody();
    const QString close = strings.reverbClose();
    const QString remove = strings.manualNotesClear();
    showModal<bool>(
        context,
        [=](const ModalReply<bool>& reply) -> QWidget* {
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("OwnNotesHelpPanel"));
            panel->setMaximumWidth(kOwnNotesMaxWidth);
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(kOwnNotesPadding, kOwnNotesPadding, kOwnNotesPadding,
                                       kOwnNotesPadding);
            layout->setSpacing(14);
            // 460 less twice 20 leaves 420. Both labels get exactly this width, so their wrapped
            // lines fill the space between the margins.
            const int textWidth = kOwnNotesMaxWidth - 2 * kOwnNotesPadding;
            auto* heading = new QLabel(title, panel);
            heading->setObjectName(QStringLiteral("OwnNotesHelpTitle"));
            QFont bold = CvTextStyles::uiFont(15);
            bold.setWeight(QFont::DemiBold);
            heading->setFont(bold);
            heading->setWordWrap(true);
            heading->setFixedWidth(textWidth);
            layout->addWidget(heading);
            // The body in size 12, each Option sign twice as large.
            QString html;
            for (const TextSeg& s : splitWithOptionGlyph(body)) {
                // Escaping has to come before the line breaks are put in, otherwise the inserted
                // tags would be escaped and shown as text. "a<b", a newline and "c" become
                // "a&lt;b<br>c".
                const QString escaped =
                    s.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
                html += s.isGlyph
                            ? QStringLiteral("<span style=\"font-size:24px; font-weight:600\">%1</span>")
                                  .arg(escaped)
                            : escaped;
            }
            auto* text = new QLabel(html, panel);
            text->setObjectName(QStringLiteral("OwnNotesHelpBody"));
            text->setTextFormat(Qt::RichText);
            text->setFont(CvTextStyles::uiFont(12));
            text->setWordWrap(true);
            text->setFixedWidth(textWidth);
            layout->addWidget(text);
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            row->addStretch(1);
            auto* closeButton = new CvDialogButton(
                close, [reply] { reply.dismiss(); }, false, panel);
            closeButton->setObjectName(QStringLiteral("OwnNotesHelpClose"));
            auto* removeButton = new CvDialogButton(
                remove, [reply] { reply.answer(true); }, true, panel);
            removeButton->setObjectName(QStringLiteral("OwnNotesHelpRemove"));
            row->addWidget(closeButton);
            row->addWidget(removeButton);
            layout->addLayout(row);
            // Runs after the heading and body are made, since the search finds only labels that
            // already exist; a label added further down would keep its default colour.
            for (QLabel* label : panel->findChildren<QLabel*>()) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, CvColors::text());
                label->setPalette(palette);
            }
            closeButton->setFocus(); // the close button takes the focus first
            return panel;
        },
        options)
        .then([onRemove](const std::optional<bool>& answer) {
            // The optional must hold a value and that value must be true, which only the remove
            // button answers. The last test allows an empty callback, whose call would throw.
            if (answer && *answer && onRemove) onRemove();
        });
}

} // namespace cv
