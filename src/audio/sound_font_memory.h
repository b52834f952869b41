#pragma once
// SoundFonts handed over as bytes: a process-wide table from a loader name to the bytes, read
// by the synthesiser's file callbacks. Each entry lives as long as its SoundFontSource.

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace cv {

// Registers the bytes and returns their loader name ("cvmem:" and a serial never reused).
QByteArray registerSoundFontBytes(const QByteArray& bytes);
void unregisterSoundFontBytes(const QByteArray& name);
// The bytes registered under this name, or none (then the name is a file path).
std::optional<QByteArray> registeredSoundFontBytes(const char* name);

} // namespace cv
