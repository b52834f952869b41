#include "page/page_cursor_geometry.h"

#include "model/bar_rules.h"
#include "model/song_geometry.h"
#include "page/bar_view.h"
#include "page/page_context.h"
#include "page/page_line_cache.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/beat_spacing.h"

#include <QGraphicsScene>
#include <tuple>

namespace cv {

namespace {
// Left margin of the snapshot: the screen header, or the print margin.
constexpr double kScreenLeftPad = 88;
constexpr double kPrintLeftPad = 36;

// The bar's item when it stands on the page's scene with a size.
const BarView* laidOutBar(const PageContext& page, int bar) {
    const auto* view = qobject_cast<const BarView*>(page.barView(bar));
    if (!view || view->scene() != page.scene() || !view->isVisible() || view->size().width() <= 0)
        return nullptr;
    return view;
}

struct BarPlace {
    double left = 0;
    double width = 0;
};

std::optional<BarPlace> barPlace(const CursorLayoutSnapshot& s, const PageContext& page, int bar) {
    const Song& song = *page.song();
    if (!validBar(song.bars, bar)) return std::nullopt;
    const int line = lineOfBar(song, bar);
    if (line < 0 || line >= s.lineTops.size() || line >= s.barWidths.size() || line >= s.headerWidths.size())
        return std::nullopt;
    if (const BarView* view = laidOutBar(page, bar))
        return BarPlace{view->scenePos().x(), view->size().width()};
    const double width = s.barWidths[line];
    return BarPlace{s.leftPad + s.headerWidths[line] + colOfBar(song, bar) * width, width};
}
} // namespace

void refreshCursorLayoutSnapshot(CursorLayoutSnapshot& s, const PageContext& page) {
    const PageGeometry geometry = page.geometry();
    const Song& song = *page.song();
    const int lines = lineCount(song);
    const double leftPad = geometry.print() ? kPrintLeftPad : kScreenLeftPad;
    const auto widthsOf = [&](int line) -> std::pair<double, double> {
        const auto layout = page.lineLayouts().constFind(line);
        if (layout != page.lineLayouts().cend()) return {layout->barWidth, layout->outerHeaderW};
        const int bars = barsInLine(song, line);
        return {bars > 0 ? (kPageWidth - leftPad - kPageRightPad) / bars : 0.0, 0.0};
    };
    const auto takeStaleLines = [&] {
        for (const int line : std::as_const(s.staleLines)) {
            if (line < 0 || line >= lines) continue;
            std::tie(s.barWidths[line], s.headerWidths[line]) = widthsOf(line);
        }
        s.staleLines.clear();
    };
    // The same column (song, look and line heights): the lines that reported a layout since are
    // taken again, so a build costs the same on a song of any length.
    const std::shared_ptr<PageLineCache>& column = geometry.lineCache();
    const bool sameFrame =
        s.lineTops.size() == lines && s.leftPad == leftPad && s.barHeight == geometry.barHeight();
    if (s.column == column && sameFrame) {
        takeStaleLines();
        return;
    }
    // A column made from the snapshot's after an edit: the lines whose facts changed are taken again,
    // and the lines after them too when the first of those no longer stands where it stood.
    if (s.column && column->madeFrom == s.column.get() && sameFrame) {
        const auto& before = *static_cast<const PageLineCache*>(s.column.get());
        const int from = std::max(column->changedFrom, 0);
        int to = std::min(column->changedTo, lines - 1);
        const int next = to + 1;
        if (next < lines &&
            (next >= int(before.topYs.size()) || geometry.lineTopY(next) != before.topYs[next]))
            to = lines - 1;
        for (int line = from; line <= to; ++line) {
            s.lineTops[line] = geometry.lineBarRowTop(line);
            std::tie(s.barWidths[line], s.headerWidths[line]) = widthsOf(line);
        }
        s.column = column;
        takeStaleLines();
        return;
    }
    s.column = geometry.lineCache();
    s.staleLines.clear();
    s.leftPad = leftPad;
    s.barHeight = geometry.barHeight();
    s.lineTops.clear();
    s.barWidths.clear();
    s.headerWidths.clear();
    for (int line = 0; line < lines; ++line) {
        // The bar row's top as the line draws it (in print there is no number strip above it).
        s.lineTops << geometry.lineBarRowTop(line);
        const auto [width, header] = widthsOf(line);
        s.barWidths << width;
        s.headerWidths << header;
    }
}

std::optional<double> barLeftOnPage(const CursorLayoutSnapshot& s, const PageContext& page, int bar) {
    const std::optional<BarPlace> box = barPlace(s, page, bar);
    return box ? std::optional(box->left) : std::nullopt;
}

std::optional<CursorGeometry> cursorGeometryForBeat(const CursorLayoutSnapshot& s, const PageContext& page,
                                                    double beat) {
    const Song& song = *page.song();
    const int bars = int(song.bars.size());
    if (!(beat >= 0) || beat >= barStartBeat(song, bars)) return std::nullopt;
    const int bar = barIndexAtBeat(song, beat);
    const std::optional<BarPlace> box = barPlace(s, page, bar);
    if (!box) return std::nullopt;
    const int line = lineOfBar(song, bar);
    const double inBar = beat - barStartBeat(song, bar);
    const PageGeometry geometry = page.geometry();
    CursorGeometry g{box->width, s.barHeight, s.lineTops[line], 0};
    if (const std::optional<double> anchored = geometry.anchorXFor(bar, inBar)) {
        g.x = box->left + *anchored;
        return g;
    }
    // The bar's beat area without reported anchors: after the insets of a time signature, a
    // leading repeat and a section label, before a closing repeat.
    const Bar& b = *song.bars[bar];
    const bool print = geometry.print();
    double inset = 4;
    if (showsTimeSigAt(song, bar)) inset += timeSigInsetFor(timeSigAt(song, bar), print ? 1.5 : 1.0);
    if (repeatStartsAt(song.bars, bar)) inset += 16;
    if (bar == firstBarOfLine(song, line) && b.sectionLabel &&
        !(bar > 0 && opensRepeat(song.bars[bar - 1]->endBarline)))
        inset += 8;
    const double length = barLengthInBeatsAt(song, bar);
    const double usable = box->width - 8 - inset - 4 - (closesRepeat(b.endBarline) ? 18 : 0);
    const double perBeat = usable > 0 && length > 0 ? usable / length : 0;
    const AppSettings& settings = page.services().settings.controllerOf().settings();
    const bool modeB = b.effectiveModeB(settings.globalModus);
    const bool notation =
        b.effectiveShowNotation(modeB, settings.showNotationInModeA, settings.showNotationInModeB);
    const BeatSpacing spacing = barBeatSpacing(b, !modeB && !notation, length);
    g.x = box->left + 4 + inset + spacing.effBeat(inBar) * perBeat + 7;
    return g;
}

} // namespace cv
