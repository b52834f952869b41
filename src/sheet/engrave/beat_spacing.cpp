/*
 * Gives short intervals of a bar more room than their share of beats, so that quick notes stay
 * apart. barBeatSpacing collects the starts and ends of the bar's events, and
 * BeatSpacing::proportional turns them into two parallel lists, the real beats and where each is
 * displayed. effBeat reads the pair in one direction and realBeat in the other; without lists both
 * return their argument. The time signature widths at the end use none of this state.
 */
#include "sheet/engrave/beat_spacing.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cv {

namespace {

constexpr double kAnchorGap = 0.0001;
constexpr double kInside = 1e-9;

// Maps a value through the piecewise-linear function given by `from` -> `to`, extrapolating with the
// slope of the first and last interval.
double mapThrough(const QList<double>& from, const QList<double>& to, double v) {
    // Both lists must have the same length and at least two entries. proportional ensures this by
    // storing nothing for fewer than three anchors.
    const qsizetype n = from.size() - 1;
    const auto slope = [&](qsizetype i) {
        const double d = from[i + 1] - from[i];
        return d > 0 ? (to[i + 1] - to[i]) / d : 0.0;
    };
    if (v <= from[0]) return to[0] + (v - from[0]) * slope(0);
    for (qsizetype i = 0; i < n; ++i) {
        if (v <= from[i + 1] + kInside) {
            const double d = from[i + 1] - from[i];
            const double t = d > 0 ? (v - from[i]) / d : 0.0;
            return to[i] + t * (to[i + 1] - to[i]);
        }
    }
    return to[n] + (v - from[n]) * slope(n - 1);
}

int digitCount(int v) {
    // Widened first because the absolute value of the smallest int does not fit an int. Zero
    // counts as one digit.
    long long a = std::llabs(static_cast<long long>(v));
    int count = 1;
    while (a >= 10) {
        a /= 10;
        ++count;
    }
    return count;
}

} // namespace

BeatSpacing BeatSpacing::proportional(const QList<double>& boundaries, double barLength) {
    if (!(barLength > 0)) return {};
    QList<double> inner;
    for (double b : boundaries) {
        if (b > kAnchorGap && b < barLength - kAnchorGap) inner << b;
    }
    std::sort(inner.begin(), inner.end());

    // After this step the anchors are 0, the kept boundaries and the bar length, each more than
    // one ten-thousandth of a beat from its neighbour.
    QList<double> anchors{0.0};
    // Compares with the last anchor kept, not with the previous input, so a cluster of near-equal
    // boundaries cannot leave a tiny interval behind.
    for (double b : inner) {
        if (b - anchors.last() > kAnchorGap) anchors << b;
    }
    if (barLength - anchors.last() > kAnchorGap) anchors << barLength;
    if (anchors.size() <= 2) return {};

    QList<double> weights;
    double total = 0;
    for (qsizetype i = 0; i + 1 < anchors.size(); ++i) {
        // The exponent below 1 favours short intervals. Anchors 0, 1, 4 weigh 1 and about 1.93, so
        // the display beats become 0, about 1.36 and 4: the first beat gets 34% of the bar instead
        // of 25%.
        weights << std::pow(anchors[i + 1] - anchors[i], 0.6);
        total += weights.last();
    }
    QList<double> display{0.0};
    double running = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        running += weights[i];
        display << running / total * barLength;
    }
    // Replaces the rounded sum, so the bar's end maps exactly to the bar length.
    display.last() = barLength;
    return BeatSpacing(std::move(anchors), std::move(display));
}

double BeatSpacing::effBeat(double beat) const {
    if (!m_anchorBeats) return beat;
    return mapThrough(*m_anchorBeats, *m_displayBeats, beat);
}

double BeatSpacing::realBeat(double displayBeat) const {
    if (!m_anchorBeats) return displayBeat;
    return mapThrough(*m_displayBeats, *m_anchorBeats, displayBeat);
}

// Offsets before the bar or past its end are not clamped; they extrapolate to beats outside it.
double BeatSpacing::beatFrom(double dx, double pxPerBeat) const {
    if (!(pxPerBeat > 0)) return 0.0;
    return realBeat(dx / pxPerBeat);
}

size_t qHash(const BeatSpacing& s, size_t seed) noexcept {
    const auto listHash = [](const std::optional<QList<double>>& l) -> size_t {
        if (!l) return 0x9e3779b9u;
        return qHashRange(l->begin(), l->end());
    };
    return qHashMulti(seed, listHash(s.anchorBeats()), listHash(s.displayBeats()));
}

BeatSpacing barBeatSpacing(const Bar& bar, bool uniform, double barLength) {
    if (uniform) return {};
    QList<double> boundaries;
    if (!bar.notes.isEmpty()) {
        // Ends count as well as starts, so a gap after an event becomes an interval of its own.
        for (const Note& n : bar.notes)
            boundaries << n.startBeat << n.startBeat + n.lengthBeats;
    } else {
        for (const ChordBar& c : bar.chordBars)
            boundaries << c.startBeat << c.startBeat + c.lengthBeats;
    }
    if (boundaries.isEmpty()) return {};
    return BeatSpacing::proportional(boundaries, barLength);
}

double timeSigStackWidth(int num, int den, double digitSize) {
    return std::max(digitCount(num), digitCount(den)) * 0.5 * digitSize;
}

double timeSigDigitSize(double scale) {
    return 309.0 / 22.0 * scale;
}

// A 12/8 at scale 1 has two digits at most, so it takes 2 × 0.5 × 14.05 + 3, about 17 pixels.
double timeSigInsetFor(const std::optional<TimeSig>& timeSig, double scale) {
    if (!timeSig) return 0.0;
    return timeSigStackWidth(timeSig->num, timeSig->den, timeSigDigitSize(scale)) + 3 * scale;
}

} // namespace cv
