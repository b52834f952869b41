// The passes that end an import: written-out harmony is dropped, multiple rests become
// multi-bar rests.
#include "io/musicxml_import.h"

#include "model/chord_tones.h"
#include "model/multi_rest.h"
#include "model/number_format.h"

#include <cmath>

namespace cv {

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
    qsizetype covered = 0;
    bool changed = false;
    for (qsizetype i = 0; i < counts.size() && i < bars.size(); ++i) {
        if (!counts[i] || i < covered) continue;
        const int count = *counts[i];
        if (multiRestBlockReason(*song, static_cast<int>(i), count)) continue;
        bars[i] = bars[i]->copyWith({.multiRestCount = count});
        covered = i + count;
        changed = true;
    }
    return changed ? song->copyWith({.bars = bars}) : song;
}

} // namespace cv
