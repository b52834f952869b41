/*
 * Converts a song to JSON text and a parsed JSON value back to a song, going object by object
 * through bars, chords, notes, volta groups and free texts. The writers leave out many members
 * that hold their default and the readers put the defaults back, so a change of default concerns
 * both sides. Reading is strict about the kind of a value, which mostly ends in a SongTypeError,
 * and lenient about its size, which is often brought into range. songFromJson calls the nested
 * readers and resolves references to bars last, because only then is the number of bars known.
 */
#include "model/song_json.h"

#include "model/number_format.h"
#include "model/song_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace cv {

namespace {

// Both coordinates are written even when they are zero, since offsetValue rejects an object that
// lacks one of them.
void writeOffset(JsonTextWriter& w, std::string_view key, const Offset& o) {
    w.key(key);
    w.beginObject();
    w.member("dx", o.dx);
    w.member("dy", o.dy);
    w.endObject();
}

// Never returns, so the code after a failed check may use the value without testing it again. The
// key \"bars[]\" gives the message \"bars[]\": expected an object, with the key in quotes.
[[noreturn]] void typeError(const char* key, const char* expected) {
    throw SongTypeError(std::string("\"") + key + "\": expected " + expected);
}

// The member, or an absent value when there is none or it is null.
JsonValue member(JsonValue obj, const char* key) {
    // Turning null into absent here means that the readers built on this function need only one
    // presence test.
    const JsonValue v = obj.member(key);
    return v.isNull() ? JsonValue() : v;
}

// Brings a number into the range of int instead of letting it wrap: 3000000000 becomes 2147483647.
// Unsigned values are tested first and compared as 64-bit unsigned, so that large ones are not
// converted to a signed type before the check.
int saturatingInt(JsonValue v) {
    if (v.isUnsigned()) {
        const auto u = v.unsignedInteger();
        return u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                   ? std::numeric_limits<int>::max()
                   : static_cast<int>(u);
    }
    if (v.isInteger()) {
        const auto i = v.integer();
        if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(i);
    }
    return truncToInt(v.real());
}

// An enumeration read by name: absent or null gives `fallback`, an unknown name too. A value
// that is not a text is a type error unless the key takes a value of any kind.
template <typename E> E enumValue(JsonValue obj, const char* key, E fallback, bool anyKind = false) {
    const JsonValue v = member(obj, key);
    if (!v.isPresent()) return fallback;
    if (!v.isString()) {
        if (anyKind) return fallback;
        typeError(key, "a text");
    }
    return enumFromName<E>(v.string()).value_or(fallback);
}

// There are three outcomes: an absent or null member gives none, a complete object gives a bounded
// offset, and an incomplete one such as {\"dx\": 3} is a type error.
std::optional<Offset> offsetValue(JsonValue obj, const char* key) {
    const JsonValue v = member(obj, key);
    if (!v.isPresent()) return std::nullopt;
    if (!v.isObject()) typeError(key, "an object");
    const auto dx = json_read::number(v, "dx");
    const auto dy = json_read::number(v, "dy");
    if (!dx || !dy) typeError(key, "an offset with \"dx\" and \"dy\"");
    return boundedOffset(Offset{*dx, *dy});
}

// An explicit null counts as missing and raises the same error as an absent member.
double requiredNumber(JsonValue obj, const char* key) {
    const auto v = json_read::number(obj, key);
    if (!v) typeError(key, "a number");
    return *v;
}

// Only presence and number kind are required; a value too large for int is saturated and not
// rejected.
int requiredInt(JsonValue obj, const char* key) {
    const auto v = json_read::integer(obj, key);
    if (!v) typeError(key, "a number");
    return *v;
}

// For list elements the label is the list's name with [], since an element has no key of its own
// to report.
void requireObject(JsonValue j, const char* what) {
    if (!j.isObject()) typeError(what, "an object");
}

// Elements of an array member, each read by `read`; absent or null gives an empty list. Elements
// past `maxCount` are not read.
template <typename T, typename Read>
QList<T> listValue(JsonValue obj, const char* key, Read read,
                   qsizetype maxCount = std::numeric_limits<qsizetype>::max()) {
    QList<T> out;
    const JsonValue v = member(obj, key);
    if (!v.isPresent()) return out;
    if (!v.isArray()) typeError(key, "an array");
    // Reserves for the elements that will be kept, so an overlong array does not claim memory for
    // entries that are then ignored.
    out.reserve(std::min(static_cast<qsizetype>(v.size()), maxCount));
    for (const JsonValue e : v) {
        // Leaving the loop here means that a malformed element beyond the limit raises no error.
        // Null elements within the limit are not skipped but handed to `read`.
        if (out.size() >= maxCount) break;
        out.push_back(read(e));
    }
    return out;
}

// Song-file values the model cannot use safely: a time signature below 1/1 and bar references
// that name no bar. (Numbers beyond their range are brought into it as they are read.) Such values are never
// written by the program; a damaged or hand-edited file is read with them dropped rather than corrupting
// geometry and playback.
void dropDanglingReferences(SongFields& f) {
    // The bars must already be in `f`, as their count decides what is valid. Bar references are
    // zero-based: with 8 bars, 0 to 7 are accepted.
    const int barCount = static_cast<int>(f.bars.size());
    const auto inside = [barCount](int i) { return i >= 0 && i < barCount; };
    QList<FreeTextPtr> texts;
    for (const FreeTextPtr& t : f.freeTexts) {
        if (t->linkedBarIdx && !inside(*t->linkedBarIdx)) {
            // The text itself is kept with its own position; only the link to the bar goes. The
            // change is made on a copy, from which a new object is built.
            FreeTextAnnotation unlinked = *t;
            unlinked.linkedBarIdx.reset();
            texts.push_back(FreeTextAnnotation::make(std::move(unlinked)));
        } else {
            texts.push_back(t);
        }
    }
    f.freeTexts = std::move(texts);

    QList<VoltaPairPtr> groups;
    for (const VoltaPairPtr& g : f.voltaPairs) {
        QList<VoltaEndingPtr> endings;
        bool changed = false;
        for (const VoltaEndingPtr& e : g->endings) {
            // The first segment is essential, so the whole ending goes if either of its bars is
            // outside. With 8 bars, an ending from 6 to 8 is dropped although bar 6 exists.
            if (!inside(e->firstBar) || !inside(e->lastBar)) {
                changed = true;
            } else if ((e->firstBar2 && !inside(*e->firstBar2)) || (e->lastBar2 && !inside(*e->lastBar2))) {
                // Both limits of the second segment are cleared together so that no half-open
                // range remains. With 8 bars, an ending 2 to 3 with a second segment 6 to 9
                // becomes just 2 to 3.
                VoltaEnding trimmed = *e;
                trimmed.firstBar2.reset();
                trimmed.lastBar2.reset();
                endings.push_back(VoltaEnding::make(std::move(trimmed)));
                changed = true;
            } else {
                endings.push_back(e);
            }
        }
        // A group left without endings disappears, and so does one that was read with an empty
        // list.
        if (endings.isEmpty()) continue;
        // An untouched group keeps its existing object; a new one is built only if an ending was
        // dropped or trimmed.
        groups.push_back(changed ? VoltaPair::make(std::move(endings)) : g);
    }
    f.voltaPairs = std::move(groups);
}

} // namespace

