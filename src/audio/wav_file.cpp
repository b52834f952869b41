/*
 * Builds a WAV file in memory by checking the size, filling in the header at fixed offsets and
 * appending the samples unchanged.
 */
#include "audio/wav_file.h"

#include <stdexcept>

namespace cv {
namespace {

// Shifting gives little-endian bytes on any host: 44100 (0xAC44) becomes 44 AC 00 00.
void putU32(char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putU16(char* at, std::uint16_t v) {
    at[0] = static_cast<char>(v & 0xFF);
    at[1] = static_cast<char>(v >> 8);
}

} // namespace

QByteArray wavFromPcm(const QByteArray& pcm) {
    const auto dataBytes = static_cast<std::uint64_t>(pcm.size());
    // Checked before narrowing, so neither the cast nor size + 36 can wrap.
    if (dataBytes > kWavMaxDataBytes) throw std::length_error("audio too long for a WAV file");
    const auto size = static_cast<std::uint32_t>(dataBytes);

    QByteArray out(kWavHeaderBytes, '\0');
    // Reserved before h is taken, since reallocating later would leave h dangling.
    out.reserve(kWavHeaderBytes + pcm.size());
    char* h = out.data();
    std::copy_n("RIFF", 4, h);
    // Counts everything after this field: 1000 data bytes give 1036.
    putU32(h + 4, size + 36);
    std::copy_n("WAVE", 4, h + 8);
    std::copy_n("fmt ", 4, h + 12);
    putU32(h + 16, 16);
    putU16(h + 20, 1);     // PCM
    putU16(h + 22, 1);     // one channel
    putU32(h + 24, 44100); // frames per second
    putU32(h + 28, 88200); // bytes per second
    putU16(h + 32, 2);     // bytes per frame
    putU16(h + 34, 16);    // bits per sample
    std::copy_n("data", 4, h + 36);
    putU32(h + 40, size);
    out.append(pcm);
    return out;
}

} // namespace cv
