#pragma once
// A bar of a song with its chord blocks and melody notes. Bars are immutable and shared
// between song versions (held as BarPtr); chord blocks and notes are plain values.

#include "model/model_enums.h"
#include "model/offset.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace cv {

// One chord block: a chord symbol over a beat range of its bar.
struct ChordBar {
    double startBeat = 0.0;
    double lengthBeats = 0.0;
    QString chord;
    double preExtension = 0.0; // lead-in into the previous bar, in whole notes
    bool hideInPrintMode = false;
    BowToNext bowToNext = BowToNext::none;
    std::optional<QString> ctId;

    struct Changes {
        std::optional<BowToNext> bowToNext;
        std::optional<QString> chord;
        std::optional<QString> ctId;
        std::optional<bool> hideInPrintMode;
        std::optional<double> lengthBeats;
        std::optional<double> preExtension;
        std::optional<double> startBeat;
        bool clearCtId = false;
    };
    ChordBar copyWith(const Changes& c) const;

    bool isNoChord() const; // "N.C." in any letter case
    bool isSlash() const;   // exactly "/"

    QString debugText() const;
    friend bool operator==(const ChordBar&, const ChordBar&) = default;
};

// One melody note or rest.
struct Note {
    double startBeat = 0.0;
    double lengthBeats = 0.0;
    bool isRest = false;
    std::optional<int> pitchMidi;
    BowToNext bowToNext = BowToNext::none;
    std::optional<int> tupletRatio;
    std::optional<int> tupletIndex;
    std::optional<int> forcedAcc; // -1 flat, 0 natural, +1 sharp against the staff position's natural

    struct Changes {
        std::optional<BowToNext> bowToNext;
        std::optional<int> forcedAcc;
        std::optional<double> lengthBeats;
        std::optional<int> pitchMidi;
        std::optional<double> startBeat;
        bool clearForcedAcc = false;
    };
    Note copyWith(const Changes& c) const;

    QString debugText() const;
    friend bool operator==(const Note&, const Note&) = default;
};

size_t qHash(const ChordBar& c, size_t seed = 0) noexcept;
size_t qHash(const Note& n, size_t seed = 0) noexcept;

struct Bar;
using BarPtr = std::shared_ptr<const Bar>;

// Equality of bars is identity: compare BarPtr values, never Bar contents.
struct Bar {
    bool repeatPrevBar = false;
    std::optional<int> multiRestCount;
    std::optional<int> timeSigNumerator;
    std::optional<int> timeSigDenominator;
    QList<ChordBar> chordBars;
    QList<Note> notes;
    QString lyrics;
    BarModus modus = BarModus::inheritFromGlobal;
    BarShowNotation showNotation = BarShowNotation::inheritFromGlobal;
    BarSlashes slashes = BarSlashes::inheritFromGlobal;
    std::optional<bool> bindingOverride;
    Barline endBarline = Barline::normal;
    bool leadingRepeat = false;
    int repeatCount = 2;
    bool breakAfter = false;
    bool fineMarker = false;
    bool segnoMarker = false;
    bool codaMarker = false;
    std::optional<JumpInstruction> jumpInstruction;
    std::optional<QString> sectionLabel;
    std::optional<Offset> sectionLabelOffset;
    SectionLabelSize sectionLabelSize = SectionLabelSize::medium;
    std::optional<AutoChordNotesMode> autoChordNotesMode;
    std::optional<Offset> jumpInstructionOffset;
    std::optional<Offset> segnoOffset;
    std::optional<Offset> codaOffset;
    std::optional<Offset> fineOffset;
    bool hidden = false;

    // Named values, e.g. Bar::make({.lyrics = u"la"_s}).
    static BarPtr make();
    static BarPtr make(Bar fields);

    struct Changes {
        std::optional<AutoChordNotesMode> autoChordNotesMode;
        std::optional<bool> breakAfter;
        std::optional<QList<ChordBar>> chordBars;
        std::optional<bool> codaMarker;
        std::optional<Offset> codaOffset;
        std::optional<Barline> endBarline;
        std::optional<bool> fineMarker;
        std::optional<Offset> fineOffset;
        std::optional<bool> hidden;
        std::optional<JumpInstruction> jumpInstruction;
        std::optional<Offset> jumpInstructionOffset;
        std::optional<bool> leadingRepeat;
        std::optional<QString> lyrics;
        std::optional<BarModus> modus;
        std::optional<int> multiRestCount;
        std::optional<QList<Note>> notes;
        std::optional<int> repeatCount;
        std::optional<bool> repeatPrevBar;
        std::optional<QString> sectionLabel;
        std::optional<Offset> sectionLabelOffset;
        std::optional<SectionLabelSize> sectionLabelSize;
        std::optional<bool> segnoMarker;
        std::optional<Offset> segnoOffset;
        std::optional<BarShowNotation> showNotation;
        std::optional<BarSlashes> slashes;
        std::optional<int> timeSigDenominator;
        std::optional<int> timeSigNumerator;
        bool clearAutoChordNotesMode = false;
        bool clearCodaOffset = false;
        bool clearFineOffset = false;
        bool clearJumpInstruction = false;
        bool clearMultiRest = false;
        bool clearSectionLabel = false;
        bool clearSectionLabelOffset = false;
        bool clearSegnoOffset = false;
        bool clearTimeSig = false; // numerator and denominator together
    };
    // Always a new bar; bindingOverride is carried over.
    BarPtr copyWith(const Changes& c) const;

    // A time signature of its own: numerator and denominator both set.
    bool hasOwnTimeSig() const { return timeSigNumerator.has_value() && timeSigDenominator.has_value(); }
    // No notes, and every chord text empty after trimming.
    bool isBlank() const;
    // No notes and no chord blocks at all.
    bool isBlankForMultiRest() const;
    bool effectiveSlashes(bool globalSlashes) const;
    // Drawn as a five-line staff: its own mode, or the global one while it inherits.
    bool effectiveModeB(SongModus globalModus) const;
    // Shows its notes: its own setting, or while it inherits the global setting of the mode it is
    // drawn in.
    bool effectiveShowNotation(bool modeB, bool showInModeA, bool showInModeB) const;
};

} // namespace cv
