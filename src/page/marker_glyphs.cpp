/*
 * Draws the segno, coda and Fine signs as widgets in the page's scene, together with one dashed
 * line from a sign to its bar. Each build passes the full list of signs; the layer matches them to
 * its entries by bar and kind, reuses or remakes each one, and removes those left over. During a
 * drag, retarget moves an entry to a new key, so the next build finds the same widget under its
 * new bar. The anchor item keeps its own hover and selection state and repaints only when the
 * drawn line or its colour changes.
 */
#include "page/marker_glyphs.h"

#include "page/page_capture.h"
#include "page/section_labels.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/text_paint.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>

namespace cv {

namespace {

constexpr double kMarkerZ = 20;
const QColor kMarkerInk = QColor::fromRgba(0xFF1A1A1A);

double markerSignSize(bool print) {
    return print ? 48 : 32;
}

CvTextStyle fineStyle() {
    return {.color = kMarkerInk, .size = 14, .lineHeight = 1.0, .weight = 600, .italic = true};
}

// "Fine" at the bottom right of its box.
class FineGlyph : public QWidget {
  public:
    explicit FineGlyph(double height) {
        setAttribute(Qt::WA_TranslucentBackground);
        // The height is rounded up and is at least one line box, so the text is not cut off: 20.3
        // becomes 21 if the line box is smaller.
        setFixedSize(32, int(std::ceil(std::max(height, fineStyle().lineBox()))));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const CvTextStyle s = fineStyle();
        const QString text = QStringLiteral("Fine");
        paintTextLine(p, text, s, QPointF(width() - textWidth(text, s), height() - s.lineBox()));
    }
};

// A segno or coda in the music font.
class SymbolGlyph : public QWidget {
  public:
    SymbolGlyph(QString text, double size) : glyph_(std::move(text), size, kMarkerInk) {
        setAttribute(Qt::WA_TranslucentBackground);
        // toSize rounds to the nearest whole number, so an extent of 20.4 becomes 20. The extra
        // pixel keeps the edge of the glyph inside the widget.
        setFixedSize(glyph_.extent().toSize() + QSize(1, 1));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        glyph_.paint(p, QPointF(0, 0), kMarkerInk);
    }

  private:
    SmuflText glyph_;
};

} // namespace

double markerPrintTop(bool lineInModeB) {
    // This gives 11 in mode B and -6 otherwise, so the box starts below the line's top in the
    // first case and above it in the second.
    return (lineInModeB ? 21 : 4) - 10;
}

double markerSignInkBottom(bool print) {
    const double size = markerSignSize(print);
    const double segno = SmuflText(QStringLiteral("\uE047"), size).inkRect().bottom();
    const double coda = SmuflText(QStringLiteral("\uE048"), size).inkRect().bottom();
    // The hit box surrounds the sign with insets, so the top inset is added to the ink depth
    // measured within the sign.
    return MarkerHitGlyph::kInsets.top() + std::max(segno, coda);
}

MarkerAnchorItem::MarkerAnchorItem() {
    // The line takes no mouse buttons, so presses on it go to what lies beneath. Its z value is
    // one below that of the glyphs, which cover its end.
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(kMarkerZ - 1);
}

void MarkerAnchorItem::setAnchors(QHash<QPair<int, int>, MarkerAnchor> anchors,
                                  std::optional<MarkerRef> selected) {
    anchors_ = std::move(anchors);
    selected_ = selected;
    refresh();
}

void MarkerAnchorItem::setHovered(std::optional<MarkerRef> hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    refresh();
}

std::optional<MarkerAnchor> MarkerAnchorItem::shown() const {
    // A hovered marker wins even if it has no anchor; nothing is drawn then, and the selected one
    // does not step in.
    const std::optional<MarkerRef> ref = hovered_ ? hovered_ : selected_;
    if (!ref) return std::nullopt;
    const auto it = anchors_.constFind({ref->bar, int(ref->kind)});
    if (it == anchors_.cend()) return std::nullopt;
    return *it;
}

void MarkerAnchorItem::refresh() {
    const std::optional<MarkerAnchor> a = shown();
    // The end point may lie left of or above the start, so the rectangle is normalized. The margin
    // of 4 leaves room for the dot of radius 3 and its smoothed edge.
    const QRectF bounds = a ? QRectF(a->von, a->zu).normalized().adjusted(-4, -4, 4, 4) : QRectF();
    if (bounds != bounds_) {
        // The scene must be told before the bounds change, or it could keep looking for the item
        // at its old place.
        prepareGeometryChange();
        bounds_ = bounds;
    }
    // Every build hands the anchors over again: only a change of what is drawn repaints.
    const QRgb color = CvColors::accent().rgba();
    // The colour is compared as well, so a new accent colour repaints a line that has not moved.
    if (a == drawn_ && color == drawnColor_) return;
    drawn_ = a;
    drawnColor_ = color;
    update();
}

void MarkerAnchorItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    const std::optional<MarkerAnchor> a = shown();
    if (!a) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(CvColors::accent(), 1.0));
    drawDashedLine(*p, a->von, a->zu);
    p->setPen(Qt::NoPen);
    p->setBrush(CvColors::accent());
    p->drawEllipse(a->zu, 3, 3);
    p->restore();
}