namespace json_read {

std::optional<double> number(JsonValue obj, const char* key) {
    const JsonValue v = member(obj, key);
    if (!v.isPresent()) return std::nullopt;
    if (!v.isNumber()) typeError(key, "a number");
    const double d = v.real();
    // Infinity and NaN are refused here because they would spread through every beat or offset
    // calculated from them.
    if (!std::isfinite(d)) typeError(key, "a finite number");
    return d;
}

// Accepts any JSON number, also one with a fraction, and leaves the conversion to saturatingInt.
// Overflow is therefore no error, while a text such as \"4\" is one.
std::optional<int> integer(JsonValue obj, const char* key) {
    const JsonValue v = member(obj, key);
    if (!v.isPresent()) return std::nullopt;
    if (!v.isNumber()) typeError(key, "a number");
    return saturatingInt(v);
}

// Keeps absent apart from false. Most callers merge the two with value_or(false), but
// bindingOverride needs the difference.
std::optional<bool> boolean(JsonValue obj, const char* key) {
    const JsonValue v = member(obj, key);
    if (!v.isPresent()) return std::nullopt;
    if (!v.isBoolean()) typeError(key, "a bool");
    return v.boolean();
}

std::optional<QString> text(JsonValue obj, const char* key, qsizetype maxLength) {
    const JsonValue v = member(obj, key);
    if (!v.isPresent()) return std::nullopt;
    if (!v.isString()) typeError(key, "a text");
    const std::string_view utf8 = v.string();
    // Each code unit needs at least one byte: a longer text is cut before it is decoded whole.
    const auto bytes = std::min(static_cast<qsizetype>(utf8.size()), 4 * maxLength);
    // For a maxLength of 100, up to 400 bytes are decoded. A UTF-16 code unit takes at most three
    // bytes of UTF-8, so these still fill the first 100 units, and a character split by the byte
    // cut lies beyond them.
    return boundedText(QString::fromUtf8(utf8.data(), bytes), maxLength);
}

} // namespace json_read

