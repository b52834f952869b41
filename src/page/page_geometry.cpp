/*
 * Computes where the lines and bars of the page stand and finds the line or bar at a given point.
 * One scan of a line's bars gathers its facts; these decide the heights of its rows, and the
 * summed heights give the line tops from which vertical positions are measured. Horizontal
 * positions come from the layout stored for a line, or from an even split of the grid where there
 * is none. Facts, line tops and print measurements are filled in on first use in a shared cache,
 * so const queries write to it too. The free functions ahead of the class compare and store line
 * layouts and size the title block.
 */
#include "page/page_geometry.h"

#include "buses/tool_mode_controllers.h"
#include "model/bar_rules.h"
#include "model/multi_rest.h"
#include "model/song_geometry.h"
#include "page/bar_view.h"
#include "page/chord_text.h"
#include "page/marker_glyphs.h"
#include "page/page_line_cache.h"
#include "sheet/edit/volta_ops.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr double kMarkerRowHeight = 20;
constexpr double kPrintLabelRowHeight = 23;
constexpr double kPrintSignClearance = 4; // between a printed segno or coda and what stands below it
constexpr double kVoltaRowHeight = 16;
constexpr double kPrintVoltaLabelRise = 4; // a printed volta label stands this far above its row
constexpr double kJumpRowHeight = 21;
constexpr double kPrintLineClearance = 6; // between what a printed line draws and the next line's names

constexpr double kScreenBottomInset = 20;
// Measured inward from a bar's even edge, so the zone lies inside the bar it belongs to.
constexpr double kEdgeZoneWidth = 18;
constexpr double kRightSlack = 36 + 0.001; // the right margin still counts as the line's last bar

// Both ranges include their last bar: 3 to 5 overlaps 5 to 8, but not 6 to 8.
bool overlaps(int s, int t, int b, int e) {
    return s <= e && t >= b;
}

} // namespace

bool sameLineLayout(const LineLayout& a, const LineLayout& b) {
    // A move of 0.01 counts, also when the binary form of the two values makes it a hair less.
    const auto near = [](double x, double y) { return std::abs(x - y) < 0.01 - 1e-9; };
    if (!near(a.aboveRow, b.aboveRow) || !near(a.barWidth, b.barWidth) ||
        !near(a.outerHeaderW, b.outerHeaderW))
        return false;
    // The sizes must match before the loop, which indexes both lists with one counter.
    if (a.barLefts.size() != b.barLefts.size()) return false;
    for (qsizetype i = 0; i < a.barLefts.size(); ++i) {
        if (!near(a.barLefts[i], b.barLefts[i])) return false;
    }
    return true;
}

// Returns true only when the map changed. A report that is near enough leaves the old entry in
// place, so later reports are still compared with the stored values: steps of 0.004 are ignored
// twice and stored at the third, when they add up to 0.012.
bool storeLineLayout(QMap<int, LineLayout>& layouts, int line, const LineLayout& report) {
    const auto it = layouts.constFind(line);
    if (it != layouts.cend() && sameLineLayout(*it, report)) return false;
    layouts.insert(line, report);
    return true;
}

double sheetLeftPad(bool print) {
    return print ? 36 : 88;
}

double barGridWidth(bool print) {
    return kPageWidth - sheetLeftPad(print) - kPageRightPad;
}

double metaTempoLineHeight(bool swing) {
    return std::max(swing ? 24.565 : 0.0, 16.92) + std::max(swing ? 2.635 : 0.0, 4.554);
}

double metaBlockHeightFor(SongFeel feel, bool hasPlayStyle) {
    return metaTempoLineHeight(feel == SongFeel::swing) + 2 + 21.474 + (hasPlayStyle ? 21.088 : 0.0);
}