MarkerGlyphLayer::MarkerGlyphLayer(QGraphicsScene& scene, TimerSource& timers, HostRef<MarkerHost> host)
    : scene_(scene), timers_(timers), host_(host), anchors_(new MarkerAnchorItem) {
    markScreenOnly(*anchors_);
    scene_.addItem(anchors_);
}

// Nothing is deleted here because addItem gave the anchor item and the proxies to the scene.
MarkerGlyphLayer::~MarkerGlyphLayer() = default;

MarkerGlyphLayer::Entry MarkerGlyphLayer::make(const MarkerGlyphSpec& spec) {
    QWidget* child = nullptr;
    if (spec.ref.kind == MarkerKind::fine) {
        child = new FineGlyph(spec.fineBoxHeight);
    } else {
        const double size = markerSignSize(spec.print);
        child = new SymbolGlyph(
            spec.ref.kind == MarkerKind::segno ? QStringLiteral("\uE047") : QStringLiteral("\uE048"), size);
    }
    Entry e;
    e.glyph = new MarkerHitGlyph(spec.ref.bar, spec.ref.kind, spec.selected, child, host_, timers_);
    e.glyph->setAttribute(Qt::WA_TranslucentBackground);
    e.glyph->adjustSize();
    e.proxy = new QGraphicsProxyWidget;
    // The proxy takes ownership of the glyph, so deleting the proxy later also deletes the widget.
    e.proxy->setWidget(e.glyph);
    e.proxy->setZValue(kMarkerZ);
    scene_.addItem(e.proxy);
    e.print = spec.print;
    e.fineBoxHeight = spec.fineBoxHeight;
    return e;
}

void MarkerGlyphLayer::setGlyphs(const QList<MarkerGlyphSpec>& glyphs) {
    QHash<QPair<int, int>, Entry> kept;
    for (const MarkerGlyphSpec& spec : glyphs) {
        const auto key = keyOf(spec.ref);
        // Taking the entry out means that whatever remains in entries_ after the loop was not
        // asked for and can be removed.
        Entry e = entries_.take(key);
        // A glyph is made anew only when its look changed (a drag survives every other build).
        if (e.proxy && !e.glyph->dragging() &&
            (e.print != spec.print ||
             (spec.ref.kind == MarkerKind::fine && e.fineBoxHeight != spec.fineBoxHeight))) {
            // Hiding takes effect at once, while deletion waits for the event loop because the
            // glyph may still be handling an event. A dragged glyph skips this branch and keeps
            // its old look values, so a later build still sees the difference and remakes it.
            e.proxy->setVisible(false);
            e.proxy->deleteLater();
            e = {};
        }
        if (!e.proxy) e = make(spec);
        e.glyph->setMarker(spec.ref.bar, spec.ref.kind);
        e.glyph->setSelected(spec.selected);
        e.proxy->setPos(spec.pos);
        e.proxy->setVisible(true);
        kept.insert(key, e);
    }
    for (const Entry& old : std::as_const(entries_)) {
        old.proxy->setVisible(false);
        old.proxy->deleteLater();
    }
    entries_ = kept;
}

void MarkerGlyphLayer::retarget(MarkerRef from, MarkerRef to) {
    // The source entry is taken out before the target is looked up. If both refs are equal, the
    // second lookup finds nothing and the glyph goes back under its own key.
    Entry e = entries_.take(keyOf(from));
    if (!e.proxy) return;
    // A glyph already standing for `to` gives way to the dragged one.
    if (Entry other = entries_.take(keyOf(to)); other.proxy) {
        other.proxy->setVisible(false);
        other.proxy->deleteLater();
    }
    e.glyph->setMarker(to.bar, to.kind);
    entries_.insert(keyOf(to), e);
}

MarkerHitGlyph* MarkerGlyphLayer::glyphOf(MarkerRef ref) const {
    // An unknown marker yields a default entry, so the result is null.
    return entries_.value(keyOf(ref)).glyph;
}

QGraphicsProxyWidget* MarkerGlyphLayer::proxyOf(MarkerRef ref) const {
    return entries_.value(keyOf(ref)).proxy;
}

} // namespace cv