using namespace json_read;

void writeJson(JsonTextWriter& w, const ChordBar& c) {
    w.beginObject();
    // Both beats are written whatever their value, because chordBarFromJson throws when one is
    // missing.
    w.member("startBeat", c.startBeat);
    w.member("lengthBeats", c.lengthBeats);
    w.member("chord", c.chord);
    // Left out at zero, which is the value that the reader substitutes for a missing member.
    if (c.preExtension != 0) w.member("preExtension", c.preExtension);
    if (c.hideInPrintMode) w.member("hideInPrintMode", true);
    if (c.bowToNext != BowToNext::none) w.member("bowToNext", enumName(c.bowToNext));
    if (c.ctId) w.member("ctId", *c.ctId);
    w.endObject();
}

void writeJson(JsonTextWriter& w, const Note& n) {
    w.beginObject();
    w.member("startBeat", n.startBeat);
    w.member("lengthBeats", n.lengthBeats);
    if (n.isRest) w.member("isRest", true);
    if (n.pitchMidi) w.member("pitchMidi", *n.pitchMidi);
    if (n.bowToNext != BowToNext::none) w.member("bowToNext", enumName(n.bowToNext));
    // A tie is written twice, as bowToNext and as this flag. noteFromJson looks at the flag only
    // if bowToNext is missing.
    if (n.bowToNext == BowToNext::tie) w.member("tiedToNext", true);
    if (n.tupletRatio) w.member("tupletRatio", *n.tupletRatio);
    if (n.tupletIndex) w.member("tupletIndex", *n.tupletIndex);
    if (n.forcedAcc) w.member("forcedAcc", *n.forcedAcc);
    w.endObject();
}

