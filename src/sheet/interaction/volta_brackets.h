#pragma once
// The volta brackets of one sheet line as plain rules: which bars of the line each ending covers,
// where its bracket stands, what a pointer over the bracket strip hits, and the pair a drag on the
// closing end of an ending proposes. The page validates and installs what is proposed.

#include "model/volta.h"

#include <QList>
#include <optional>

namespace cv {

// One line as the bracket strip sees it.
struct VoltaLine {
    int firstBar = 0;
    int barCount = 0;
    QList<double> edges;        // x of every bar edge from the first bar's left edge (barCount + 1 values)
    QList<Barline> endBarlines; // of the line's bars, in order

    int lastBar() const { return firstBar + barCount - 1; }
    // The edge at k, k clamped into the list; 0 without edges.
    double edgeAt(int k) const;
    // Average width of the line's bars; 0 with fewer than two edges or no bars.
    double averageBarWidth() const;
};

// The bars of one ending inside the line.
struct VoltaRun {
    int first = 0;
    int last = 0;
    friend bool operator==(const VoltaRun&, const VoltaRun&) = default;
};

// The run of ending `number` (from 1): every bar of the line whose first covering ending (in the
// pair's order) is that ending; none when it has no bar in the line.
std::optional<VoltaRun> voltaRunInLine(const VoltaPair& pair, int number, const VoltaLine& line);

// Where a run's bracket stands in the strip.
struct VoltaRunPlace {
    double left = 0;
    double right = 0;
    bool closes = false;        // the ending ends in this run: the right hook and the resize zone
    bool secondSegment = false; // the run is the ending's second segment after a line break
};
VoltaRunPlace voltaRunPlace(const VoltaEnding& ending, VoltaRun run, const VoltaLine& line);

enum class VoltaHoverZone { none, move, resize };

// Width of the resize zone before a closing bracket end.
inline constexpr double kVoltaResizeZone = 20;

struct VoltaHit {
    VoltaPairPtr pair;
    VoltaEndingPtr ending;
    int endingNumber = 1;
    VoltaHoverZone zone = VoltaHoverZone::move;
    bool secondSegment = false;
};
// What lies under x in the strip: the first bracket in the pairs' order whose run spans x.
std::optional<VoltaHit> hitTestVolta(const QList<VoltaPairPtr>& pairs, const VoltaLine& line, double x);

// A drag on the closing end of an ending.
struct VoltaDrag {
    VoltaPairPtr startPair;
    VoltaPairPtr currentPair; // the pair the page installed last
    int endingNumber = 1;
    bool secondSegment = false;
    int startBar = 0; // the ending's last bar (of its second segment with the flag) at the start
    double startX = 0;
    VoltaPairPtr lastProposal; // the start pair until the first proposal
};
// None unless the hit is a resize zone.
std::optional<VoltaDrag> beginVoltaDrag(const VoltaHit& hit, double x);

// The pair a pointer at x (over `barUnderPointer` when it is over a bar) proposes, always computed
// from the start pair; each ending keeps its passes. None when nothing would change against the last
// proposal, or when the line has no width.
VoltaPairPtr resolveVoltaDragUpdate(VoltaDrag& drag, const VoltaLine& line,
                                    std::optional<int> barUnderPointer, double x);

// Whether the same bars: both pairs have equal endings in bars and passes.
bool sameVoltaBars(const VoltaPair& a, const VoltaPair& b);

// Whether some pair starts an ending, or its second segment, at the line's first bar.
bool voltaAtRowStart(const QList<VoltaPairPtr>& pairs, int lineFirstBar);

} // namespace cv
