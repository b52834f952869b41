#pragma once
// The page's geometry in logical pixels: the fixed frame, the height of every line and of its rows,
// the room of the title block, the rectangle of a bar, the x of a beat, and the hit tests that map a
// page point to a bar, to a bar's edge zones or to the volta bracket strip. Drawing and hit testing
// both read these, so they agree. Everything is a function of the song, the settings, the print flag
// and the layouts the line and bar views reported back.

#include "model/song.h"
#include "page/line_layout.h"
#include "settings/app_settings.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace cv {

class VoltaModeController;
class PageLineCache;
struct PageLineFacts;

// The page frame.
inline constexpr double kPageWidth = 1300;
inline constexpr double kPageRightPad = 36;
inline constexpr double kPageTopPad = 32;
inline constexpr double kPageBottomPad = 48;
inline constexpr double kNumberStripHeight = 17; // bar-number strip above every bar row on screen
inline constexpr double kModeABarHeight = 82;
inline constexpr double kPrintHeaderWidth = 145;

// Left margin: room for the screen header, or the narrower print margin.
double sheetLeftPad(bool print);
// Width of the bar grid between the margins: 1176 on screen, 1228 in print.
double barGridWidth(bool print);

// Height of the tempo line of the title block's meta column: 21.474, or 29.119 with swing.
double metaTempoLineHeight(bool swing);
// Height of the meta column: tempo line, time signature and key, and the play style when there is one.
double metaBlockHeightFor(SongFeel feel, bool hasPlayStyle);
// Height of the title block; withMeta (print preview) makes room for the meta column.
double titleBlockHeightFor(SongFeel feel, bool hasPlayStyle, bool hasTitle, bool withMeta,
                           double titleFontSize);

// An inclusive bar range, as the volta tool draws it.
struct BarSpan {
    int first = 0;
    int last = 0;
    friend bool operator==(const BarSpan&, const BarSpan&) = default;
};

// A registered bar item's box in page coordinates, in registration order.
struct BarBox {
    int bar = 0;
    QRectF rect;
};

// The bar whose drawn box holds p (its box extended 17 up and 20 down); none when none does.
std::optional<int> renderBoxBarHitTest(const QList<BarBox>& boxes, QPointF p);

// The inputs of the page geometry beyond the reported layouts.
struct PageGeometryInputs {
    SongPtr song;
    AppSettings settings;
    bool print = false;
    bool mounted = true;            // a page not yet shown has no title room and no notes or chart lines
    QList<VoltaPairPtr> voltaPairs; // the pairs the lines draw (the song's and the one being built)
    std::optional<BarSpan> voltaPreviewSpan;    // the bracket being drawn with the volta tool
    std::optional<BarSpan> voltaToolFirstRange; // the tool's stored first ending while it is not idle

    // The volta rows follow the tool: its provisional pair and its stored first range.
    void takeVoltaTool(const VoltaModeController& voltaMode);
};

// Page and line geometry over one state of the page. The layouts are read through pointers so that
// the page's registries can be handed in without copying; they may be null (nothing laid out yet).
// Line facts and tops are computed once and kept in a line cache: make a new object when the song,
// the settings, the print flag or the volta tool change. A cache handed in is shared with the
// geometry objects made before for the same inputs (one that does not fit them is replaced).
class PageGeometry {
  public:
    explicit PageGeometry(PageGeometryInputs inputs, const QMap<int, LineLayout>* lineLayouts = nullptr,
                          const QHash<int, QList<BeatAnchor>>* beatAnchors = nullptr,
                          std::shared_ptr<PageLineCache> cache = nullptr);
    const std::shared_ptr<PageLineCache>& lineCache() const { return cache_; }

    const PageGeometryInputs& inputs() const { return in_; }
    const Song& song() const { return *in_.song; }
    bool print() const { return in_.print; }