void writeJson(JsonTextWriter& w, const Bar& b) {
    w.beginObject();
    // Empty lists are left out altogether; listValue turns a missing member back into an empty
    // list.
    if (!b.chordBars.isEmpty()) {
        w.key("chordBars");
        w.beginArray();
        for (const ChordBar& c : b.chordBars)
            writeJson(w, c);
        w.endArray();
    }
    if (!b.notes.isEmpty()) {
        w.key("notes");
        w.beginArray();
        for (const Note& n : b.notes)
            writeJson(w, n);
        w.endArray();
    }
    if (!b.lyrics.isEmpty()) w.member("lyrics", b.lyrics);
    if (b.modus != BarModus::inheritFromGlobal) w.member("modus", enumName(b.modus));
    if (b.slashes != BarSlashes::inheritFromGlobal) w.member("slashes", enumName(b.slashes));
    if (b.showNotation != BarShowNotation::inheritFromGlobal)
        w.member("showNotation", enumName(b.showNotation));
    // Written for false as well, since an override to false is not the same as having no override.
    if (b.bindingOverride) w.member("bindingOverride", *b.bindingOverride);
    if (b.endBarline != Barline::normal) w.member("endBarline", enumName(b.endBarline));
    // The count is written only beside a barline that closes a repeat, and only if it differs from
    // 2. A count of 3 on a bar with a normal end barline does not reach the file.
    if (b.repeatCount != 2 && (b.endBarline == Barline::repeatEnd || b.endBarline == Barline::repeatBoth)) {
        w.member("repeatCount", b.repeatCount);
    }
    if (b.leadingRepeat) w.member("leadingRepeat", true);
    if (b.breakAfter) w.member("breakAfter", true);
    if (b.fineMarker) w.member("fineMarker", true);
    if (b.segnoMarker) w.member("segnoMarker", true);
    if (b.codaMarker) w.member("codaMarker", true);
    if (b.jumpInstruction) w.member("jumpInstruction", enumName(*b.jumpInstruction));
    if (b.sectionLabel) w.member("sectionLabel", *b.sectionLabel);
    if (b.sectionLabelOffset) writeOffset(w, "sectionLabelOffset", *b.sectionLabelOffset);
    if (b.sectionLabelSize != SectionLabelSize::medium)
        w.member("sectionLabelSize", enumName(b.sectionLabelSize));
    if (b.autoChordNotesMode) w.member("autoChordNotesMode", enumName(*b.autoChordNotesMode));
    if (b.jumpInstructionOffset) writeOffset(w, "jumpInstructionOffset", *b.jumpInstructionOffset);
    if (b.segnoOffset) writeOffset(w, "segnoOffset", *b.segnoOffset);
    if (b.codaOffset) writeOffset(w, "codaOffset", *b.codaOffset);
    if (b.fineOffset) writeOffset(w, "fineOffset", *b.fineOffset);
    if (b.hidden) w.member("hidden", true);
    // The two halves are written together or not at all, matching barFromJson, which ignores half
    // a signature.
    if (b.hasOwnTimeSig()) {
        w.member("timeSigNum", *b.timeSigNumerator);
        w.member("timeSigDen", *b.timeSigDenominator);
    }
    // A count of 1 or less is not written, so the bar has no count at all after it is read again.
    if (b.multiRestCount && *b.multiRestCount > 1) w.member("multiRestCount", *b.multiRestCount);
    if (b.repeatPrevBar) w.member("repeatPrevBar", true);
    w.endObject();
}

void writeJson(JsonTextWriter& w, const VoltaEnding& e) {
    w.beginObject();
    // These are zero-based bar indices, not printed bar numbers; on reading they are checked
    // against the size of the bar list.
    w.member("firstBar", e.firstBar);
    w.member("lastBar", e.lastBar);
    if (e.firstBar2) w.member("firstBar2", *e.firstBar2);
    if (e.lastBar2) w.member("lastBar2", *e.lastBar2);
    if (!e.passes.isEmpty()) {
        w.key("passes");
        w.beginArray();
        for (int p : e.passes)
            w.value(p);
        w.endArray();
    }
    w.endObject();
}

void writeJson(JsonTextWriter& w, const VoltaPair& g) {
    w.beginObject();
    // Groups are written in the list layout only. One that was read from the older four-number
    // layout therefore changes its layout when it is saved.
    w.key("endings");
    w.beginArray();
    for (const VoltaEndingPtr& e : g.endings)
        writeJson(w, *e);
    w.endArray();
    w.endObject();
}

void writeJson(JsonTextWriter& w, const FreeTextAnnotation& t) {
    w.beginObject();
    // id and position are mandatory for freeTextFromJson, so they have no condition here, unlike
    // the members after the text.
    w.member("id", t.id);
    writeOffset(w, "position", t.position);
    w.member("text", t.text);
    if (t.size != FreeTextSize::medium) w.member("size", enumName(t.size));
    if (t.linkedBarIdx) w.member("linkedBarIdx", *t.linkedBarIdx);
    if (t.linkedBeatPos) w.member("linkedBeatPos", *t.linkedBeatPos);
    if (t.linkedOffset) writeOffset(w, "linkedOffset", *t.linkedOffset);
    if (t.isChordTextblock) w.member("isChordTextblock", true);
    w.endObject();
}

