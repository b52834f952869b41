#include "dialogs/tour/tutorial_card_layout.h"

#include <QLineF>

#include <array>

namespace cv {

namespace {

constexpr double kGap = 12;   // between the hole and the card
constexpr double kMargin = 8; // kept from every window edge

// Whether the two share an interior point; touching edges do not.
bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

} // namespace

QPointF tutorialCardPosition(QSizeF window, QSizeF card, const std::optional<QRectF>& hole) {
    const double w = card.width();
    const double h = card.height();
    const QPointF centred((window.width() - w) / 2, (window.height() - h) / 2);
    if (!hole || !overlaps(QRectF(centred, card), *hole)) return centred;
    const std::array<QPointF, 4> candidates{
        QPointF(centred.x(), hole->bottom() + kGap),   // below
        QPointF(centred.x(), hole->top() - kGap - h),  // above
        QPointF(hole->right() + kGap, centred.y()),    // right
        QPointF(hole->left() - kGap - w, centred.y()), // left
    };
    std::optional<QPointF> best;
    double bestDistance = 0;
    for (const QPointF& at : candidates) {
        const bool fits = at.x() >= kMargin && at.y() >= kMargin && at.x() + w <= window.width() - kMargin &&
                          at.y() + h <= window.height() - kMargin;
        if (!fits) continue;
        const double distance = QLineF(at, centred).length();
        // Strictly nearer only: at equal distance the earlier candidate stays.
        if (!best || distance < bestDistance) {
            best = at;
            bestDistance = distance;
        }
    }
    return best.value_or(centred);
}

} // namespace cv
