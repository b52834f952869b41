// The passes that end an import: written-out harmony is dropped, multiple rests become
// multi-bar rests.
#include "io/musicxml_import.h"

#include "model/chord_tones.h"
#include "model/multi_rest.h"
#include "model/number_format.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Which runs of bars may become a multi-bar rest: the same answer as multiRestBlockReason for
// every run, prepared once per bar so that a file full of multiple rests (each one asking about
// a long run) still costs linear time. The places a bar may take in a run are asked of the model
// itself, on small songs of blank bars around it; what depends on the whole song (voltas and
// rests already set) is counted here.
class RestRuns {
  public:
    explicit RestRuns(const Song& song) : size_(static_cast<int>(song.bars.size())) {
        const BarPtr blank = Bar::make();
        auto allowed = [](QList<BarPtr> bars) {
            const int count = static_cast<int>(bars.size());
            return !multiRestBlockReason(*Song::make({.bars = std::move(bars)}), 0, count);
        };
        QList<int> voltaDepth(size_ + 1, 0);
        auto cover = [&](qint64 first, qint64 last) {
            first = std::max<qint64>(first, 0);
            last = std::min<qint64>(last, size_ - 1);
            if (first > last) return;
            ++voltaDepth[first];
            --voltaDepth[last + 1];
        };
        for (const VoltaPairPtr& group : song.voltaPairs) {
            for (const VoltaEndingPtr& ending : group->endings) {
                cover(ending->firstBar, ending->lastBar);
                if (ending->hasSecondSegment()) cover(*ending->firstBar2, *ending->lastBar2);
            }
        }
        firstOk_.resize(size_);
        lastOk_.resize(size_);
        innerBad_.resize(size_ + 1);
        anywhereBad_.resize(size_ + 1);
        int depth = 0;
        for (int j = 0; j < size_; ++j) {
            const BarPtr& bar = song.bars[j];
            // A bar with content is refused wherever it stands; no small songs needed for it.
            const bool blankBar = bar->isBlankForMultiRest();
            firstOk_[j] = blankBar && allowed({bar, blank});
            lastOk_[j] = blankBar && allowed({blank, bar});
            const bool innerOk = blankBar && allowed({blank, bar, blank});
            depth += voltaDepth[j];
            innerBad_[j + 1] = innerBad_[j] + (innerOk ? 0 : 1);
            anywhereBad_[j + 1] = anywhereBad_[j] + (depth > 0 || isCoveredByMultiRest(song, j) ? 1 : 0);
        }
    }

    bool allowed(int first, int count) const {
        if (count < 2 || first < 0 || qint64(first) + count > size_) return false;
        const int last = first + count - 1;
        return firstOk_[first] && lastOk_[last] && innerBad_[last] == innerBad_[first + 1] &&
               anywhereBad_[last + 1] == anywhereBad_[first];
    }

  private:
    int size_;
    QList<bool> firstOk_, lastOk_;
    QList<int> innerBad_, anywhereBad_; // running counts of bars refused there, per bar and one more
};

} // namespace

bool MusicXmlImport::istAkkordAusschrift(const QList<int>& pitches, const std::optional<QString>& chord) {
    if (!chord || pitches.size() < 3) return false;
    const auto tones = ChordTones::tones(*chord);
    if (!tones || tones->isEmpty()) return false;
    QList<int> allowed = *tones;
    if (const auto bass = ChordTones::bass(*chord)) allowed.append(*bass);
    if (const auto root = ChordTones::root(*chord)) allowed.append(*root);
    return std::all_of(pitches.begin(), pitches.end(), [&](int p) { return allowed.contains(mod12(p)); });
}

SongPtr MusicXmlImport::ohneAkkordAusschrift(const SongPtr& song) {
    int roots = 0;
    for (const BarPtr& bar : song->bars) {
        for (const Note& note : bar->notes) {
            if (note.isRest || !note.pitchMidi) continue;
            const ChordBar* match = nullptr;
            for (const ChordBar& block : bar->chordBars) {
                if (!block.isNoChord() && block.chord != QLatin1String("/") &&
                    std::abs(block.startBeat - note.startBeat) < 0.01) {
                    match = &block;
                    break;
                }
            }
            if (!match) return song;
            const auto root = ChordTones::root(match->chord);
            if (!root || mod12(*note.pitchMidi) != *root) return song;
            ++roots;
        }
    }
    if (roots < 4) return song;
    // Every pitched note is its chord's root: a written-out root line, not a melody.
    QList<BarPtr> bars = song->bars;
    for (BarPtr& bar : bars) {
        if (!bar->notes.isEmpty()) bar = bar->copyWith({.notes = QList<Note>()});
    }
    return song->copyWith({.bars = bars});
}

SongPtr MusicXmlImport::applyMultiRests(const SongPtr& song, const QList<std::optional<int>>& counts) {
    QList<BarPtr> bars = song->bars;
    if (std::none_of(counts.begin(), counts.end(), [](const auto& c) { return c.has_value(); })) return song;
    const RestRuns runs(*song);
    qsizetype covered = 0;
    bool changed = false;
    for (qsizetype i = 0; i < counts.size() && i < bars.size(); ++i) {
        if (!counts[i] || i < covered) continue;
        const int count = *counts[i];
        if (!runs.allowed(static_cast<int>(i), count)) continue;
        bars[i] = bars[i]->copyWith({.multiRestCount = count});
        covered = i + count;
        changed = true;
    }
    return changed ? song->copyWith({.bars = bars}) : song;
}

} // namespace cv
