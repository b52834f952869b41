/*
 * Walks a tree of graphics items with an ordinary QPainter whose device hands out an engine that
 * stores records. The painter reports changes of pen, brush, transform and opacity through
 * updateState() before the draw calls they apply to, so the engine combines each call's local
 * geometry with the state it last kept. Polygons, lines, rectangles and ellipses meet in
 * drawPath() and shape(), pixmaps and images in picture(), while text makes its own record.
 * recordItemTree() copies the list out before the device dies.
 */
#pragma once
// What scene items draw, as text: every text run, shape and picture they hand the painter, with its
// place in scene coordinates and its colour. A comparison of this text fails when anything drawn goes
// missing, moves or changes colour, however few pixels it covers.

#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QStyleOptionGraphicsItem>
#include <QTextItem>

#include <algorithm>
#include <cmath>

namespace cv::test {

struct DrawnRecord {
    enum class Kind { text, shape, picture };
    Kind kind = Kind::shape;
    QString text;   // text runs
    QString family; // text runs
    double size = 0;
    QRectF rect; // the ink's bounds in scene coordinates
    // Zero means "not painted": describe() leaves out a shape's colour when its alpha is zero.
    // Text keeps its colour in stroke, pictures use neither.
    QRgb fill = 0;
    QRgb stroke = 0;

    QString describe() const {
        // Rounds to hundredths first: -0.004 becomes -0.4, then -0, which equals 0 and is written
        // "0.00".
        const auto num = [](double v) {
            // No "-0.00": a value that rounds to zero is written as zero.
            const double r = std::round(v * 100) / 100;
            return QString::number(r == 0 ? 0.0 : r, 'f', 2);
        };
        const QString box = QStringLiteral("%1,%2 %3x%4")
                                .arg(num(rect.x()), num(rect.y()), num(rect.width()), num(rect.height()));
        // Eight hex digits with alpha first; the zero padding keeps a small alpha readable, so
        // 0x0A102030 gives #0a102030.
        const auto colour = [](QRgb c) { return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0')); };
        switch (kind) {
        case Kind::text:
            // One arg() call with all values replaces the markers in a single pass, so a drawn
            // text that itself contains "%2" stays as it is.
            return QStringLiteral("text \"%1\" %2 %3 %4 %5")
                .arg(text, family, num(size), box, colour(stroke));
        case Kind::picture:
            return QStringLiteral("picture %1").arg(box);
        case Kind::shape:
            break;
        }
        QString line = QStringLiteral("shape %1").arg(box);
        if (qAlpha(fill)) line += QStringLiteral(" fill ") + colour(fill);
        if (qAlpha(stroke)) line += QStringLiteral(" stroke ") + colour(stroke);
        return line;
    }
};

// A paint engine that keeps what it is asked to draw instead of drawing it.
class RecordingPaintEngine : public QPaintEngine {
  public:
    // Claiming all features keeps QPainter from emulating any: geometry arrives untransformed and
    // opacity as separate state, which is why the engine applies both itself.
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    QList<DrawnRecord> records;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Copies just the parts flagged as changed; the rest must keep their last value, because the
    // painter does not send them again.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform) transform_ = state.transform();
        if (dirty & DirtyPen) pen_ = state.pen();
        if (dirty & DirtyBrush) brush_ = state.brush();
        if (dirty & DirtyOpacity) opacity_ = state.opacity();
    }

