#pragma once
// The one audio format of the application: mono, 16-bit, 44,100 frames per second.

namespace cv {

inline constexpr int kSampleRate = 44100;

} // namespace cv
