/*
 * Turns a chord symbol into the pitches stacked under its block. Each mode returns as soon as it
 * has a result; whatever cannot be resolved falls through to the single absent entry at the end,
 * so the list is never empty.
 */
#include "model/auto_chord_notes.h"

#include "model/chord_tones.h"
#include "model/number_format.h"

namespace cv {

QList<std::optional<int>> autoChordStackPitches(const QString& chord, int clefStepOffset,
                                                AutoChordNotesMode mode, const QList<int>& explicitPitches) {
    const int base = clefStepOffset == 0 ? 60 : 48;
    if (mode == AutoChordNotesMode::triad) {
        const std::optional<int> root = ChordTones::root(chord);
        const std::optional<QList<int>> tones = ChordTones::tones(chord);
        if (root && tones && !tones->isEmpty()) {
            QList<std::optional<int>> out;
            // Explicit pitches count only once the chord itself has a readable root and tones.
            if (!explicitPitches.isEmpty()) {
                for (const int p : explicitPitches) {
                    // The shift is 0 or -12, computed in a wider type so that extreme values
                    // cannot overflow. Pitch 5 in the bass clef becomes -7 and is kept as an
                    // absent entry.
                    const long long shifted = static_cast<long long>(p) + (base - 60);
                    out << (shifted >= 0 && shifted <= 127 ? std::optional<int>(static_cast<int>(shifted))
                                                           : std::nullopt);
                }
                return out;
            }
            for (const int tone : *tones)
                out << base + *root + mod12(tone - *root);
            return out;
        }
    } else if (mode == AutoChordNotesMode::root) {
        if (const std::optional<int> root = ChordTones::root(chord)) return {base + *root};
    }
    return {std::nullopt};
}

} // namespace cv
