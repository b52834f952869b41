/*
 * Gives the settings their shared defaults, copying with changes, comparison by field and hash.
 * One visitor pairs each field's enum name with its member pointer, and both the hash and the
 * field comparison walk that list, so a line added there serves both. copyWith spells out its
 * fields separately and has to be extended as well. None of these functions alters the settings it
 * is given; copyWith answers a changed copy.
 */
#include "settings/app_settings.h"

#include <QHashFunctions>
#include <bit>
#include <cstdint>
#include <type_traits>

namespace cv {

namespace {

// Every field with its name in AppSettingsField, in declaration order: the one list that the
// comparison by field and the hash walk.
template <typename Visit> constexpr void visitFields(Visit&& v) {
    using S = AppSettings;
    using F = AppSettingsField;
    // The order of these lines affects the hash, because each step builds on the result of the one
    // before; the comparison by field does not depend on it.
    v(F::noteStyle, &S::noteStyle);
    v(F::chordVoicing, &S::chordVoicing);
    v(F::showNotationInModeA, &S::showNotationInModeA);
    v(F::showNotationInModeB, &S::showNotationInModeB);
    v(F::defaultTempoBpm, &S::defaultTempoBpm);
    v(F::instrumentPatch, &S::instrumentPatch);
    v(F::metronomeOn, &S::metronomeOn);
    v(F::autoChordOn, &S::autoChordOn);
    v(F::countInBars, &S::countInBars);
    v(F::globalModus, &S::globalModus);
    v(F::showShortcutHints, &S::showShortcutHints);
    v(F::languagePrompted, &S::languagePrompted);
    v(F::tutorialAtStart, &S::tutorialAtStart);
    v(F::askTitleOnNewSong, &S::askTitleOnNewSong);
    v(F::activeNoteValue, &S::activeNoteValue);
    v(F::activeTupletRatio, &S::activeTupletRatio);
    v(F::subdivisionsPerBeat, &S::subdivisionsPerBeat);
    v(F::zoomLevel, &S::zoomLevel);
    v(F::zoomFitMode, &S::zoomFitMode);
    v(F::language, &S::language);
    v(F::keyboardLayout, &S::keyboardLayout);
    v(F::showTitleAndComposerInPrint, &S::showTitleAndComposerInPrint);
    v(F::showManualNotesHint, &S::showManualNotesHint);
    v(F::showRepeatedHeaders, &S::showRepeatedHeaders);
    v(F::slashesActive, &S::slashesActive);
    v(F::printRowDensity, &S::printRowDensity);
    v(F::accidentalDisplayMode, &S::accidentalDisplayMode);
    v(F::halfDiminishedStyle, &S::halfDiminishedStyle);
    v(F::useInternationalNoteNames, &S::useInternationalNoteNames);
    v(F::schemeName, &S::schemeName);
    v(F::chordColorPreset, &S::chordColorPreset);
    v(F::chordColorWithGradient, &S::chordColorWithGradient);
    v(F::harmonySevenths, &S::harmonySevenths);
    v(F::invertZoomDirection, &S::invertZoomDirection);
    v(F::settingsDialogPosX, &S::settingsDialogPosX);
    v(F::settingsDialogPosY, &S::settingsDialogPosY);
    v(F::projectFolderPath, &S::projectFolderPath);
    v(F::startPresetPath, &S::startPresetPath);
    v(F::startPresetBookmark, &S::startPresetBookmark);
    v(F::presetsFolderPath, &S::presetsFolderPath);
    v(F::presetsFolderBookmark, &S::presetsFolderBookmark);
    v(F::startupMode, &S::startupMode);
    v(F::startViewRaw, &S::startViewRaw);
    v(F::noteInputScheme, &S::noteInputScheme);
    v(F::syncopationSingleGlyph, &S::syncopationSingleGlyph);
    v(F::lyricsFontSize, &S::lyricsFontSize);
    v(F::lyricsFont, &S::lyricsFont);
    v(F::showLyricsRaw, &S::showLyricsRaw);
    v(F::titleFontSize, &S::titleFontSize);
    v(F::reverbOn, &S::reverbOn);
    v(F::reverbRoomSize, &S::reverbRoomSize);
    v(F::reverbDamp, &S::reverbDamp);
    v(F::reverbMix, &S::reverbMix);
    v(F::audioBufferFrames, &S::audioBufferFrames);
    v(F::zwischenspeicherMinuten, &S::zwischenspeicherMinuten);
}

// Runs the visitor at compile time with a callback that only counts. The member pointers differ in
// type from field to field, so callbacks take them as auto.
constexpr int fieldCount() {
    int n = 0;
    visitFields([&](AppSettingsField, auto) { ++n; });
    return n;
}
// Compares the two counts: a name added to the enum ahead of count, without a line in the list,
// stops the build here.
static_assert(fieldCount() == int(AppSettingsField::count), "every field is in the list once");

} // namespace

const AppSettings& AppSettings::defaults() {
    // Built once, on the first call, even when several threads arrive together; later calls answer
    // the same object.
    static const AppSettings value;
    return value;
}

namespace {

// An absent value means "leave the field as it is", not "put it back to its default".
template <typename T> void take(T& field, const std::optional<T>& given) {
    if (given) field = *given;
}

// A path and its bookmark move together: a new path without a bookmark drops the old bookmark.
void takePair(std::optional<QString>& path, std::optional<QString>& bookmark,
              const std::optional<QString>& newPath, const std::optional<QString>& newBookmark, bool clear) {
    // Clearing wins over a new path or bookmark given in the same call.
    if (clear) {
        path.reset();
        bookmark.reset();
        return;
    }
    if (newPath) {
        path = newPath;
        // Copied even when it is none: with "/a" and its bookmark stored, a change to "/b" alone
        // leaves "/b" without a bookmark, so the one for "/a" is not used for it.
        bookmark = newBookmark;
    } else if (newBookmark) {
        // A bookmark given alone replaces the stored one and keeps the path.
        bookmark = newBookmark;
    }
}

} // namespace

AppSettings AppSettings::copyWith(const Changes& c) const {
    // Starts from a full copy, so whatever the changes leave out keeps its present value.
    AppSettings s = *this;
    take(s.noteStyle, c.noteStyle);
    take(s.chordVoicing, c.chordVoicing);
    take(s.showNotationInModeA, c.showNotationInModeA);
    take(s.showNotationInModeB, c.showNotationInModeB);
    take(s.defaultTempoBpm, c.defaultTempoBpm);
    take(s.instrumentPatch, c.instrumentPatch);
    take(s.metronomeOn, c.metronomeOn);
    take(s.autoChordOn, c.autoChordOn);
    take(s.countInBars, c.countInBars);
    take(s.globalModus, c.globalModus);
    take(s.showShortcutHints, c.showShortcutHints);
    take(s.languagePrompted, c.languagePrompted);
    take(s.tutorialAtStart, c.tutorialAtStart);
    take(s.askTitleOnNewSong, c.askTitleOnNewSong);
    take(s.activeNoteValue, c.activeNoteValue);
    take(s.activeTupletRatio, c.activeTupletRatio);
    take(s.subdivisionsPerBeat, c.subdivisionsPerBeat);
    take(s.zoomLevel, c.zoomLevel);
    take(s.zoomFitMode, c.zoomFitMode);
    take(s.language, c.language);
    take(s.keyboardLayout, c.keyboardLayout);
    take(s.showTitleAndComposerInPrint, c.showTitleAndComposerInPrint);
    take(s.showManualNotesHint, c.showManualNotesHint);
    take(s.showRepeatedHeaders, c.showRepeatedHeaders);
    take(s.slashesActive, c.slashesActive);
    take(s.printRowDensity, c.printRowDensity);
    take(s.accidentalDisplayMode, c.accidentalDisplayMode);
    take(s.halfDiminishedStyle, c.halfDiminishedStyle);
    take(s.useInternationalNoteNames, c.useInternationalNoteNames);
    take(s.schemeName, c.schemeName);
    take(s.chordColorPreset, c.chordColorPreset);
    take(s.chordColorWithGradient, c.chordColorWithGradient);
    take(s.harmonySevenths, c.harmonySevenths);
    take(s.invertZoomDirection, c.invertZoomDirection);
    // These fields are optional in the settings too, so take() could not deduce one T for both
    // arguments. An absent change leaves the field alone, which means this route can set a
    // position but not return it to none.
    if (c.settingsDialogPosX) s.settingsDialogPosX = c.settingsDialogPosX;
    if (c.settingsDialogPosY) s.settingsDialogPosY = c.settingsDialogPosY;
    // An absent path already means "no change", so going back to no folder needs a flag of its
    // own. The flag wins over a path given with it.
    if (c.clearProjectFolder) {
        s.projectFolderPath.reset();
    } else if (c.projectFolderPath) {
        s.projectFolderPath = c.projectFolderPath;
    }
    takePair(s.startPresetPath, s.startPresetBookmark, c.startPresetPath, c.startPresetBookmark,
             c.clearStartPreset);
    takePair(s.presetsFolderPath, s.presetsFolderBookmark, c.presetsFolderPath, c.presetsFolderBookmark,
             c.clearPresetsFolder);
    take(s.startupMode, c.startupMode);
    // Optional in the settings as well, hence assigned directly as the dialog position is.
    if (c.startViewRaw) s.startViewRaw = c.startViewRaw;
    take(s.noteInputScheme, c.noteInputScheme);
    take(s.syncopationSingleGlyph, c.syncopationSingleGlyph);
    take(s.lyricsFontSize, c.lyricsFontSize);
    take(s.lyricsFont, c.lyricsFont);
    if (c.showLyricsRaw) s.showLyricsRaw = c.showLyricsRaw;
    take(s.titleFontSize, c.titleFontSize);
    take(s.reverbOn, c.reverbOn);
    take(s.reverbRoomSize, c.reverbRoomSize);
    take(s.reverbDamp, c.reverbDamp);
    take(s.reverbMix, c.reverbMix);
    take(s.audioBufferFrames, c.audioBufferFrames);
    take(s.zwischenspeicherMinuten, c.zwischenspeicherMinuten);
    return s;
}

namespace {

// Hashes agree with operator==: 0.0 and -0.0 are equal, so both hash alike.
size_t hashOne(double d) {
    // The test holds for both zeros, whose bit patterns differ in the sign bit; other values hash
    // by their bits.
    return d == 0.0 ? 0 : static_cast<size_t>(std::bit_cast<std::uint64_t>(d));
}
size_t hashOne(bool b) {
    return b ? 1 : 0;
}
size_t hashOne(int i) {
    // Goes through unsigned so that a negative number is not sign-extended where size_t is wider:
    // -1 becomes 4294967295.
    return static_cast<size_t>(static_cast<unsigned>(i));
}
size_t hashOne(const QString& t) {
    // Uses the default seed, since the caller's seed enters through Combiner.
    return qHash(t);
}
// Limited to enums, so that strings and optionals do not match this template; an enum hashes by
// its underlying number.
template <typename E>
requires std::is_enum_v<E> size_t hashOne(E e) {
    return static_cast<size_t>(static_cast<std::underlying_type_t<E>>(e));
}
template <typename T> size_t hashOne(const std::optional<T>& o) {
    // The added 1 keeps a held zero apart from none: none gives 0, a held 0 gives 1 and a held 5
    // gives 156.
    return o ? hashOne(*o) * 31 + 1 : 0;
}

// Folds field hashes into a running seed. Each result seeds the next step, so the position of a
// value counts as well as the value itself.
struct Combiner {
    size_t seed;
    template <typename T> Combiner& operator<<(const T& v) {
        seed = QtPrivate::QHashCombine{}(seed, hashOne(v));
        return *this;
    }
};

} // namespace

size_t qHash(const AppSettings& s, size_t seed) noexcept {
    Combiner h{seed};
    // The .* operator binds tighter than <<, so the field's value goes into the combiner, not the
    // member pointer. Starting from the caller's seed lets a hash container vary the result.
    visitFields([&](AppSettingsField, auto member) { h << s.*member; });
    return h.seed;
}

AppSettingsFields AppSettings::differingFields(const AppSettings& other) const {
    AppSettingsFields fields;
    visitFields([&](AppSettingsField field, auto member) {
        // Relies on == of the field's own type: two absent optionals are equal, and so are 0.0 and
        // -0.0, in line with the hash. Equal settings give an empty set.
        if (!(this->*member == other.*member)) fields.insert(field);
    });
    return fields;
}

} // namespace cv
