#pragma once
// Proportional spacing of the beats of one bar: a piecewise-linear map from beats to display beats
// (the unit the layout multiplies by pixels per beat) and back, and the room a time signature takes.

#include "model/bar.h"
#include "model/song_bar_table.h"

#include <QList>
#include <optional>

namespace cv {

class BeatSpacing {
  public:
    // The identity map.
    BeatSpacing() = default;

    // Spacing from event boundaries (any order, duplicates allowed) over a bar of `barLength` beats;
    // the identity when no boundary lies strictly inside the bar.
    static BeatSpacing proportional(const QList<double>& boundaries, double barLength);

    bool isIdentity() const { return !m_anchorBeats.has_value(); }
    const std::optional<QList<double>>& anchorBeats() const { return m_anchorBeats; }
    const std::optional<QList<double>>& displayBeats() const { return m_displayBeats; }

    double effBeat(double beat) const;
    double realBeat(double displayBeat) const; // the exact inverse of effBeat
    double x(double beat, double pxPerBeat) const { return effBeat(beat) * pxPerBeat; }
    // The beat under an offset from the start of the beat area; 0 without positive pixels per beat.
    double beatFrom(double dx, double pxPerBeat) const;

    friend bool operator==(const BeatSpacing&, const BeatSpacing&) = default;

  private:
    BeatSpacing(QList<double> anchors, QList<double> display)
        : m_anchorBeats(std::move(anchors)), m_displayBeats(std::move(display)) {}

    std::optional<QList<double>> m_anchorBeats;
    std::optional<QList<double>> m_displayBeats;
};

size_t qHash(const BeatSpacing& s, size_t seed = 0) noexcept;

// The spacing of one bar: by its notes (rests included) when it has any, else by its chord blocks.
// `uniform` (a chart bar) gives the identity.
BeatSpacing barBeatSpacing(const Bar& bar, bool uniform, double barLength);

// Width of a stacked time signature: the larger digit count of |num| and |den| × 0.5 × the digit size.
double timeSigStackWidth(int num, int den, double digitSize);
// Font size of time-signature digits.
double timeSigDigitSize(double scale);
// Width kept free at a bar's start for a time signature; 0 without one.
double timeSigInsetFor(const std::optional<TimeSig>& timeSig, double scale);

} // namespace cv