    void drawPath(const QPainterPath& path) override {
        // A pen widens the outline by half its width on each side.
        const double grow = pen_.style() == Qt::NoPen ? 0 : pen_.widthF() / 2;
        // Emptiness is asked of the path, not of its rectangle: a horizontal line has bounds of
        // zero height and still draws. The widening happens in local coordinates, so the transform
        // scales it too.
        shape(path.boundingRect().adjusted(-grow, -grow, grow, grow), !path.isEmpty());
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        // An open line has no inside, so the brush is set aside for this one call. It must be put
        // back, as the painter reports a brush only when it changes.
        if (mode == PolylineMode) {
            const QBrush kept = brush_;
            brush_ = Qt::NoBrush;
            drawPath(path);
            brush_ = kept;
            return;
        }
        drawPath(path);
    }
    // Makes one record per rectangle. Integer rectangles arrive here as well, converted by the
    // base class.
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            drawPath(path);
        }
    }
    // Goes through PolylineMode so that a set brush is not recorded as a fill. With a pen 2 wide,
    // a line from 0,0 to 10,0 gives the bounds -1,-1 12x2.
    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QPointF ends[] = {lines[i].p1(), lines[i].p2()};
            drawPolygon(ends, 2, PolylineMode);
        }
    }
    void drawEllipse(const QRectF& r) override {
        QPainterPath path;
        path.addEllipse(r);
        drawPath(path);
    }
    // Keeps the target rectangle alone; the pixels and the source rectangle do not enter the
    // record.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { picture(r); }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        picture(r);
    }
    // The point is the start of the baseline, from which the tight bounds are measured too, so
    // shifting them by it places the ink. Text is painted with the pen, hence its colour goes to
    // stroke.
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        const QColor c = pen_.color();
        if (item.text().isEmpty() || !visible(c)) return;
        const QFont font = item.font();
        // The glyphs' own bounds: a line box's leading above and below is no ink.
        const QRectF ink = QFontMetricsF(font).tightBoundingRect(item.text()).translated(p);
        DrawnRecord r;
        r.kind = DrawnRecord::Kind::text;
        r.text = item.text();
        r.family = font.family();
        // pixelSize() is -1 for a font set in points; the point size stands in then.
        r.size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        r.rect = transform_.mapRect(ink);
        r.stroke = faded(c);
        records << r;
    }

  private:
    bool visible(const QColor& c) const { return opacity_ > 0 && c.alpha() > 0; }
    // Folds the painter's opacity into the alpha: opaque black at opacity 0.5 becomes 0x80000000.
    QRgb faded(const QColor& c) const {
        QColor out = c;
        out.setAlphaF(c.alphaF() * opacity_);
        return out.rgba();
    }
    // A shape with neither a visible fill nor a visible outline leaves no record; if just one
    // shows, the other colour stays 0.
    void shape(const QRectF& local, bool nonEmpty) {
        const bool filled = brush_.style() != Qt::NoBrush && visible(brush_.color());
        const bool stroked = pen_.style() != Qt::NoPen && visible(pen_.color());
        if (!nonEmpty || (!filled && !stroked)) return;
        DrawnRecord r;
        r.rect = transform_.mapRect(local);
        r.fill = filled ? faded(brush_.color()) : 0;
        r.stroke = stroked ? faded(pen_.color()) : 0;
        records << r;
    }
    void picture(const QRectF& local) {
        if (opacity_ <= 0) return;
        DrawnRecord r;
        r.kind = DrawnRecord::Kind::picture;
        r.rect = transform_.mapRect(local);
        records << r;
    }

    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    double opacity_ = 1;
};

class RecordingPaintDevice : public QPaintDevice {
  public:
    explicit RecordingPaintDevice(QSize size) : size_(size) {}
    ~RecordingPaintDevice() override = default;
    // Qt asks for the engine through a const method but draws with it, so engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }
    QList<DrawnRecord>& records() { return engine_.records; }

  protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM:
            // Pixels to millimetres at 96 dpi in whole numbers: 25.4 / 96 is 254 / 960, so 4000
            // pixels give 1058.
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        default:
            return 0;
        }
    }

  private:
    QSize size_;
    mutable RecordingPaintEngine engine_;
};

// Everything `root` and its visible descendants paint, in painting order (children behind their parent
// first, then the item, then the others by stacking order), in scene coordinates.
inline QList<DrawnRecord> recordItemTree(QGraphicsItem* root) {
    // The size only answers metric(); the engine does not clip, so ink outside it is recorded as
    // well.
    RecordingPaintDevice device(QSize(4000, 40000));
    QPainter painter(&device);
    const auto walk = [&](auto&& self, QGraphicsItem* item) -> void {
        // Returning here leaves out the whole subtree, not just this item.
        if (!item->isVisible() || item->opacity() <= 0) return;
        const QList<QGraphicsItem*> children = item->childItems();
        for (QGraphicsItem* child : children) {
            if (child->flags() & QGraphicsItem::ItemStacksBehindParent) self(self, child);
        }
        if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
            painter.save();
            // The scene transform and effective opacity already include the ancestors, so they
            // replace the painter's values instead of adding to them: an item at 0.5 inside a
            // parent at 0.5 paints at 0.25. The save and restore around them keep one item's pen
            // or brush from reaching the next.
            painter.setTransform(item->sceneTransform());
            painter.setOpacity(item->effectiveOpacity());
            QStyleOptionGraphicsItem option;
            // Exposes the full bounds, so an item that paints only its exposed part paints
            // everything.
            option.exposedRect = item->boundingRect();
            item->paint(&painter, &option, nullptr);
            painter.restore();
        }
        for (QGraphicsItem* child : children) {
            if (!(child->flags() & QGraphicsItem::ItemStacksBehindParent)) self(self, child);
        }
    };
    walk(walk, root);
    painter.end();
    return device.records();
}

// One line per record.
inline QStringList describeRecords(const QList<DrawnRecord>& records) {
    QStringList lines;
    for (const DrawnRecord& r : records)
        lines << r.describe();
    return lines;
}

} // namespace cv::test
