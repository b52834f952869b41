#include "page/page_capture.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace cv {

void markScreenOnly(QGraphicsItem& item) {
    item.setData(kScreenOnlyItemKey, true);
}

double capturePixelRatio(double width) {
    if (!(width > 0) || !std::isfinite(width)) return 2.0;
    return std::clamp(2600.0 / width, 1.5, 4.0);
}

SceneSheetRaster::SceneSheetRaster(QGraphicsScene& scene, QRectF region, double pixelRatio)
    : scene_(scene), region_(region), ratio_(pixelRatio) {}

QSize SceneSheetRaster::pixelSize() const {
    if (region_.isEmpty()) return {};
    return QSize(int(std::lround(region_.width() * ratio_)), int(std::lround(region_.height() * ratio_)));
}

SceneSheetRaster::~SceneSheetRaster() {
    for (QGraphicsItem* item : std::as_const(hidden_))
        item->setVisible(true);
}

void SceneSheetRaster::hideScreenOnlyItems() {
    if (screenOnlyHidden_) return;
    screenOnlyHidden_ = true;
    for (QGraphicsItem* item : scene_.items())
        if (item->isVisible() && item->data(kScreenOnlyItemKey).toBool()) {
            item->setVisible(false);
            hidden_ << item;
        }
}

bool SceneSheetRaster::drawRows(int top, int height, QImage& into) {
    const QSize size = pixelSize();
    if (size.isEmpty() || into.isNull() || top < 0 || height <= 0 || into.width() < size.width() ||
        into.height() < height)
        return false;
    // Screen-only items step out once for the whole capture and come back when it ends.
    hideScreenOnlyItems();
    // Only the items that reach into the band are drawn: the scene's rows top .. top + height,
    // scaled by the ratio, land at the band's top.
    const double scale = double(size.width()) / region_.width();
    const QRectF source(region_.left(), region_.top() + top / scale, region_.width(), height / scale);
    QPainter painter(&into);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.setClipRect(QRect(0, 0, size.width(), height));
    scene_.render(&painter, QRectF(0, 0, size.width(), height), source, Qt::IgnoreAspectRatio);
    return true;
}

} // namespace cv
