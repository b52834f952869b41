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

// The part of [start, start + length) that lies in [0, end), or none when nothing does.
std::optional<std::pair<double, double>> clipped(double start, double length, double barLength, double end) {
    if (!(start < barLength)) return std::nullopt;
    const double from = std::max(start, 0.0);
    const double to = std::min(start + length, end);
    if (!(to > from)) return std::nullopt;
    return std::pair{from, to - from};
}

// The bar's entries brought into range; none when the bar needs no change.
std::optional<Bar> boundedBar(const Bar& bar, double barLength, double toSongEnd) {
    Bar out = bar;
    bool changed = false;
    QList<Note> notes;
    notes.reserve(bar.notes.size());
    for (const Note& n : bar.notes) {
        const auto part = clipped(n.startBeat, n.lengthBeats, barLength, barLength);
        if (!part) continue;
        Note kept = n;
        kept.startBeat = part->first;
        kept.lengthBeats = part->second;
        boundTuplet(kept);
        notes << kept;
    }
    if (notes != bar.notes) {
        out.notes = std::move(notes);
        changed = true;
    }
    QList<ChordBar> blocks;
    blocks.reserve(bar.chordBars.size());
    for (const ChordBar& c : bar.chordBars) {
        // A chord block may sound on through later bars, up to the song's end.
        const auto part = clipped(c.startBeat, c.lengthBeats, barLength, std::max(toSongEnd, barLength));
        if (!part) continue;
        ChordBar kept = c;
        kept.startBeat = part->first;
        kept.lengthBeats = part->second;
        kept.preExtension = std::clamp(c.preExtension, 0.0, 1.0);
        blocks << kept;
    }
    if (blocks != bar.chordBars) {
        out.chordBars = std::move(blocks);
        changed = true;
    }
    if (!changed) return std::nullopt;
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
