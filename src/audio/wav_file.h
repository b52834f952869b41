#pragma once
// The WAV files the application writes: RIFF/WAVE with one PCM format chunk (mono, 16 bits,
// 44,100 Hz) and one data chunk, little-endian, 44 bytes of header before the samples.

#include <QByteArray>
#include <cstdint>

namespace cv {

inline constexpr int kWavHeaderBytes = 44;
// The largest sample data a WAV file can describe: both size fields are 32-bit.
inline constexpr std::uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - 36;

// Wraps 16-bit mono PCM bytes (little-endian) at 44,100 Hz into a WAV file. Throws
// std::length_error when the data is too large for the header's 32-bit sizes.
QByteArray wavFromPcm(const QByteArray& pcm);

} // namespace cv