    double sheetLeftPad() const { return cv::sheetLeftPad(in_.print); }
    double gridWidth() const { return barGridWidth(in_.print); }
    // Height of the screen header and of the cursor snapshot: follows the global mode only.
    double barHeight() const;

    // First bar and bar count of a line; a line past the song's last has no bars.
    int lineFirstBar(int line) const;
    int lineBarCount(int line) const;

    bool lineHasMarker(int line) const;
    bool lineHasSectionLabel(int line) const;
    double lineMarkerHeight(int line) const;
    bool lineHasVolta(int line) const;
    double lineVoltaHeight(int line) const;
    // In print, the room between the volta row and the bar row that holds how far the line's chord
    // names rise above its bars (0 on screen and for chart lines).
    double linePrintNameRoom(int line) const;
    // In print, the room above a line with volta brackets for the labels, which stand above their row.
    double lineTopGap(int line) const;
    double lineAboveRowHeight(int line) const;
    bool lineHasEffectiveModeB(int line) const;
    double lineBarHeight(int line) const;
    bool lineHasJumpInstruction(int line) const;
    double lineBelowMarkerHeight(int line) const;
    bool lineHasLyrics(int line) const;
    double lineLyricsHeight(int line) const;
    bool lineIsModeAWithNotes(int line) const;
    bool lineIsChartMode(int line) const;
    double linePrintBottomPad(int line) const;
    double lineSystemHeight(int line) const;
    double lineTopY(int line) const;
    // Top of the line's bar row: below its marker and volta rows and the number strip (screen only).
    double lineBarRowTop(int line) const;
    double numberStripHeight() const;

    double printTitleBlockOffsetY() const;

    // The bar's rectangle on the page; empty for a bar outside the song or without an automatic layout.
    QRectF barRectForIdx(int bar) const;
    // Bar edges of an evenly divided line, from the grid origin.
    QList<double> ersatzBarLefts(int line) const;
    // Where a text linked to (bar, beat) stands by default; none for a bar outside the song.
    std::optional<QPointF> linkedTextDefault(int bar, double beat) const;
    // x of a beat from the bar's left edge, from the anchors its bar view reported; none with fewer than two.
    std::optional<double> anchorXFor(int bar, double beat) const;

    // The bar under a page point. topExtension widens the band above the bar row (and 20 below).
    // Lines are found by halving the column, so a hit test costs the same on a song of any length.
    std::optional<int> barIdxAt(QPointF p, double topExtension = 0) const;
    // The same for a point the page mapped from the screen; none while the page has no box.
    std::optional<int> globalBarIdxAt(std::optional<QPointF> pagePoint, double topExtension = 0) const;
    bool isOnLeftEdge(int bar, QPointF p) const;
    bool isOnRightEdge(int bar, QPointF p) const;
    bool isInBracketYZone(int bar, QPointF p) const;
    // Whether a double tap at the point means a repeat barline: at a bar's end with a repeat end,
    // or at the start of a bar that follows one. None (no page box yet) is never the zone.
    bool isWdhBarlineDoubleTapZone(std::optional<QPointF> pagePoint) const;

    // The first and last line whose rows reach into [top, bottom] of the page; none on a page without
    // lines there.
    std::optional<std::pair<int, int>> linesWithin(double top, double bottom) const;

  private:
    using LineFacts = PageLineFacts;
    const LineFacts& facts(int line) const;
    LineFacts computeFacts(int line) const;
    bool barHasSlashes(const Bar& bar) const;
    bool barShowsNotationInModeA(const Bar& bar) const;
    bool barIsModeB(const Bar& bar) const;
    const LineLayout* layoutOf(int line) const;
    std::pair<double, double> evenEdges(int bar) const; // left and right x of the bar on the even grid

    PageGeometryInputs in_;
    const QMap<int, LineLayout>* lineLayouts_;
    const QHash<int, QList<BeatAnchor>>* beatAnchors_;
    std::shared_ptr<PageLineCache> cache_; // facts, tops and the chord-name measure
};

} // namespace cv