// The block is never lower than the title area, which itself is at least 64, reached at font size
// 48. For a titled swing song with a play style the meta block is 29.119 + 2 + 21.474 + 21.088 =
// 73.681, and the paddings 8, 4 and 6 raise it to 91.681, so there the meta block decides unless
// the title font is larger than 75.681.
double titleBlockHeightFor(SongFeel feel, bool hasPlayStyle, bool hasTitle, bool withMeta,
                           double titleFontSize) {
    const double titleArea = std::max(titleFontSize + 16, 64.0);
    if (!withMeta) return titleArea;
    return std::max(titleArea, (hasTitle ? 8.0 : 0.0) + 4 + metaBlockHeightFor(feel, hasPlayStyle) + 6);
}

// Each box also catches points up to 17 above it and less than 20 below it. The right and bottom
// limits are exclusive, so a point on the edge shared by two neighbours belongs to the right one.
// Where the enlarged boxes of two lines overlap, the box earlier in the list wins.
std::optional<int> renderBoxBarHitTest(const QList<BarBox>& boxes, QPointF p) {
    for (const BarBox& box : boxes) {
        const QRectF& r = box.rect;
        if (r.top() - 17 <= p.y() && p.y() < r.top() + r.height() + 20 && r.left() <= p.x() &&
            p.x() < r.left() + r.width())
            return box.bar;
    }
    return std::nullopt;
}

void PageGeometryInputs::takeVoltaTool(const VoltaModeController& voltaMode) {
    if (song) voltaPairs = effectiveVoltaPairs(*song, voltaMode);
    // Cleared first, so that a range from an earlier call does not survive once the tool is idle
    // or one of its two bars is not set.
    voltaToolFirstRange.reset();
    if (voltaMode.state() != VoltaModeState::idle && voltaMode.volta1Start() && voltaMode.volta1End())
        voltaToolFirstRange = BarSpan{*voltaMode.volta1Start(), *voltaMode.volta1End()};
}

// The layouts and anchors are read through the given pointers at each query, so both maps must
// outlive this object; either pointer may be null, and the queries then use their fallbacks.
PageGeometry::PageGeometry(PageGeometryInputs inputs, const QMap<int, LineLayout>* lineLayouts,
                           const QHash<int, QList<BeatAnchor>>* beatAnchors,
                           std::shared_ptr<PageLineCache> cache)
    : in_(std::move(inputs)), lineLayouts_(lineLayouts), beatAnchors_(beatAnchors) {
    // The other methods dereference the song without a check, so a missing one is replaced here,
    // before the cache is matched to the inputs.
    if (!in_.song) in_.song = Song::make();
    cache_ = PageLineCache::following(cache, in_);
}

double PageGeometry::barHeight() const {
    return in_.settings.globalModus == SongModus::modeB ? 140 : kModeABarHeight;
}

int PageGeometry::lineFirstBar(int line) const {
    return facts(line).first;
}

int PageGeometry::lineBarCount(int line) const {
    return facts(line).count;
}

bool PageGeometry::barHasSlashes(const Bar& bar) const {
    return bar.effectiveSlashes(in_.settings.slashesActive);
}

bool PageGeometry::barShowsNotationInModeA(const Bar& bar) const {
    return bar.effectiveShowNotation(false, in_.settings.showNotationInModeA,
                                     in_.settings.showNotationInModeB);
}

bool PageGeometry::barIsModeB(const Bar& bar) const {
    return bar.effectiveModeB(in_.settings.globalModus);
}

