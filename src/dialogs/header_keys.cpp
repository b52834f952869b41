/*
 * Maps between German key names, signatures and table entries, and turns typed tempo text into a
 * number. An entry index stands for a signature shared by a major key and its relative minor, so
 * changing the mode keeps the index and swaps the name. Songs are never altered in place; the
 * result is a copy.
 */
#include "dialogs/header_keys.h"

#include <algorithm>

namespace cv {

const std::array<HeaderKeyEntry, kHeaderKeyCount>& headerKeyTable() {
    static constexpr std::array<HeaderKeyEntry, kHeaderKeyCount> table{{
        {"C-Dur", "a-Moll", 0, 0},
        {"G-Dur", "e-Moll", 1, 0},
        {"D-Dur", "h-Moll", 2, 0},
        {"A-Dur", "fis-Moll", 3, 0},
        {"E-Dur", "cis-Moll", 4, 0},
        {"H-Dur", "gis-Moll", 5, 0},
        {"Fis-Dur", "dis-Moll", 6, 0},
        {"Cis-Dur", "ais-Moll", 7, 0},
        {"F-Dur", "d-Moll", 0, 1},
        {"B-Dur", "g-Moll", 0, 2},
        {"Es-Dur", "c-Moll", 0, 3},
        {"As-Dur", "f-Moll", 0, 4},
        {"Des-Dur", "b-Moll", 0, 5},
        {"Ges-Dur", "es-Moll", 0, 6},
        {"Ces-Dur", "as-Moll", 0, 7},
    }};
    return table;
}

bool keyNameIsMinor(const QString& keyName) {
    return keyName.toLower().contains(QStringLiteral("moll"));
}

int matchedHeaderKey(const QString& keyName) {
    // G-Dur and e-Moll both give entry 1. The comparison is exact, unlike keyNameIsMinor(), so
    // other spellings fall through to entry 0.
    const auto& table = headerKeyTable();
    for (int i = 0; i < kHeaderKeyCount; ++i)
        if (keyName == QLatin1String(table[i].major)) return i;
    for (int i = 0; i < kHeaderKeyCount; ++i)
        if (keyName == QLatin1String(table[i].minor)) return i;
    return 0;
}

QString headerKeyName(int entry, bool minor) {
    const HeaderKeyEntry& e = headerKeyTable()[std::size_t(std::clamp(entry, 0, kHeaderKeyCount - 1))];
    return QLatin1String(minor ? e.minor : e.major);
}

namespace {

// Requires an entry from 0 to 14, as the index is not checked. Sharps and flats are both written,
// so going from F-Dur to G-Dur also clears the old flat.
SongPtr withEntry(const Song& song, int entry, bool minor) {
    const HeaderKeyEntry& e = headerKeyTable()[std::size_t(entry)];
    Song::Changes c;
    c.keyName = headerKeyName(entry, minor);
    c.keySigSharps = e.sharps;
    c.keySigFlats = e.flats;
    return song.copyWith(c);
}

} // namespace

SongPtr songWithHeaderKey(const Song& song, const QString& name, bool minor) {
    int entry = 0;
    for (int i = 0; i < kHeaderKeyCount; ++i) {
        if (headerKeyName(i, minor) == name) {
            entry = i;
            break;
        }
    }
    return withEntry(song, entry, minor);
}

SongPtr songWithKeyMode(const Song& song, bool minor) {
    return withEntry(song, matchedHeaderKey(song.keyName), minor);
}

int headerTempoFromText(const QString& text, int current) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return current;
    // "500" becomes 400 and "5" becomes 20. Clamping happens in 64 bits before narrowing to int,
    // so a large number cannot wrap around.
    return int(std::clamp<qlonglong>(value, kHeaderTempoMin, kHeaderTempoMax));
}

} // namespace cv
