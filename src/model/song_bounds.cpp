#include "model/song_bounds.h"

#include <algorithm>
#include <cmath>

namespace cv {

int effectiveTempoBpm(const Song& song) {
    return boundedTempoBpm(song.tempoBpm);
}

int boundedTempoBpm(int bpm) {
    if (bpm <= 0) return kDefaultTempoBpm;
    return std::clamp(bpm, kMinTempoBpm, kMaxTempoBpm);
}

int midiPitchInRange(std::int64_t pitch) {
    if (pitch >= 0 && pitch <= 127) return static_cast<int>(pitch);
    const int pc = static_cast<int>(((pitch % 12) + 12) % 12);
    if (pitch < 0) return pc;
    return pc <= 7 ? 120 + pc : 108 + pc;
}

int boundedTimeSigNumerator(int numerator) {
    return std::min(numerator, kMaxTimeSigNumerator);
}

int boundedKeyAccidentals(int count) {
    return std::clamp(count, 0, kMaxKeyAccidentals);
}

std::optional<int> boundedForcedAccidental(std::optional<int> acc) {
    if (acc && *acc >= -1 && *acc <= 1) return acc;
    return std::nullopt;
}

double boundedCountInBars(double bars, double fallback) {
    if (std::isnan(bars)) return fallback;
    return std::clamp(bars, 0.0, kMaxCountInBars);
}

int boundedTimeSigDenominator(int denominator) {
    return std::min(denominator, kMaxTimeSigDenominator);
}

int boundedBarsPerLine(int barsPerLine) {
    return std::clamp(barsPerLine, kMinBarsPerLine, kMaxBarsPerLine);
}

int boundedRepeatCount(int count) {
    return std::clamp(count, kMinRepeatCount, kMaxRepeatCount);
}

QString boundedText(QString text, qsizetype maxLength) {
    if (text.size() <= maxLength) return text;
    qsizetype cut = maxLength;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    text.truncate(cut);
    return text;
}

Offset boundedOffset(Offset offset) {
    return {std::clamp(offset.dx, -kMaxSheetCoordinate, kMaxSheetCoordinate),
            std::clamp(offset.dy, -kMaxSheetCoordinate, kMaxSheetCoordinate)};
}

std::optional<double> boundedGridSubdivisions(double subdivisions) {
    for (const double offered : kGridSubdivisions) {
        if (std::abs(subdivisions - offered) < 1e-4) return offered;
    }
    return std::nullopt;
}

std::optional<int> boundedInstrumentPatch(int patch) {
    if (patch < 0 || patch > kMaxInstrumentPatch) return std::nullopt;
    return patch;
}

double boundedZoomLevel(double zoom) {
    if (std::isnan(zoom)) return 1.0;
    return std::clamp(zoom, kMinZoomLevel, kMaxZoomLevel);
}

namespace {

// A note in a triplet carries ratio 3 and its place 0, 1 or 2 (a missing place counts as the
// first); any other combination makes it a plain note of its sounding length.
void boundTuplet(Note& n) {
    if (n.tupletRatio == 3 && !n.tupletIndex) n.tupletIndex = 0;
    const bool member = n.tupletRatio == 3 && *n.tupletIndex >= 0 && *n.tupletIndex <= 2;
    if (!member) {
        n.tupletRatio.reset();
        n.tupletIndex.reset();
    }
}

// Beats the editor itself may be off by: sums of triplet thirds end a hair past a bar.
constexpr double kBeatTolerance = 1e-4;

// The part of [start, start + length) that lies in [0, end), or none when nothing does. An entry
// within the tolerance of the range is left exactly as it is.
std::optional<std::pair<double, double>> clipped(double start, double length, double barLength, double end) {
    if (!(start < barLength) || !(length > 0)) return std::nullopt;
    const double from = start < -kBeatTolerance ? 0.0 : start;
    const double stop = start + length;
    const double to = stop > end + kBeatTolerance ? end : stop;
    if (!(to > from)) return std::nullopt;
    if (from == start && to == stop) return std::pair{start, length};
    return std::pair{from, to - from};
}

// Each entry of `entries` brought into range by `bound` (none: dropped); the list itself when every
// entry stays as it is, so that a song in range is read without a copy.
template <typename T, typename Bound>
std::optional<QList<T>> boundedEntries(const QList<T>& entries, Bound bound) {
    std::optional<QList<T>> out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::optional<T> kept = bound(entries[i]);
        const bool same = kept && *kept == entries[i];
        if (!out && same) continue;
        if (!out) out = entries.mid(0, i);
        if (kept) *out << *kept;
    }
    return out;
}

// The bar's entries brought into range; none when the bar needs no change.
std::optional<Bar> boundedBar(const Bar& bar, double barLength, double toSongEnd) {
    const auto notes = boundedEntries(bar.notes, [&](const Note& n) -> std::optional<Note> {
        const auto part = clipped(n.startBeat, n.lengthBeats, barLength, barLength);
        if (!part) return std::nullopt;
        Note kept = n;
        kept.startBeat = part->first;
        kept.lengthBeats = part->second;
        boundTuplet(kept);
        return kept;
    });
    // A chord block may sound on through later bars, up to the song's end.
    const double chordEnd = std::max(toSongEnd, barLength);
    const auto blocks = boundedEntries(bar.chordBars, [&](const ChordBar& c) -> std::optional<ChordBar> {
        const auto part = clipped(c.startBeat, c.lengthBeats, barLength, chordEnd);
        if (!part) return std::nullopt;
        ChordBar kept = c;
        kept.startBeat = part->first;
        kept.lengthBeats = part->second;
        kept.preExtension = std::clamp(c.preExtension, 0.0, 1.0);
        return kept;
    });
    if (!notes && !blocks) return std::nullopt;
    Bar out = bar;
    if (notes) out.notes = *notes;
    if (blocks) out.chordBars = *blocks;
    return out;
}

} // namespace

void boundBarContents(SongFields& f) {
    // After this step, lengths[i] is the length of bar i and total the song's length in beats.
    QList<double> lengths;
    lengths.reserve(f.bars.size());
    int num = f.timeSigNumerator;
    int den = f.timeSigDenominator;
    double total = 0.0;
    for (const BarPtr& b : f.bars) {
        if (b->hasOwnTimeSig()) {
            num = *b->timeSigNumerator;
            den = *b->timeSigDenominator;
        }
        lengths << num * 4.0 / den;
        total += lengths.last();
    }
    double start = 0.0;
    for (qsizetype i = 0; i < f.bars.size(); ++i) {
        if (auto bounded = boundedBar(*f.bars[i], lengths[i], total - start)) {
            f.bars[i] = Bar::make(std::move(*bounded));
        }
        start += lengths[i];
    }
}

} // namespace cv