// Gathers in one pass what the row heights depend on. It reads only the inputs and calls none of
// the cached line queries, so facts() can call it while filling its slot.
PageGeometry::LineFacts PageGeometry::computeFacts(int line) const {
    const Song& s = *in_.song;
    LineFacts f;
    const int lines = lineCount(s);
    if (line < 0 || line >= lines) return f; // past the last line: no bars
    f.first = firstBarOfLine(s, line);
    // Keeps first + count within the bar list, since the loop below indexes the bars directly.
    f.count = std::clamp(barsInLine(s, line), 0, std::max(0, int(s.bars.size()) - f.first));
    if (f.count <= 0 || s.barsPerLine <= 0) return f; // no special rows without an automatic layout

    const int b = f.first;
    const int e = f.first + f.count - 1;
    bool anyModeB = false;
    bool anyNotesShown = false; // a bar without slashes that shows notation
    bool allChartLike = true;   // every bar has slashes or shows no notation
    for (int i = b; i <= e; ++i) {
        const Bar& bar = *s.bars[i];
        f.marker = f.marker || bar.segnoMarker || bar.codaMarker || bar.fineMarker;
        // A hidden bar's segno or coda still counts as a marker, which reserves the normal row,
        // but not as a sign, which makes the printed row taller.
        f.sign = f.sign || ((bar.segnoMarker || bar.codaMarker) && !bar.hidden);
        f.section = f.section || (bar.sectionLabel && !bar.sectionLabel->isEmpty());
        f.jump = f.jump || bar.jumpInstruction.has_value();
        // A repeat that opens at the end of the previous line also counts for this one. Inside the
        // line no such look back is needed, because the previous bar's own round has already
        // covered its end barline.
        f.repeatBarline = f.repeatBarline || bar.leadingRepeat || opensRepeat(bar.endBarline) ||
                          closesRepeat(bar.endBarline) ||
                          (i == b && i > 0 && opensRepeat(s.bars[i - 1]->endBarline));
        // Lyrics of a bar for which multiRestHeadOf finds a head reserve no row. The lookup is
        // skipped once the line is known to have lyrics.
        if (!f.lyrics && !bar.lyrics.isEmpty() && !multiRestHeadOf(s, i)) f.lyrics = true;
        anyModeB = anyModeB || barIsModeB(bar);
        const bool slashes = barHasSlashes(bar);
        const bool notation = barShowsNotationInModeA(bar);
        anyNotesShown = anyNotesShown || (!slashes && notation);
        allChartLike = allChartLike && (slashes || !notation);
    }
    f.modeB = anyModeB;
    // anyNotesShown and allChartLike are exact opposites, so a mounted printed line without a mode
    // B bar is either a chart line or a line with notes, never both. One bar with notation and no
    // slashes is enough to make it the latter.
    f.modeAWithNotes = in_.mounted && !anyModeB && anyNotesShown;
    f.chart = in_.print && in_.mounted && !anyModeB && allChartLike;

    const auto spanHits = [&](int first, int last) { return overlaps(first, last, b, e); };
    for (const VoltaPairPtr& pair : in_.voltaPairs) {
        if (!pair || pair->endings.isEmpty()) continue;
        // A pair with one ending counts that ending as both.
        const VoltaEndingPtr one = pair->endings.first();
        const VoltaEndingPtr two = pair->endings.size() > 1 ? pair->endings[1] : one;
        for (const VoltaEndingPtr& ending : {one, two}) {
            // An ending can have a second stretch of bars. Its bounds are optional and may be read
            // only after hasSecondSegment() has said yes.
            if (spanHits(ending->firstBar, ending->lastBar) ||
                (ending->hasSecondSegment() && spanHits(*ending->firstBar2, *ending->lastBar2)))
                f.volta = true;
        }
    }
    // The preview and the tool's first range reserve the volta row before a pair exists, so the
    // line already has its height while the user is choosing bars.
    if (in_.voltaPreviewSpan && spanHits(in_.voltaPreviewSpan->first, in_.voltaPreviewSpan->last))
        f.volta = true;
    if (in_.voltaToolFirstRange && spanHits(in_.voltaToolFirstRange->first, in_.voltaToolFirstRange->last))
        f.volta = true;
    return f;
}

