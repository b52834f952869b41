#pragma once
// The tempo both exports write. A song file may hold any integer as its tempo; a tempo that is not
// positive has no meaning, and playback treats it as 120, so the exports do too.

#include "model/song.h"

namespace cv {

inline int exportTempoBpm(const Song& song) { return song.tempoBpm > 0 ? song.tempoBpm : 120; }

} // namespace cv