void writeJson(JsonTextWriter& w, const Song& s) {
    w.beginObject();
    // Members without a condition are written even at their default, so title, tempo, time
    // signature, key, clef and layout can be found in each song object.
    w.member("title", s.title);
    w.member("tempoBpm", s.tempoBpm);
    if (!s.playStyle.isEmpty()) w.member("playStyle", s.playStyle);
    if (s.feel != SongFeel::none) w.member("feel", enumName(s.feel));
    w.member("timeSigNumerator", s.timeSigNumerator);
    w.member("timeSigDenominator", s.timeSigDenominator);
    w.member("keySigSharps", s.keySigSharps);
    w.member("keySigFlats", s.keySigFlats);
    w.member("keyName", s.keyName);
    w.member("clef", enumName(s.clef));
    w.member("barsPerLine", s.barsPerLine);
    w.member("modus", enumName(s.modus));
    w.member("style", enumName(s.style));
    w.key("bars");
    w.beginArray();
    for (const BarPtr& b : s.bars)
        writeJson(w, *b);
    w.endArray();
    // Written only if set: without it computeLineStarts applies barsPerLine to the first line too.
    if (s.firstLineBarsPerLine) w.member("firstLineBarsPerLine", *s.firstLineBarsPerLine);
    if (!s.composer.isEmpty()) w.member("composer", s.composer);
    if (!s.voltaPairs.isEmpty()) {
        w.key("voltaPairs");
        w.beginArray();
        for (const VoltaPairPtr& g : s.voltaPairs)
            writeJson(w, *g);
        w.endArray();
    }
    if (!s.freeTexts.isEmpty()) {
        w.key("freeTexts");
        w.beginArray();
        for (const FreeTextPtr& t : s.freeTexts)
            writeJson(w, *t);
        w.endArray();
    }
    if (s.autoChordNotesMode != AutoChordNotesMode::none)
        w.member("autoChordNotesMode", enumName(s.autoChordNotesMode));
    if (!s.lineAutoChordNotes.isEmpty()) {
        // Object keys are the line numbers; QMap keeps them in ascending order.
        w.key("lineAutoChordNotes");
        w.beginObject();
        for (auto it = s.lineAutoChordNotes.cbegin(); it != s.lineAutoChordNotes.cend(); ++it)
            w.member(std::to_string(it.key()), enumName(it.value()));
        w.endObject();
    }
    if (s.transpose != 0) w.member("transpose", s.transpose);
    if (s.manualLineBreaks) w.member("manualLineBreaks", true);
    w.endObject();
}

ChordBar chordBarFromJson(JsonValue j) {
    requireObject(j, "chordBars[]");
    ChordBar c;
    c.startBeat = requiredNumber(j, "startBeat");
    c.lengthBeats = requiredNumber(j, "lengthBeats");
    // A chord block without a name is accepted with an empty text, whereas a missing beat above
    // ends the reading.
    c.chord = text(j, "chord").value_or(QString());
    c.preExtension = number(j, "preExtension").value_or(0.0);
    c.hideInPrintMode = boolean(j, "hideInPrintMode").value_or(false);
    // With anyKind set, a value such as true gives none instead of a type error.
    c.bowToNext = enumValue(j, "bowToNext", BowToNext::none, /*anyKind=*/true);
    c.ctId = text(j, "ctId");
    return c;
}

Note noteFromJson(JsonValue j) {
    requireObject(j, "notes[]");
    Note n;
    n.startBeat = requiredNumber(j, "startBeat");
    n.lengthBeats = requiredNumber(j, "lengthBeats");
    n.isRest = boolean(j, "isRest").value_or(false);
    if (const auto pitch = integer(j, "pitchMidi")) n.pitchMidi = midiPitchInRange(*pitch);
    // The presence of bowToNext decides, not its value: an unknown name gives none, and tiedToNext
    // is not consulted then.
    if (j.member("bowToNext").isPresent()) {
        n.bowToNext = enumValue(j, "bowToNext", BowToNext::none, /*anyKind=*/true);
    } else {
        n.bowToNext = j.member("tiedToNext").boolean() ? BowToNext::tie : BowToNext::none;
    }
    n.tupletRatio = integer(j, "tupletRatio");
    n.tupletIndex = integer(j, "tupletIndex");
    n.forcedAcc = boundedForcedAccidental(integer(j, "forcedAcc"));
    return n;
}

