/*
 * Each leading is a fixed 16 by 16 size plus a paint closure that captures its icon or letter size
 * by value, so it can still paint after the call that built it has returned.
 */
#include "page/menu_leadings.h"

#include <QPainter>

namespace cv {

CvMenuLeading iconLeading(CvIcon icon) {
    return {.size = {16, 16}, .paint = [icon](QPainter& p, const QRectF& box, const QColor& colour) {
                paintCvIcon(p, icon, box, colour);
            }};
}

CvMenuLeading letterLeading(double size) {
    return {.size = {16, 16}, .paint = [size](QPainter& p, const QRectF& box, const QColor& colour) {
                QFont f = p.font();
                f.setPixelSize(int(size));
                f.setBold(true);
                p.save();
                p.setFont(f);
                p.setPen(colour);
                // The box grows by 4 on each side, to 24 by 24, which leaves room for letters
                // larger than the leading itself.
                p.drawText(box.adjusted(-4, -4, 4, 4), Qt::AlignCenter, QStringLiteral("A"));
                p.restore();
            }};
}

} // namespace cv
