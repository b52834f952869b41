#pragma once
// How playback voices chord symbols: a preference, and all that playback needs of the settings.

#include "model/model_enums.h"

namespace cv {

enum class ChordVoicingStyle { block, smooth, rich };

CV_ENUM_INFO(ChordVoicingStyle, "block", "smooth", "rich")

} // namespace cv