BarPtr barFromJson(JsonValue j) {
    requireObject(j, "bars[]");
    Bar b;
    // Entries beyond kMaxEntriesPerBar are ignored without an error, and the same limit applies
    // separately to the notes.
    b.chordBars = listValue<ChordBar>(j, "chordBars", chordBarFromJson, kMaxEntriesPerBar);
    b.notes = listValue<Note>(j, "notes", noteFromJson, kMaxEntriesPerBar);
    b.lyrics = text(j, "lyrics").value_or(QString());
    b.modus = enumValue(j, "modus", BarModus::inheritFromGlobal);
    b.slashes = enumValue(j, "slashes", BarSlashes::inheritFromGlobal);
    b.showNotation = enumValue(j, "showNotation", BarShowNotation::inheritFromGlobal);
    b.bindingOverride = boolean(j, "bindingOverride");
    b.endBarline = enumValue(j, "endBarline", Barline::normal);
    if (const JsonValue rc = member(j, "repeatCount"); rc.isPresent()) {
        // Stricter than the other whole-number members: 2.5 is an error here, while
        // json_read::integer would accept it as a number.
        if (!rc.isInteger()) typeError("repeatCount", "an integer");
        b.repeatCount = boundedRepeatCount(saturatingInt(rc));
    }
    b.leadingRepeat = boolean(j, "leadingRepeat").value_or(false);
    b.breakAfter = boolean(j, "breakAfter").value_or(false);
    b.fineMarker = boolean(j, "fineMarker").value_or(false);
    b.segnoMarker = boolean(j, "segnoMarker").value_or(false);
    b.codaMarker = boolean(j, "codaMarker").value_or(false);
    if (member(j, "jumpInstruction").isPresent()) {
        // text() raises the error for a value that is not a text. Its result can be dereferenced
        // because the presence test above treats null the same way. An unknown name leaves the bar
        // without a jump.
        b.jumpInstruction = enumFromName<JumpInstruction>(*text(j, "jumpInstruction"));
    }
    b.sectionLabel = text(j, "sectionLabel");
    b.sectionLabelOffset = offsetValue(j, "sectionLabelOffset");
    b.sectionLabelSize = enumValue(j, "sectionLabelSize", SectionLabelSize::medium);
    // Presence is tested first because an explicit none differs from no mode. A mode of none on
    // the bar overrides its line and the song in effectiveAutoChordNotesMode, while an unset one
    // lets them decide. An unknown name counts as an explicit none.
    if (member(j, "autoChordNotesMode").isPresent()) {
        b.autoChordNotesMode = enumValue(j, "autoChordNotesMode", AutoChordNotesMode::none);
    }
    b.jumpInstructionOffset = offsetValue(j, "jumpInstructionOffset");
    b.segnoOffset = offsetValue(j, "segnoOffset");
    b.codaOffset = offsetValue(j, "codaOffset");
    b.fineOffset = offsetValue(j, "fineOffset");
    b.hidden = boolean(j, "hidden").value_or(false);
    const auto num = integer(j, "timeSigNum");
    const auto den = integer(j, "timeSigDen");
    // Only a whole, usable time signature is taken (a denominator below 1 would divide by zero).
    if (num && den && *num >= 1 && *den >= 1) {
        // Half a signature, or one such as 3/0, leaves both fields unset, so the bar follows the
        // signature in force before it.
        b.timeSigNumerator = boundedTimeSigNumerator(*num);
        b.timeSigDenominator = boundedTimeSigDenominator(*den);
    }
    b.multiRestCount = integer(j, "multiRestCount");
    b.repeatPrevBar = boolean(j, "repeatPrevBar").value_or(false);
    return Bar::make(std::move(b));
}