// Each line is computed on its first request and then kept in the cache. The reference points into
// a vector that a request for a later line can enlarge and move, so read what you need before
// asking about another line.
const PageGeometry::LineFacts& PageGeometry::facts(int line) const {
    // A line outside the song has no bars and no rows of its own.
    static const LineFacts none;
    if (line < 0 || line >= lineCount(*in_.song)) return none;
    std::vector<std::optional<LineFacts>>& all = cache_->facts;
    if (int(all.size()) <= line) all.resize(std::size_t(line) + 1);
    std::optional<LineFacts>& f = all[std::size_t(line)];
    if (!f) f = computeFacts(line);
    return *f;
}

bool PageGeometry::lineHasMarker(int line) const {
    return facts(line).marker;
}

bool PageGeometry::lineHasSectionLabel(int line) const {
    return facts(line).section;
}

// On screen the row is 20 or nothing. In print a section label makes it 23, and a visible segno or
// coda can raise it further; a fine marker alone keeps the normal row.
double PageGeometry::lineMarkerHeight(int line) const {
    double row = lineHasMarker(line) || lineHasSectionLabel(line) ? kMarkerRowHeight : 0;
    if (!in_.print) return row;
    // A printed label's box is a little taller than the row; it stands above the chord names.
    if (lineHasSectionLabel(line)) row = kPrintLabelRowHeight;
    if (!facts(line).sign) return row;
    // A printed segno or coda is taller than the row: the row reaches as far down as the glyph at its
    // place does, so the volta row and the chord names below it keep clear of the glyph.
    std::optional<double>& inkBottom = cache_->printSignInkBottom;
    if (!inkBottom) inkBottom = markerSignInkBottom(true);
    // The reach is counted from the line's top, while the row begins below the top gap, so the gap
    // is taken off again. With a reach of 34, the row becomes 34 without a volta and 30 with one,
    // where the gap is 4.
    const double reach = markerPrintTop(lineHasEffectiveModeB(line)) + *inkBottom + kPrintSignClearance;
    return std::max(row, reach - lineTopGap(line));
}

bool PageGeometry::lineHasVolta(int line) const {
    return facts(line).volta;
}

double PageGeometry::lineVoltaHeight(int line) const {
    return lineHasVolta(line) ? kVoltaRowHeight : 0;
}

double PageGeometry::lineTopGap(int line) const {
    return in_.print && lineHasVolta(line) ? kPrintVoltaLabelRise : 0;
}

// The parts are stacked above the bars. lineTopY() adds this sum for each line it passes and
// lineBarRowTop() adds it for the line itself, so a new row above the bars belongs here to move
// both.
double PageGeometry::lineAboveRowHeight(int line) const {
    return lineTopGap(line) + lineMarkerHeight(line) + lineVoltaHeight(line) + linePrintNameRoom(line);
}

bool PageGeometry::lineHasEffectiveModeB(int line) const {
    return facts(line).modeB;
}

// One mode B bar gives the whole line the taller height, as the bars of a line share one row.
double PageGeometry::lineBarHeight(int line) const {
    if (!lineHasEffectiveModeB(line)) return kModeABarHeight;
    return in_.print ? 160 : 140;
}

bool PageGeometry::lineHasJumpInstruction(int line) const {
    return facts(line).jump;
}

double PageGeometry::lineBelowMarkerHeight(int line) const {
    return lineHasJumpInstruction(line) ? kJumpRowHeight : 0;
}

bool PageGeometry::lineHasLyrics(int line) const {
    return facts(line).lyrics;
}

// Depends on both the setting and the line: with lyrics shown, a line without any takes no room.
// At font size 10 the row is 13 + 8 = 21.
double PageGeometry::lineLyricsHeight(int line) const {
    if (!in_.settings.showLyrics() || !lineHasLyrics(line)) return 0;
    return in_.settings.lyricsFontSize * 1.3 + 7 + 1;
}

bool PageGeometry::lineIsModeAWithNotes(int line) const {
    return facts(line).modeAWithNotes;
}

bool PageGeometry::lineIsChartMode(int line) const {
    return facts(line).chart;
}

