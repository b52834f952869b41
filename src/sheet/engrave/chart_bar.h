#pragma once
// The print-mode chart bar of a bar without notation: its cells (chord symbols with widths by their
// lengths, rests in the gaps, the one-bar repeat sign, the anticipated next chord) and its borders.

#include "model/bar.h"
#include "settings/app_settings.h"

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

} // namespace cv