VoltaEndingPtr voltaEndingFromJson(JsonValue j) {
    requireObject(j, "endings[]");
    VoltaEnding e;
    e.firstBar = requiredInt(j, "firstBar");
    e.lastBar = requiredInt(j, "lastBar");
    // The second segment is optional, and its two limits are read independently; whether they name
    // existing bars is checked once the whole song is read.
    e.firstBar2 = integer(j, "firstBar2");
    e.lastBar2 = integer(j, "lastBar2");
    if (const JsonValue p = member(j, "passes"); p.isPresent()) {
        if (!p.isArray()) typeError("passes", "an array");
        for (const JsonValue v : p) {
            // A pass of the wrong kind, null included, ends the reading, but a number outside the
            // range is only skipped: from 0, 1 the list keeps 1. Order and duplicates stay as they
            // are in the file.
            if (!v.isNumber()) typeError("passes[]", "a number");
            // Passes are counted from 1 and no repeat plays more often than the stepper offers.
            const int pass = saturatingInt(v);
            if (pass >= 1 && pass <= kMaxRepeatCount && e.passes.size() < kMaxRepeatCount)
                e.passes.push_back(pass);
        }
    }
    return VoltaEnding::make(std::move(e));
}

VoltaPairPtr voltaPairFromJson(JsonValue j) {
    requireObject(j, "voltaPairs[]");
    // The kind of `endings` selects the layout. If it is anything but an array, the older members
    // are expected, and a missing one raises a type error. An empty array is accepted here, and
    // the group is removed later.
    if (const JsonValue endings = j.member("endings"); endings.isArray()) {
        QList<VoltaEndingPtr> list;
        for (const JsonValue e : endings)
            list.push_back(voltaEndingFromJson(e));
        return VoltaPair::make(std::move(list));
    }
    // The older layout: four required bar numbers and optional second segments.
    return VoltaPair::make(requiredInt(j, "volta1FirstBar"), requiredInt(j, "volta1LastBar"),
                           requiredInt(j, "volta2FirstBar"), requiredInt(j, "volta2LastBar"),
                           {.volta1FirstBar2 = integer(j, "volta1FirstBar2"),
                            .volta1LastBar2 = integer(j, "volta1LastBar2"),
                            .volta2FirstBar2 = integer(j, "volta2FirstBar2"),
                            .volta2LastBar2 = integer(j, "volta2LastBar2")});
}

FreeTextPtr freeTextFromJson(JsonValue j) {
    requireObject(j, "freeTexts[]");
    FreeTextAnnotation t;
    const auto id = text(j, "id");
    // An id that is present but empty passes; only an absent or null one is refused.
    if (!id) typeError("id", "a text");
    t.id = *id;
    const auto position = offsetValue(j, "position");
    // offsetValue reports none for a missing member without an error, so the requirement has to be
    // enforced here.
    if (!position) typeError("position", "an offset");
    t.position = *position;
    t.text = text(j, "text", kMaxFreeTextLength).value_or(QString());
    t.size = enumValue(j, "size", FreeTextSize::medium);
    // Taken as it stands, since the number of bars is not known at this point.
    // dropDanglingReferences removes the link later if it names no bar.
    t.linkedBarIdx = integer(j, "linkedBarIdx");
    // A beat within a bar: no bar is longer than 32 whole notes.
    if (const auto beat = number(j, "linkedBeatPos"))
        t.linkedBeatPos = std::clamp(*beat, 0.0, 4.0 * kMaxTimeSigNumerator);
    t.linkedOffset = offsetValue(j, "linkedOffset");
    t.isChordTextblock = boolean(j, "isChordTextblock").value_or(false);
    return FreeTextAnnotation::make(std::move(t));
}