// Gives the space between a printed line's last row and the next line's top. Chart lines use a
// fixed pad and skip the clearance check.
double PageGeometry::linePrintBottomPad(int line) const {
    const bool expanded = in_.settings.printRowDensity == PrintRowDensity::expanded;
    if (lineIsChartMode(line)) return expanded ? 30 : 12;
    const double pad = expanded ? 35 : (lineIsModeAWithNotes(line) ? 30 : 4);
    if (line + 1 >= lineCount(*in_.song)) return pad; // the page's margin follows the last line
    // What the line draws below its rows (the barlines around a low rhythm line pass the bar row,
    // lyrics and jumps below it give room) keeps a clearance from the next line, whose chord names
    // stand in its own top room.
    const bool modeB = lineHasEffectiveModeB(line);
    const double rows = lineLyricsHeight(line) + lineBelowMarkerHeight(line);
    // Rows below the bars absorb what sticks out of them. If 10 sticks out and there are no rows,
    // the clearance makes it 16, which beats a pad of 4. With rows of 21 the remainder of -11 is
    // raised to 0, which leaves 6. Without rows a negative value stays, as nothing is drawn down
    // to the bar row's bottom and the plain pad can be enough.
    double below = printInkBelowBar(lineBarHeight(line), modeB, facts(line).repeatBarline) - rows;
    if (rows > 0) below = std::max(below, 0.0); // lyrics and jumps reach the bottom of their rows
    return std::max(pad, below + kPrintLineClearance);
}

double PageGeometry::linePrintNameRoom(int line) const {
    if (!in_.print || lineIsChartMode(line)) return 0;
    // Measured in the taller print look, so the lines stay where they are when the look changes.
    std::optional<double>& printChordNameExtent = cache_->printChordNameExtent;
    // The extent does not depend on the line, so it is measured once for the whole cache; only the
    // zone bottom subtracted below varies, by mode.
    if (!printChordNameExtent) {
        const auto extent = [](PrintModeVariant look) {
            return chordNameExtentAboveZoneBottom(ChordTextStyle{.print = true, .look = look});
        };
        printChordNameExtent =
            std::max(extent(PrintModeVariant::formal), extent(PrintModeVariant::handwritten));
    }
    // The names stand on their zone's bottom and rise above the bar's box: a page break at the
    // line's top and the volta brackets above them leave them whole.
    return std::max(0.0, *printChordNameExtent - printChordNameZoneBottom(lineHasEffectiveModeB(line)));
}

// Covers the line from its number strip, or in print its bars, down to the next line's top. The
// rows above the bars are not included; lineTopY() adds them separately.
double PageGeometry::lineSystemHeight(int line) const {
    const double lyrics = lineLyricsHeight(line);
    const double jump = lineBelowMarkerHeight(line);
    const double bars = lineBarHeight(line);
    if (in_.print) return bars + lyrics + jump + linePrintBottomPad(line);
    // On screen the line-break buttons need 17 below the bars; lyrics or a jump row give it.
    return kNumberStripHeight + bars + lyrics + jump + std::max(0.0, 17 - (lyrics + jump)) +
           kScreenBottomInset;
}

double PageGeometry::lineTopY(int line) const {
    if (line < 0) line = 0;
    std::vector<double>& tops = cache_->topYs;
    if (tops.empty()) {
        tops.push_back(printTitleBlockOffsetY() + kPageTopPad);
        cache_->takeTailTops();
    }
    while (int(tops.size()) <= line) {
        const int prev = int(tops.size()) - 1;
        // A line's height depends on its facts and the settings but not on its own top; if it did,
        // this loop would call itself.
        tops.push_back(tops.back() + lineSystemHeight(prev) + lineAboveRowHeight(prev));
        cache_->takeTailTops();
    }
    return tops[std::size_t(line)];
}

double PageGeometry::numberStripHeight() const {
    return in_.print ? 0 : kNumberStripHeight;
}

double PageGeometry::lineBarRowTop(int line) const {
    // Print has no number strip: the bars stand right under the marker and volta rows, as drawn.
    return lineTopY(line) + lineAboveRowHeight(line) + numberStripHeight();
}

