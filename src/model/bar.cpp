/*
 * Implements the value operations of chord blocks and notes and the copy-and-change operations of
 * immutable bars. An edit copies the whole object, then lays a Changes record over it, in which an
 * unset entry means "leave as is". For chord blocks and notes the result is another value; for
 * bars it is a newly allocated shared object, so older song versions keep theirs. The effective...
 * methods settle a bar's own setting against the global one, which the caller passes in.
 */
#include "model/bar.h"

#include "model/number_format.h"

#include <QHashFunctions>

namespace cv {

namespace {

template <typename T> void take(T& field, const std::optional<T>& value) {
    if (value) field = *value;
}

// An unset value already means "unchanged", so emptying a field needs its own flag. The flag wins
// when a value is given as well.
template <typename T> void takeOptional(std::optional<T>& field, const std::optional<T>& value, bool clear) {
    if (clear)
        field.reset();
    else if (value)
        field = value;
}

// Hashing the presence flag too keeps an absent value distinct from a present 0.
size_t hashOptional(const std::optional<int>& v, size_t seed) {
    return v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
}

} // namespace

ChordBar ChordBar::copyWith(const Changes& c) const {
    ChordBar r = *this;
    take(r.bowToNext, c.bowToNext);
    take(r.chord, c.chord);
    takeOptional(r.ctId, c.ctId, c.clearCtId);
    take(r.hideInPrintMode, c.hideInPrintMode);
    take(r.lengthBeats, c.lengthBeats);
    take(r.preExtension, c.preExtension);
    take(r.startBeat, c.startBeat);
    return r;
}

bool ChordBar::isNoChord() const {
    return chord.compare(QLatin1String("N.C."), Qt::CaseInsensitive) == 0;
}

bool ChordBar::isSlash() const {
    return chord == QLatin1String("/");
}

QString ChordBar::debugText() const {
    QString s = QStringLiteral("ChordBar(start: ") + shortestRealText(startBeat) + QStringLiteral(", len: ") +
                shortestRealText(lengthBeats) + QStringLiteral(", chord: \"") + chord + QLatin1Char('"');
    if (preExtension > 0) s += QStringLiteral(", pre: ") + shortestRealText(preExtension);
    if (hideInPrintMode) s += QStringLiteral(", hidden");
    if (bowToNext != BowToNext::none) s += QStringLiteral(", ") + enumName(bowToNext);
    if (ctId) s += QStringLiteral(", ct: ") + *ctId;
    return s + QLatin1Char(')');
}

// isRest, tupletRatio and tupletIndex have no entry in Changes and are always carried over.
Note Note::copyWith(const Changes& c) const {
    Note r = *this;
    take(r.bowToNext, c.bowToNext);
    takeOptional(r.forcedAcc, c.forcedAcc, c.clearForcedAcc);
    take(r.lengthBeats, c.lengthBeats);
    // A pitch can be replaced but not removed this way, as there is no clear flag for it.
    if (c.pitchMidi) r.pitchMidi = c.pitchMidi;
    take(r.startBeat, c.startBeat);
    return r;
}

QString Note::debugText() const {
    QString s = QStringLiteral("Note(start: ") + shortestRealText(startBeat) + QStringLiteral(", len: ") +
                shortestRealText(lengthBeats);
    if (isRest) s += QStringLiteral(", rest");
    if (pitchMidi) s += QStringLiteral(", pitch: ") + QString::number(*pitchMidi);
    if (bowToNext != BowToNext::none) s += QStringLiteral(", ") + enumName(bowToNext);
    if (tupletRatio) {
        // The index is printed only along with a ratio, as in "tup3[1]", or "tup3[null]" when it
        // is unset.
        s += QStringLiteral(", tup") + QString::number(*tupletRatio) + QLatin1Char('[') +
             (tupletIndex ? QString::number(*tupletIndex) : QStringLiteral("null")) + QLatin1Char(']');
    }
    return s + QLatin1Char(')');
}

// Hashes the same fields that the defaulted equality compares, so equal blocks hash alike. A field
// added to the struct joins the comparison automatically but must be added here by hand to
// influence the hash.
size_t qHash(const ChordBar& c, size_t seed) noexcept {
    size_t h = qHashMulti(seed, c.startBeat, c.lengthBeats, c.chord, c.preExtension, c.hideInPrintMode,
                          static_cast<int>(c.bowToNext));
    return c.ctId ? qHashMulti(h, true, *c.ctId) : qHashMulti(h, false);
}

size_t qHash(const Note& n, size_t seed) noexcept {
    size_t h = qHashMulti(seed, n.startBeat, n.lengthBeats, n.isRest);
    // Each step takes the previous hash as its seed, so equal numbers in different fields, such as
    // ratio and index, enter at different stages.
    h = hashOptional(n.pitchMidi, h);
    h = qHashMulti(h, static_cast<int>(n.bowToNext));
    h = hashOptional(n.tupletRatio, h);
    h = hashOptional(n.tupletIndex, h);
    return hashOptional(n.forcedAcc, h);
}

BarPtr Bar::make() {
    return std::make_shared<const Bar>();
}

// Takes the fields by value and moves them into the shared object, which is const from then on.
BarPtr Bar::make(Bar fields) {
    return std::make_shared<const Bar>(std::move(fields));
}

// Even empty changes yield a new object, and since bars are compared by identity, the copy counts
// as a different bar. Callers that want to keep the identity must not call this without need.
BarPtr Bar::copyWith(const Changes& c) const {
    Bar r = *this;
    takeOptional(r.autoChordNotesMode, c.autoChordNotesMode, c.clearAutoChordNotesMode);
    take(r.breakAfter, c.breakAfter);
    take(r.chordBars, c.chordBars);
    take(r.codaMarker, c.codaMarker);
    takeOptional(r.codaOffset, c.codaOffset, c.clearCodaOffset);
    take(r.endBarline, c.endBarline);
    take(r.fineMarker, c.fineMarker);
    takeOptional(r.fineOffset, c.fineOffset, c.clearFineOffset);
    take(r.hidden, c.hidden);
    takeOptional(r.jumpInstruction, c.jumpInstruction, c.clearJumpInstruction);
    // Has no clear flag, and clearing the jump instruction leaves this offset in place.
    if (c.jumpInstructionOffset) r.jumpInstructionOffset = c.jumpInstructionOffset;
    take(r.leadingRepeat, c.leadingRepeat);
    take(r.lyrics, c.lyrics);
    take(r.modus, c.modus);
    takeOptional(r.multiRestCount, c.multiRestCount, c.clearMultiRest);
    take(r.notes, c.notes);
    take(r.repeatCount, c.repeatCount);
    take(r.repeatPrevBar, c.repeatPrevBar);
    takeOptional(r.sectionLabel, c.sectionLabel, c.clearSectionLabel);
    takeOptional(r.sectionLabelOffset, c.sectionLabelOffset, c.clearSectionLabelOffset);
    take(r.sectionLabelSize, c.sectionLabelSize);
    take(r.segnoMarker, c.segnoMarker);
    takeOptional(r.segnoOffset, c.segnoOffset, c.clearSegnoOffset);
    take(r.showNotation, c.showNotation);
    take(r.slashes, c.slashes);
    // One flag clears both halves, but they are set separately; hasOwnTimeSig() holds only when
    // both are present.
    takeOptional(r.timeSigDenominator, c.timeSigDenominator, c.clearTimeSig);
    takeOptional(r.timeSigNumerator, c.timeSigNumerator, c.clearTimeSig);
    return make(std::move(r));
}

// Rests are entries in notes too, so a bar holding just a rest is not blank.
bool Bar::isBlank() const {
    if (!notes.isEmpty()) return false;
    for (const ChordBar& c : chordBars) {
        if (!c.chord.trimmed().isEmpty()) return false;
    }
    return true;
}

bool Bar::isBlankForMultiRest() const {
    // Stricter than isBlank(): a chord block with the text "  " passes there but fails here.
    return notes.isEmpty() && chordBars.isEmpty();
}

bool Bar::effectiveModeB(SongModus globalModus) const {
    // The global mode matters only while the bar inherits; any other setting of its own overrules
    // it.
    return modus == BarModus::modeB ||
           (modus == BarModus::inheritFromGlobal && globalModus == SongModus::modeB);
}

bool Bar::effectiveShowNotation(bool modeB, bool showInModeA, bool showInModeB) const {
    switch (showNotation) {
    case BarShowNotation::on:
        return true;
    case BarShowNotation::off:
        return false;
    case BarShowNotation::inheritFromGlobal:
        break;
    }
    // Reached only while inheriting. The bar's modus is not consulted here, so modeB must already
    // be the resolved mode, as effectiveModeB() gives it.
    return modeB ? showInModeB : showInModeA;
}

// An explicit on or off beats the global setting in both directions.
bool Bar::effectiveSlashes(bool globalSlashes) const {
    switch (slashes) {
    case BarSlashes::on:
        return true;
    case BarSlashes::off:
        return false;
    case BarSlashes::inheritFromGlobal:
        break;
    }
    return globalSlashes;
}

} // namespace cv