// An empty object is enough to get a song: 4/4, key name C-Dur, four bars per line and no bars.
// Errors from nested readers are not caught, so one wrong kind deep inside a bar stops the whole
// song from being read.
SongPtr songFromJson(JsonValue j) {
    requireObject(j, "song");
    SongFields f;
    f.title = text(j, "title").value_or(QString());
    f.tempoBpm = boundedTempoBpm(integer(j, "tempoBpm").value_or(kDefaultTempoBpm));
    f.playStyle = text(j, "playStyle").value_or(QString());
    f.feel = enumValue(j, "feel", SongFeel::none, /*anyKind=*/true);
    f.timeSigNumerator = integer(j, "timeSigNumerator").value_or(4);
    f.timeSigDenominator = integer(j, "timeSigDenominator").value_or(4);
    // A song time signature below 1/1 cannot be laid out or played: keep the default.
    if (f.timeSigNumerator < 1 || f.timeSigDenominator < 1) {
        // One unusable half resets both: 0/8 becomes 4/4 and not 4/8.
        f.timeSigNumerator = 4;
        f.timeSigDenominator = 4;
    }
    // Bounding comes after the test for values below 1, which has to see the numbers as they were
    // read.
    f.timeSigNumerator = boundedTimeSigNumerator(f.timeSigNumerator);
    f.timeSigDenominator = boundedTimeSigDenominator(f.timeSigDenominator);
    f.keySigSharps = boundedKeyAccidentals(integer(j, "keySigSharps").value_or(0));
    f.keySigFlats = boundedKeyAccidentals(integer(j, "keySigFlats").value_or(0));
    f.keyName = text(j, "keyName").value_or(QStringLiteral("C-Dur"));
    f.clef = enumValue(j, "clef", Clef::violin);
    f.barsPerLine = boundedBarsPerLine(integer(j, "barsPerLine").value_or(4));
    f.modus = enumValue(j, "modus", SongModus::modeA);
    f.style = enumValue(j, "style", ChordStyle::balken);
    f.bars = listValue<BarPtr>(j, "bars", barFromJson);
    // Set only when the file has the member, because an unset value makes the first line follow
    // barsPerLine.
    if (const auto first = integer(j, "firstLineBarsPerLine"))
        f.firstLineBarsPerLine = boundedBarsPerLine(*first);
    f.composer = text(j, "composer").value_or(QString());
    f.voltaPairs = listValue<VoltaPairPtr>(j, "voltaPairs", voltaPairFromJson);
    f.freeTexts = listValue<FreeTextPtr>(j, "freeTexts", freeTextFromJson);
    f.autoChordNotesMode = enumValue(j, "autoChordNotesMode", AutoChordNotesMode::none);
    // A value that is not an object is passed over without an error, unlike the arrays read
    // through listValue.
    if (const JsonValue lines = j.member("lineAutoChordNotes"); lines.isObject()) {
        // Taken in the order of their names, the last of equal names counting: where two names
        // give the same line ("2", "02"), the one sorting last wins.
        std::map<std::string_view, JsonValue> byName;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            byName[it.name()] = *it;
        for (const auto& [key, value] : byName) {
            bool ok = false;
            const int line = QString::fromUtf8(key.data(), qsizetype(key.size())).toInt(&ok, 10);
            // The whole name has to be a decimal number; an entry named \"2a\" is skipped and the
            // others are still read.
            if (!ok) continue;
            AutoChordNotesMode mode = AutoChordNotesMode::none;
            if (value.isString())
                mode = enumFromName<AutoChordNotesMode>(value.string()).value_or(AutoChordNotesMode::none);
            // insert replaces an earlier value for the line: \"02\" sorts before \"2\", so \"2\"
            // wins. An unknown or non-text value is stored as none, which still overrides the
            // song's mode for that line.
            f.lineAutoChordNotes.insert(line, mode);
        }
    }
    f.transpose = integer(j, "transpose").value_or(0);
    f.manualLineBreaks = boolean(j, "manualLineBreaks").value_or(false);
    // Has to run after bars, volta groups and free texts are all read, and before Song::make takes
    // the fields over.
    dropDanglingReferences(f);
    boundBarContents(f);
    return Song::make(std::move(f));
}

} // namespace cv
