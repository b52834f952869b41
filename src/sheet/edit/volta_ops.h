#pragma once
// Changing and deleting volta pairs with the barlines that belong to them: volta 1 closes with a
// repeat end, volta 2 with a double barline.

#include "buses/tool_mode_controllers.h"
#include "sheet/edit/edit_outcome.h"

#include <QSet>

namespace cv {

// Page requests of a bracket drag step.
struct VoltaChangeRefused {
    VoltaPairPtr pair; // drawn as refused until an accepted change or the drag's end
};
struct VoltaChangeInstalled {
    VoltaPairPtr pair; // the pair now in the song (the refusal mark goes)
};

QSet<int> pairBars(const VoltaPair& pair);
// Whether `pair` may stand in the song beside every pair but `ignored`.
bool isVoltaValid(const Song& song, const VoltaPair& pair, const VoltaPairPtr& ignored);
// Volta 2 split at the end of its line (or its second segment dropped when it ends before it
// starts); `pair` itself when nothing changes. The endings keep their passes.
VoltaPairPtr normalizeVoltaPairAfterResize(const Song& song, const VoltaPairPtr& pair);

// One step of a bracket drag: the drag pushed its undo entry when it started.
EditOutcome handleVoltaChanged(const Song& song, const VoltaPairPtr& old, const VoltaPairPtr& proposed);
EditOutcome handleVoltaDelete(const Song& song, const VoltaPairPtr& pair);
// Every volta 2 closes with a double barline (after a song was opened); `song` itself when none was missing.
SongPtr normalizeVoltaBarlines(const SongPtr& song);

// The pairs the lines draw: the song's, plus the first ending the volta tool is building.
QList<VoltaPairPtr> effectiveVoltaPairs(const Song& song, const VoltaModeController& voltaMode);

} // namespace cv
