#pragma once
// Key names. Keys are stored by their German name ("C-Dur", "fis-Moll", "B-Dur" is B flat major, "H-Dur"
// B major); for display only the tonic is respelt internationally, the mode word stays as stored.

#include <QString>
#include <optional>

namespace cv {

// "fis" → "F#", "h" → "B", "b" → "Bb"; an empty or unknown tonic comes back unchanged.
QString internationalTonic(const QString& germanTonic);

// "fis-Moll" → "F#-Moll", "B-Dur" → "Bb-Dur", "H-Dur" → "B-Dur"; a name with an unknown tonic comes back
// unchanged.
QString internationalKeyName(const QString& germanKeyName);

// The key name to show: international when the note-name setting asks for it, else as stored.
QString keyDisplayName(const QString& germanKeyName, bool international);

struct GermanKeyName {
    bool minor = false;
    QString tonic; // as stored, e.g. "fis"
    bool operator==(const GermanKeyName&) const = default;
};

// "Fis-DUR" → (major, "Fis"); none when there is no tonic before the first "-" or the mode word is neither
// "Dur" nor "Moll" (in any letter case).
std::optional<GermanKeyName> splitGermanKeyName(const QString& germanKeyName);

} // namespace cv
