#pragma once
// The spelled name of a melody note as the sheet flashes it ("B♭", "F♯", "C"): by its forced
// accidental, else by the chord sounding at its start and, with key-based accidentals, the key.

#include "model/song.h"
#include "settings/app_settings.h"

#include <QList>
#include <QString>
#include <optional>

namespace cv {

// The pitch classes of the first chord block of the bar covering the beat that is not N.C.
std::optional<QList<int>> tonesAt(const Song& song, int bar, double beat);
// "" for a rest, a note without pitch or a bar outside the song.
QString noteDisplayName(const Song& song, int bar, const Note& note, AccidentalDisplayMode mode);

} // namespace cv