// Moves the first line down to make room for the title block. Print sizes it from the song and can
// switch it off; the screen uses a fixed 64, dropped when title and composer are both blank.
double PageGeometry::printTitleBlockOffsetY() const {
    if (!in_.mounted) return 0;
    const Song& s = *in_.song;
    if (in_.print) {
        if (!in_.settings.showTitleAndComposerInPrint) return 0;
        return titleBlockHeightFor(s.feel, !s.playStyle.isEmpty(), !s.title.isEmpty(), true,
                                   in_.settings.titleFontSize);
    }
    return s.title.trimmed().isEmpty() && s.composer.trimmed().isEmpty() ? 0 : 64;
}

// Null means that no layout is stored for the line, and callers then divide the grid evenly. The
// pointer leads into the map and should not be kept across a change to it.
const LineLayout* PageGeometry::layoutOf(int line) const {
    if (!lineLayouts_) return nullptr;
    const auto it = lineLayouts_->constFind(line);
    return it == lineLayouts_->cend() ? nullptr : &*it;
}

// Gives the place of a text linked to a beat, or nothing for an invalid bar.
std::optional<QPointF> PageGeometry::linkedTextDefault(int bar, double beat) const {
    const Song& s = *in_.song;
    if (s.barsPerLine < 1 || !validBar(s, bar)) return std::nullopt;
    const int line = lineOfBar(s, bar);
    const int col = colOfBar(s, bar);
    const LineLayout* layout = layoutOf(line);
    double w = 0;
    double header = 0;
    if (layout) {
        w = layout->barWidth;
        header = layout->outerHeaderW;
    } else {
        const int n = lineBarCount(line);
        if (n <= 0) return std::nullopt;
        w = gridWidth() / n;
    }
    const double left = layout && col < layout->barLefts.size() ? layout->barLefts[col] : col * w;
    const double length = barLengthInBeatsAt(s, bar);
    // The beat's share of the bar is turned into a share of its width. On screen, with no header,
    // bar width 200, second column and beat 2 of 4, x is 88 + 200 + 100 = 388. A bar of length 0
    // puts the text at its left edge.
    const double x = sheetLeftPad() + header + left + (length > 0 ? beat / length : 0) * w;
    // In print this is 24 below the top of the bar row; on screen it is 11 above the top of the
    // number strip.
    const double y = lineTopY(line) + lineAboveRowHeight(line) + 17 + (in_.print ? 7 : -28);
    return QPointF(x, y);
}

// Returns an empty rectangle for an invalid bar or a line without bars.
QRectF PageGeometry::barRectForIdx(int bar) const {
    const Song& s = *in_.song;
    if (s.barsPerLine < 1 || !validBar(s, bar)) return {};
    const int line = lineOfBar(s, bar);
    const int col = colOfBar(s, bar);
    const LineLayout* layout = layoutOf(line);
    double w = 0;
    double header = 0;
    if (layout) {
        w = layout->barWidth;
        header = layout->outerHeaderW;
    } else {
        const int n = lineBarCount(line);
        if (n <= 0) return {};
        w = gridWidth() / n;
    }
    double x = col * w;
    // A bar's own width is the distance to the next left edge, so bars of unequal width come out
    // right. This needs one more entry than there are bars; without it the bar falls back to even
    // columns.
    if (layout && col + 1 < layout->barLefts.size()) {
        x = layout->barLefts[col];
        w = layout->barLefts[col + 1] - layout->barLefts[col];
    }
    const double left = sheetLeftPad() + header + x;
    const double top = lineBarRowTop(line);
    return QRectF(left, top, w, lineBarHeight(line));
}

