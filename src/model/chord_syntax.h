#pragma once
// How a chord symbol is written: its canonical stored form, whether it is acceptable, and how it is shown.

#include <QString>

namespace cv {

// The two process-wide notation switches, read and written together so that one piece of work
// never sees half of a change.
struct ChordNotation {
    // True: a typed "B" is the note B; false (German names): B flat.
    bool internationalNoteNames = true;
    // Show diminished and half-diminished chords with the ° and ø symbols.
    bool halfDiminishedAsSymbol = true;

    bool operator==(const ChordNotation&) const = default;
};

class ChordSyntax {
  public:
    ChordSyntax() = delete;

    // Special chord texts, compared after normalisation.
    static inline const QString noChord = QStringLiteral("N.C.");
    static inline const QString slash = QStringLiteral("/");
    static inline const QString productToken = QStringLiteral("Corvantis");

    // Canonical form of a chord text that is already stored or comes from a file: a root or slash bass
    // "B" is the note B (B natural) whatever the note-name setting says. Blank input gives "".
    // Idempotent on valid chord texts: normalize(normalize(x)) == normalize(x).
    static QString normalize(const QString& text);

    // Canonical form of what the user just typed into a chord block. Differs from normalize only while
    // international note names are off: then a typed "B" (root or slash bass) means B flat.
    // Use this for keyboard entry only; stored texts must never be read through it again.
    static QString normalizeTyped(const QString& text);
    static QString normalizeTyped(const QString& text, ChordNotation notation);

    // False for blank text; otherwise whether the normalised text is "N.C.", "/", the product token or
    // matches the strict chord pattern. The note-name reading does not change the answer.
    static bool isValid(const QString& text);

    // Text the sheet shows for a stored chord text.
    static QString toDisplay(const QString& text, bool parenthesizeTensions = false);
    static QString toDisplay(const QString& text, ChordNotation notation, bool parenthesizeTensions = false);

    // The process-wide switches, written by the settings controller (any thread). Work that reads
    // both takes one notation() and passes it on.
    static ChordNotation notation();
    static void setNotation(ChordNotation notation);
    static void setInternationalNoteNames(bool on);
    static bool internationalNoteNames() { return notation().internationalNoteNames; }
    static void setHalfDiminishedAsSymbol(bool on);
    static bool halfDiminishedAsSymbol() { return notation().halfDiminishedAsSymbol; }

    // Installs a notation until destroyed, then puts back the one in force before, whatever was
    // set meanwhile. Nested overrides end in reverse order.
    class NotationOverride {
      public:
        explicit NotationOverride(ChordNotation notation);
        ~NotationOverride();
        NotationOverride(const NotationOverride&) = delete;
        NotationOverride& operator=(const NotationOverride&) = delete;

      private:
        ChordNotation previous_;
    };

  private:
    static QString normalizeWith(const QString& text, bool germanB);
    static bool isValidNormalized(const QString& text);
    static QString parenthesizeTensionsOf(const QString& text);
};

} // namespace cv
