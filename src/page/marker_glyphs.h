#pragma once
// The segno, coda and Fine glyphs over the page's bars: each a hit box that can be hovered,
// selected, dragged by a long press and opened with a secondary press, and the dashed anchor from
// the hovered (else the selected) glyph to its bar. A glyph is kept while its marker is shown; a
// dragged glyph that moves to another bar is retargeted, never rebuilt, so its drag goes on.

#include "sheet/edit/selection.h"
#include "widgets/marker_hit_glyph.h"

#include <QColor>
#include <QGraphicsItem>
#include <QHash>
#include <QPointF>
#include <optional>

class QGraphicsProxyWidget;
class QGraphicsScene;

namespace cv {

// In print, how far below its line's top a marker glyph's box stands without a stored offset (above
// it when negative): a line in mode B puts it lower.
double markerPrintTop(bool lineInModeB);
// How far below the top of its box the ink of a segno or coda reaches, the deeper of the two.
double markerSignInkBottom(bool print);

// One glyph as the page places it.
struct MarkerGlyphSpec {
    MarkerRef ref;
    QPointF pos; // top-left of the hit box on the page
    bool selected = false;
    bool print = false;
    double fineBoxHeight = 20; // the Fine glyph stands at the bottom right of a box 32 wide and this high
};

// Where the anchor of a marker runs: from the glyph to its bar's top-left corner.
struct MarkerAnchor {
    QPointF von;
    QPointF zu;
    friend bool operator==(const MarkerAnchor&, const MarkerAnchor&) = default;
};

class MarkerAnchorItem : public QGraphicsItem {
  public:
    MarkerAnchorItem();
    void setAnchors(QHash<QPair<int, int>, MarkerAnchor> anchors, std::optional<MarkerRef> selected);
    // A hover change repaints the anchor alone.
    void setHovered(std::optional<MarkerRef> hovered);
    // The marker whose anchor is drawn: the hovered one, else the selected one, when it has an anchor.
    std::optional<MarkerAnchor> shown() const;

    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    void refresh();
    QHash<QPair<int, int>, MarkerAnchor> anchors_;
    std::optional<MarkerRef> selected_;
    std::optional<MarkerRef> hovered_;
    QRectF bounds_;
    std::optional<MarkerAnchor> drawn_;
    QRgb drawnColor_ = 0;
};

class MarkerGlyphLayer {
  public:
    // The glyphs' taps, drags and hover go to `host`.
    MarkerGlyphLayer(QGraphicsScene& scene, TimerSource& timers, HostRef<MarkerHost> host);
    ~MarkerGlyphLayer();

    // The glyphs of this build; glyphs no longer asked for go after the event.
    void setGlyphs(const QList<MarkerGlyphSpec>& glyphs);
    // The glyph of `from` now stands for `to` (a drag re-anchored it).
    void retarget(MarkerRef from, MarkerRef to);
    MarkerHitGlyph* glyphOf(MarkerRef ref) const;
    QGraphicsProxyWidget* proxyOf(MarkerRef ref) const;
    MarkerAnchorItem& anchors() { return *anchors_; }

  private:
    struct Entry {
        QGraphicsProxyWidget* proxy = nullptr;
        MarkerHitGlyph* glyph = nullptr;
        bool print = false;
        double fineBoxHeight = 0;
    };
    static QPair<int, int> keyOf(MarkerRef ref) { return {ref.bar, int(ref.kind)}; }
    Entry make(const MarkerGlyphSpec& spec);

    QGraphicsScene& scene_;
    TimerSource& timers_;
    HostRef<MarkerHost> host_;
    QHash<QPair<int, int>, Entry> entries_;
    MarkerAnchorItem* anchors_;
};

} // namespace cv
