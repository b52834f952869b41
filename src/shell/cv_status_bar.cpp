/*
 * Paints the whole bar afresh on each paint event from fixed text, font and colour helpers, so it
 * keeps no state.
 */
#include "shell/cv_status_bar.h"

#include "theme/cv_colors.h"

#include <QPainter>

namespace cv {

CvStatusBar::CvStatusBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CvStatusBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString CvStatusBar::itemText() {
    // CV_APP_VERSION must be a string literal: it is joined to the name at compile time.
    return QStringLiteral("Corvantis Pro " CV_APP_VERSION);
}

QFont CvStatusBar::itemFont() {
    QFont font(QStringLiteral("IBM Plex Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(10);
    return font;
}

QColor CvStatusBar::itemColor() {
    QColor c(100, 162, 255);
    c.setAlphaF(0.7f);
    return c;
}

void CvStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CvColors::barBg());
    p.fillRect(QRect(0, 0, width(), 1), CvColors::border());
    p.setFont(itemFont());
    p.setPen(itemColor());
    // The top edge moves down 1 pixel past the border line, centring the text in the remaining 19.
    p.drawText(rect().adjusted(kPadding, 1, -kPadding, 0), Qt::AlignRight | Qt::AlignVCenter, itemText());
}

} // namespace cv
