/*
 * Draws the logo with QPainter in fractions of a square, so one set of coordinates serves small
 * and large sizes alike. An image rendering runs the same painting over a transparent ground,
 * while the two picture functions skip the drawing and load PNGs from the resources. No state is
 * kept between calls.
 */
#include "widgets/cv_logo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace cv {

void paintCorvantisLogo(QPainter& p, const QRectF& box) {
    const double s = std::min(box.width(), box.height());
    // Centres the square in a longer box: 200 by 100 gives s = 100 and moves the origin 50 to the
    // right.
    const QPointF o = box.topLeft() + QPointF((box.width() - s) / 2, (box.height() - s) / 2);
    const auto at = [&](double x, double y) { return o + QPointF(x * s, y * s); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The tile: deep blue into teal.
    QLinearGradient ground(at(0, 0), at(1, 1));
    ground.setColorAt(0, QColor(0x1F, 0x3A, 0x68));
    ground.setColorAt(1, QColor(0x1B, 0x7A, 0x7E));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(at(0.02, 0.02), at(0.98, 0.98)), 0.2 * s, 0.2 * s);

    const QColor ink(0xF6, 0xF3, 0xEA);
    // The chord box with its symbol.
    p.setPen(QPen(ink, 0.028 * s));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(at(0.2, 0.16), at(0.62, 0.38)), 0.04 * s, 0.04 * s);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Below 7 pixels 0.15 * s truncates to 0, which is no valid pixel size for a font.
    font.setPixelSize(std::max(1, int(0.15 * s)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(at(0.2, 0.16), at(0.62, 0.38)), Qt::AlignCenter, QStringLiteral("C7"));
    // Five staff lines.
    p.setPen(QPen(ink, 0.014 * s, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 5; ++i) {
        const double y = 0.5 + i * 0.07;
        p.drawLine(at(0.14, y), at(0.86, y));
    }
    // A note on the second space with its stem and flag, in the warm accent.
    const QColor gold(0xE8, 0xB0, 0x3A);
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    // The inner save confines the shift and tilt to the note head; the stem and flag use tile
    // coordinates again.
    p.save();
    p.translate(at(0.64, 0.745));
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 0.075 * s, 0.052 * s);
    p.restore();
    p.setPen(QPen(gold, 0.024 * s, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(at(0.706, 0.73), at(0.706, 0.30));
    QPainterPath flag;
    flag.moveTo(at(0.706, 0.30));
    flag.cubicTo(at(0.74, 0.38), at(0.84, 0.40), at(0.80, 0.52));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flag);
    p.restore();
}

QImage renderCorvantisLogo(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintCorvantisLogo(p, QRectF(0, 0, size, size));
    // Painting ends before the image is handed out, so no painter is still active on it.
    p.end();
    return image;
}

QImage corvantisIcon() {
    return QImage(QStringLiteral(":/logo/cvp_icon_1024.png"));
}

QImage corvantisMark() {
    return QImage(QStringLiteral(":/logo/cvp_marke_2048.png"));
}

} // namespace cv
