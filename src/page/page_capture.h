#pragma once
// The page's scene as the PDF export reads it: a region of the scene drawn at a pixel ratio, one
// band of rows at a time, so that only the slices being encoded are ever held as pixels. Items
// marked as screen-only (the playback cursor, the start triangle) step out at the first band and
// come back when the raster goes.

#include "export/pdf/pdf_exporter.h"

#include <QList>
#include <QRectF>

class QGraphicsItem;
class QGraphicsScene;

namespace cv {

// Data key of a scene item that never goes into a capture; the value true marks it.
inline constexpr int kScreenOnlyItemKey = 0x5C01;
void markScreenOnly(QGraphicsItem& item);

// The pixel ratio of a capture of a region `width` logical pixels wide: 2600 pixels across, kept
// between 1.5 and 4; 2 when the width is not a positive number.
double capturePixelRatio(double width);

class SceneSheetRaster final : public SheetRaster {
  public:
    SceneSheetRaster(QGraphicsScene& scene, QRectF region, double pixelRatio);
    ~SceneSheetRaster() override;
    SceneSheetRaster(const SceneSheetRaster&) = delete;
    SceneSheetRaster& operator=(const SceneSheetRaster&) = delete;

    QSize pixelSize() const override;
    bool drawRows(int top, int height, QImage& into) override;

  private:
    void hideScreenOnlyItems();

    QGraphicsScene& scene_;
    QRectF region_;
    double ratio_;
    bool screenOnlyHidden_ = false;
    QList<QGraphicsItem*> hidden_;
};

} // namespace cv
