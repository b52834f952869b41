#pragma once
// The print-mode chart bar of a bar without notation: its cells (chord symbols with widths by their
// lengths, rests in the gaps, the one-bar repeat sign, the anticipated next chord) and its borders.

#include "model/bar.h"
#include "model/song_bar_table.h"
#include "settings/app_settings.h"
#include "sheet/engrave/barlines.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/display_list.h"
#include "sheet/engrave/glyph_metrics.h"

#include <QList>
#include <optional>

namespace cv {

struct ChartCell {
    enum class Kind { chord, rest, empty, repeatSign, preExtension };
    Kind kind = Kind::empty;
    int flex = 1;      // share of the row's width; preExtension cells size to their content (0)
    QString chord;     // stored chord text of chord and preExtension cells
    QString restGlyph; // rest glyph text (with its dot) of rest cells
    friend bool operator==(const ChartCell&, const ChartCell&) = default;
};

struct ChartBarInput {
    const Bar* bar = nullptr;
    double barLength = 4;
    double beatUnit = 1;
    std::optional<ChordBar> incomingContinuation; // an earlier chord still sounding here
    double continuationBeats = 0;                 // the beats of this bar it covers
    std::optional<ChordBar> nextPreExtension;     // the next bar's anticipated first chord
};

QList<ChartCell> chartBarCells(const ChartBarInput& in);

struct ChartBorders {
    std::optional<double> left; // line width, none for no line
    std::optional<double> right;
    Barline endBarline = Barline::normal; // after the section rule
    bool barlinePainter = false;          // special end barline or a start repeat
};

ChartBorders chartBarBorders(Barline endBarline, Barline startBarline, bool nextStartsSection,
                             bool firstInLine, bool lastInLine, bool previousHidden);

// The whole print-mode chart bar in a box of `size`: borders, the time signature, the cells (chord
// symbols in the chart look, rests, the one-bar repeat sign, the next bar's anticipated chord), the
// special barlines and the multi-bar rest.
struct ChartBarLook {
    Barline endBarline = Barline::normal; // the bar's own
    Barline startBarline = Barline::normal;
    bool nextStartsSection = false;
    bool firstInLine = false;
    bool lastInLine = false;
    bool previousHidden = false;
    bool afterPrintHeader = false;
    int repeatCount = 2;
    std::optional<TimeSig> timeSig;
    std::optional<int> multiRestSpan;
    NoteStyle noteStyle = NoteStyle::sebastian;
};
struct ChartBarMeasures {
    const GlyphMetrics* metrics = nullptr;
    RunMeasure runs;    // chord symbols
    TextMeasure counts; // repeat counts
};
DisplayList chartBarItems(const ChartBarInput& in, const ChartBarLook& look, QSizeF size,
                          const ChartBarMeasures& measures);

// The screen row under the chord row of a chart bar: the time signature, raised into the chord row's
// room, and a multi-bar rest with its count above the row. `scale` 1.5 in print, else 1.
DisplayList noStaffRowItems(const std::optional<TimeSig>& timeSig, std::optional<int> multiRestSpan,
                            double scale, QSizeF size, const GlyphMetrics& metrics);

} // namespace cv
