/*
 * Builds the panel of a question and leaves showing, queueing and closing it to showModal. ask()
 * fills in the options and hands over a builder; the builder lays out title, text and buttons, and
 * ties each button and the Enter key to the reply, which carries the button's index back as the
 * result.
 */
#include "widgets/compact_question.h"

#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/small_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cv {

namespace {
constexpr int kPanelPadding = 20;
constexpr double kPanelRadius = 10;
} // namespace

AsyncResult<std::optional<int>> CompactQuestion::ask(QWidget* context, const QString& title,
                                                     const QString& text, const QStringList& buttons,
                                                     bool closeBesides, int maxWidth, ModalQueue queue) {
    ModalOptions options;
    options.dismissible = closeBesides;
    options.queue = queue;
    options.frameRadius = kPanelRadius;
    options.name = QStringLiteral("CompactQuestion");
    // The builder captures by value: it holds its own title, text and buttons, and so does not
    // depend on the caller's strings if it runs after ask() has returned.
    return showModal<int>(
        context,
        [=](const ModalReply<int>& reply) -> QWidget* {
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("CompactQuestionPanel"));
            auto* layout = new QVBoxLayout(panel);
            layout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
            layout->setSpacing(14);
            // What is left between the paddings: the default 360 gives 360 - 2 * 20 = 320 px. Both
            // labels are fixed to it, so their text wraps there and the panel grows in height
            // instead of width.
            const int textWidth = maxWidth - 2 * kPanelPadding;
            if (!title.isEmpty()) {
                auto* heading = new QLabel(title, panel);
                heading->setObjectName(QStringLiteral("CompactQuestionTitle"));
                QFont bold = CvTextStyles::uiFont(15);
                bold.setWeight(QFont::DemiBold);
                heading->setFont(bold);
                heading->setWordWrap(true);
                heading->setFixedWidth(textWidth);
                layout->addWidget(heading);
            }
            auto* body = new QLabel(text, panel);
            body->setObjectName(QStringLiteral("CompactQuestionText"));
            body->setFont(CvTextStyles::uiFont(13));
            body->setWordWrap(true);
            body->setFixedWidth(textWidth);
            layout->addWidget(body);
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            // The stretch comes before the buttons and takes the spare width, which pushes them to
            // the right.
            row->addStretch(1);
            for (int i = 0; i < buttons.size(); ++i) {
                // Each handler holds its own copy of i. With three buttons they answer 0, 1 and 2,
                // and the one with index 2 is flagged as the last.
                auto* button = new CvDialogButton(
                    buttons[i], [reply, i] { reply.answer(i); }, i == buttons.size() - 1, panel);
                button->setObjectName(QStringLiteral("CompactQuestionButton%1").arg(i));
                row->addWidget(button);
            }
            layout->addLayout(row);
            // Has to come after the labels are made, since findChildren sees just the children
            // that exist by now. Starting from each label's own palette leaves its other colours
            // as they were.
            for (QLabel* label : panel->findChildren<QLabel*>()) {
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, CvColors::text());
                label->setPalette(palette);
            }
            // Without buttons the index would be -1, so Enter is then left without an answer.
            if (!buttons.isEmpty()) {
                const int primary = static_cast<int>(buttons.size()) - 1;
                reply.onEnter([reply, primary] { reply.answer(primary); });
            }
            return panel;
        },
        std::move(options));
}

} // namespace cv
