/*
 * Gives the dialogs a scroll area whose size hint is its content's own size, so a layout shows it
 * whole when there is room and squeezes it to the minimum when there is not, and a label that
 * draws its string literally, without reading markup.
 */
#include "dialogs/dialog_frame.h"

#include <QLabel>

#include <algorithm>

namespace cv {

DialogScrollArea::DialogScrollArea(QWidget* parent, std::optional<int> minimumHeight)
    : QScrollArea(parent), minimumHeight_(minimumHeight) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void DialogScrollArea::setContent(QWidget* inner) {
    setWidget(inner);
    inner->setAutoFillBackground(false);
}

QSize DialogScrollArea::sizeHint() const {
    const QSize inner = widget() ? widget()->sizeHint() : QSize();
    return {inner.width(), inner.height()};
}

QSize DialogScrollArea::minimumSizeHint() const {
    if (!minimumHeight_) return QScrollArea::minimumSizeHint();
    // Width 0 leaves the width to the layout. With 60 asked for and content 35 high, the height is
    // 35.
    return {0, std::min(*minimumHeight_, sizeHint().height())};
}

QLabel* dialogTextLabel(const QString& text, const CvTextStyle& style, QWidget* parent, bool wrap) {
    auto* l = new QLabel(text, parent);
    l->setFont(style.font());
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, style.color);
    l->setPalette(palette);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace cv
