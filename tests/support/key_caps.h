#pragma once
// Keys drawn as caps into a help picture, as a musician sees them on the keyboard: rounded, bordered,
// the key's text in the mono face.

#include "theme/cv_colors.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace cv::test {

// The caps side by side, 8 px apart, the last one's bottom-right corner at `bottomRight`.
inline void drawKeyCaps(QImage& image, const QStringList& caps, QPoint bottomRight, double height = 34) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("IBM Plex Mono"));
    font.setPixelSize(int(height * 0.6));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const QFontMetricsF fm(font);
    double x = bottomRight.x();
    QColor tint = CvColors::accent();
    tint.setAlphaF(0.10f);
    for (qsizetype i = caps.size() - 1; i >= 0; --i) {
        const double w = std::max(height, fm.horizontalAdvance(caps[i]) + height / 2);
        const QRectF cap(x - w, bottomRight.y() - height, w, height);
        p.setPen(QPen(CvColors::borderMid(), 1.5));
        p.setBrush(QColor(250, 250, 252));
        p.drawRoundedRect(cap, 6, 6);
        p.setBrush(tint);
        p.drawRoundedRect(cap, 6, 6);
        p.setPen(CvColors::text());
        p.drawText(cap, Qt::AlignCenter, caps[i]);
        x -= w + 8;
    }
}

} // namespace cv::test
