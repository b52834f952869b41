#pragma once
// The program's one chord parser: pitch classes, root and bass of a chord symbol, and whether its notes
// are spelt with flats. Pitch classes are 0..11 with C = 0.

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace cv {

struct ParsedRootAt {
    int length = 0;     // characters read: 1 or 2
    int pitchClass = 0; // 0..11
    friend bool operator==(const ParsedRootAt&, const ParsedRootAt&) = default;
};
// A note letter (either case, no H) with an optional "#" or "b" at the start of the text.
std::optional<ParsedRootAt> parseRootAt(QStringView text);

class ChordTones {
  public:
    ChordTones() = delete;

    // Pitch classes of the chord, distinct and ascending; none for an empty text, "N.C.", "/", the product
    // token or a text whose root cannot be read. The slash bass is not a chord tone.
    static std::optional<QList<int>> tones(const QString& chord);
    // Pitch class of the root, or none.
    static std::optional<int> root(const QString& chord);
    // Pitch class of the slash bass, else of the root, or none.
    static std::optional<int> bass(const QString& chord);
    // Whether notes of this chord are spelt with flats (read from the stored text as it is).
    static bool preferFlat(const QString& chord);

  private:
    // The stored text in canonical form, or none when it names no chord with tones.
    static std::optional<QString> readableChord(const QString& chord);
    // `tones` without the memory of texts read before.
    static std::optional<QList<int>> readTones(const QString& chord);
};

} // namespace cv