// Stands in for a layout's left edges, counted from the start of the grid without the page's left
// pad. The list has one entry more than there are bars, the last being the right end: 4 bars on a
// grid of 800 give 0, 200, 400, 600, 800.
QList<double> PageGeometry::ersatzBarLefts(int line) const {
    const int n = lineBarCount(line);
    if (n <= 0) return {0.0};
    QList<double> lefts;
    lefts.reserve(n + 1);
    const double g = gridWidth();
    for (int i = 0; i <= n; ++i)
        lefts << i * g / n;
    return lefts;
}

// Interpolates between the two anchors around the beat: with beat 0 at x 10 and beat 2 at x 50,
// beat 1 gives 30. Beats outside the anchors take the nearest end's x. The anchors must be in
// ascending beat order; if two share a beat, the first one's x is used for it.
std::optional<double> PageGeometry::anchorXFor(int bar, double beat) const {
    if (!beatAnchors_) return std::nullopt;
    const auto it = beatAnchors_->constFind(bar);
    if (it == beatAnchors_->cend() || it->size() < 2) return std::nullopt;
    const QList<BeatAnchor>& anchors = *it;
    if (beat <= anchors.first().beat) return anchors.first().x;
    for (qsizetype i = 1; i < anchors.size(); ++i) {
        const BeatAnchor& a = anchors[i - 1];
        const BeatAnchor& b = anchors[i];
        if (beat <= b.beat) {
            if (b.beat - a.beat <= 0) return a.x;
            return a.x + (beat - a.beat) / (b.beat - a.beat) * (b.x - a.x);
        }
    }
    return anchors.last().x;
}

// With a topExtension of 0 or less, only the bar row itself is hit. A positive one starts the band
// that far above the number strip's height below the line's top, so the marker and volta rows
// count as well, and lets it run 20 below the bars.
std::optional<int> PageGeometry::barIdxAt(QPointF p, double topExtension) const {
    const Song& s = *in_.song;
    const int lines = lineCount(s);
    const auto lower = [&](int i) {
        return topExtension <= 0 ? lineBarRowTop(i) : lineTopY(i) + numberStripHeight() - topExtension;
    };
    const auto upper = [&](int i) {
        return lineBarRowTop(i) + lineBarHeight(i) + (topExtension > 0 ? 20 : 0);
    };
    // Both bounds grow down the column (a line's bar row ends above the next line's top), so the
    // first line whose band ends below the point is the only one that can hold it.
    int low = 0;
    int high = lines;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (upper(mid) <= p.y())
            low = mid + 1;
        else
            high = mid;
    }
    // The search looked only at lower ends, so the point can still lie in the gap above the line
    // it found.
    if (low >= lines || !(lower(low) <= p.y())) return std::nullopt;
    const int line = low;
    const int n = lineBarCount(line);
    if (n <= 0) return std::nullopt;

    const LineLayout* layout = layoutOf(line);
    double w = 0;
    double x0 = sheetLeftPad();
    if (layout && layout->barWidth > 0) {
        w = layout->barWidth;
        x0 += layout->outerHeaderW;
    } else {
        if (gridWidth() <= 0) return std::nullopt;
        w = gridWidth() / n;
    }
    const double dx = p.x() - x0;
    if (dx < 0) return std::nullopt;
    const QList<double> noLefts;
    const QList<double>& lefts = layout ? layout->barLefts : noLefts;
    const double end = lefts.isEmpty() ? w * n : lefts.last();
    // Points a little right of the last bar are kept here, and the column steps below assign them
    // to that bar.
    if (dx > end + kRightSlack) return std::nullopt;

    int col = 0;
    if (lefts.size() < 2) {
        const double c = std::floor(dx / w);
        if (!(c >= 0)) return std::nullopt;
        // With 4 bars of width 200 and dx 810, the quotient rounds down to 4 and is limited to
        // column 3.
        col = c >= n ? n - 1 : int(c);
    } else {
        bool stopped = false;
        while (col < n && col + 1 < lefts.size()) {
            // A point on a shared edge belongs to the right bar; the small tolerance keeps that so
            // when rounding leaves it a hair short.
            if (dx >= lefts[col + 1] - 0.0001) {
                ++col;
            } else {
                stopped = true;
                break;
            }
        }
        // No left edge lay beyond the point, so it is at or past the right end, or the list is
        // shorter than the line: both count as the last bar.
        if (!stopped) col = n - 1;
    }
    const int bar = col + lineFirstBar(line);
    if (!validBar(s, bar)) return std::nullopt;
    return bar;
}

