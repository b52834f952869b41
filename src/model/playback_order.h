#pragma once
// The order in which the bars sound: repeats with their counts, volta endings by pass, D.C. and
// D.S. with their "al Fine" and "al Coda" forms, To Coda, segno, coda and Fine. Hidden bars and
// multi-bar rests are ordinary bars here. A step limit stops runaway expansions.

#include "model/model_enums.h"
#include "model/song.h"

#include <QList>
#include <QMap>

namespace cv {

// How a position of the order was reached when it was not by going on to the next bar.
enum class PlaybackJump { wiederholung, daCapo, dalSegno, zurCoda };
CV_ENUM_INFO(PlaybackJump, "wiederholung", "daCapo", "dalSegno", "zurCoda")

struct PlaybackExpansion {
    bool abgebrochen = false;      // the step limit stopped it; the rest is what was built so far
    QMap<int, PlaybackJump> jumps; // position in `order` -> the jump that reached it
    QList<int> order;              // bar indices in playing order
};

PlaybackExpansion expandPlaybackOrderDetailed(const Song& song);
QList<int> expandPlaybackOrder(const Song& song);

// At most this many steps (skipped volta bars count) for a song of `barCount` bars.
qint64 playbackStepLimit(qsizetype barCount);

} // namespace cv
