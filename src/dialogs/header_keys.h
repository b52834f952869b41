#pragma once
// The decisions of the song-header dialog apart from its views: the fifteen keys it offers with
// their signatures, the major or minor reading of a key name, and the tempo a typed text gives.

#include "model/song.h"

#include <QString>
#include <array>

namespace cv {

struct HeaderKeyEntry {
    const char* major; // German name of the major key
    const char* minor; // German name of its relative minor key
    int sharps = 0;
    int flats = 0;
};

inline constexpr int kHeaderKeyCount = 15;
const std::array<HeaderKeyEntry, kHeaderKeyCount>& headerKeyTable();

// Whether a key name names a minor key ("moll" in it, in any case).
bool keyNameIsMinor(const QString& keyName);
// The entry whose major name, failing that whose minor name, equals the key name exactly; entry
// 0 (C major) when none does.
int matchedHeaderKey(const QString& keyName);
QString headerKeyName(int entry, bool minor);

// The song with the key of that name in the given mode and its signature (C major when no entry
// carries the name).
SongPtr songWithHeaderKey(const Song& song, const QString& name, bool minor);
// The song moved to the relative key of the other mode, keeping the signature.
SongPtr songWithKeyMode(const Song& song, bool minor);

inline constexpr int kHeaderTempoMin = 20;
inline constexpr int kHeaderTempoMax = 400;
// The tempo a typed text stands for: a decimal integer (blanks around it allowed) kept between 20
// and 400; `current` for anything else.
int headerTempoFromText(const QString& text, int current);

} // namespace cv