std::optional<std::pair<int, int>> PageGeometry::linesWithin(double top, double bottom) const {
    const int lines = lineCount(*in_.song);
    if (lines <= 0 || !(top <= bottom)) return std::nullopt;
    // The first line that ends below `top`, then the last that starts above `bottom`.
    const auto firstWhere = [lines](const auto& holds) {
        int low = 0;
        int high = lines;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (holds(mid))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    };
    const int first = firstWhere([&](int i) { return lineTopY(i + 1) > top; });
    const int end = firstWhere([&](int i) { return lineTopY(i) > bottom; });
    if (first >= end) return std::nullopt;
    return std::pair(first, end - 1);
}

std::optional<int> PageGeometry::globalBarIdxAt(std::optional<QPointF> pagePoint, double topExtension) const {
    if (!pagePoint) return std::nullopt;
    return barIdxAt(*pagePoint, topExtension);
}

// Uses the even split even when a layout is stored for the line. It divides by the line's bar
// count, so callers first check that the bar is valid and the count is above zero.
std::pair<double, double> PageGeometry::evenEdges(int bar) const {
    const Song& s = *in_.song;
    const int line = lineOfBar(s, bar);
    const int n = lineBarCount(line);
    const int col = colOfBar(s, bar);
    const double g = gridWidth();
    return {sheetLeftPad() + col * g / n, sheetLeftPad() + (col + 1) * g / n};
}

bool PageGeometry::isOnLeftEdge(int bar, QPointF p) const {
    const Song& s = *in_.song;
    if (!validBar(s, bar) || gridWidth() <= 0 || lineBarCount(lineOfBar(s, bar)) <= 0) return false;
    const double left = evenEdges(bar).first;
    return left <= p.x() && p.x() <= left + kEdgeZoneWidth;
}

bool PageGeometry::isOnRightEdge(int bar, QPointF p) const {
    const Song& s = *in_.song;
    if (!validBar(s, bar) || gridWidth() <= 0 || lineBarCount(lineOfBar(s, bar)) <= 0) return false;
    const double right = evenEdges(bar).second;
    return right - kEdgeZoneWidth <= p.x() && p.x() <= right;
}

// The zone ends at the top of the bar row and is as high as the volta row and number strip
// together; on a line without a volta, the strip's height alone remains.
bool PageGeometry::isInBracketYZone(int bar, QPointF p) const {
    const Song& s = *in_.song;
    if (!validBar(s, bar)) return false;
    const int line = lineOfBar(s, bar);
    const double rowTop = lineBarRowTop(line);
    return rowTop - (lineVoltaHeight(line) + kNumberStripHeight) <= p.y() && p.y() <= rowTop;
}

// A closing repeat barline can be hit from either side: in the right edge zone of its own bar or
// the left edge zone of the next. For the first bar of a line, the second case looks at the last
// bar of the line above.
bool PageGeometry::isWdhBarlineDoubleTapZone(std::optional<QPointF> pagePoint) const {
    if (!pagePoint) return false;
    const std::optional<int> bar = barIdxAt(*pagePoint, 17);
    if (!bar) return false;
    const Song& s = *in_.song;
    if (isOnRightEdge(*bar, *pagePoint) && closesRepeat(s.bars[*bar]->endBarline)) return true;
    // The check for bar 0 must come first, as it has no previous bar to read.
    return *bar > 0 && isOnLeftEdge(*bar, *pagePoint) && closesRepeat(s.bars[*bar - 1]->endBarline);
}

} // namespace cv
