/*
 * Moves preferences between an AppSettings value and a key-value store, driven by one table that
 * pairs each key with a pointer to its member. Loading, saving, listing the keys and the check for
 * kept keys all walk this table with a visitor lambda, so a row added there reaches all of them at
 * once. The type of the member decides at compile time how a value is read and in what form it is
 * written. Loading lays the stored values over a default AppSettings; saving can compare with an
 * earlier state and skip the fields that are equal.
 */
#include "settings/app_settings_store.h"

#include "model/song_bounds.h"

#include <algorithm>
#include <span>
#include <type_traits>

namespace cv {

namespace {

// What save does with a key whose optional field is unset.
enum class WhenUnset { notOptional, removeKey, leaveKey };

// Tells optional fields from plain ones at compile time, because the two need different code: an
// optional can be unset and names the type to read as its value_type, a plain field can do
// neither.
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// The one table of stored fields: key, field, what happens when unset, and for two integers the only
// values taken on load. The four fields missing here (tempo, tuplet ratio, title in print, own-notes
// hint) are not stored and keep their defaults at every start.
template <typename Visit> void visitStoredFields(Visit&& v) {
    using S = AppSettings;
    constexpr auto always = WhenUnset::notOptional;
    v("cv.noteStyle", &S::noteStyle, always);
    v("cv.chordVoicing", &S::chordVoicing, always);
    v("cv.showNotationInModeA", &S::showNotationInModeA, always);
    v("cv.showNotationInModeB", &S::showNotationInModeB, always);
    v("cv.instrumentPatch", &S::instrumentPatch, always);
    v("cv.metronomeOn", &S::metronomeOn, always);
    v("cv.autoChordOn", &S::autoChordOn, always);
    v("cv.countInBars", &S::countInBars, always);
    v("cv.globalModus", &S::globalModus, always);
    v("cv.showShortcutHints", &S::showShortcutHints, always);
    v("cv.languagePrompted", &S::languagePrompted, always);
    v("cv.tutorialAtStart", &S::tutorialAtStart, always);
    v("cv.askTitleOnNewSong", &S::askTitleOnNewSong, always);
    v("cv.activeNoteValue", &S::activeNoteValue, always);
    v("cv.subdivisionsPerBeat", &S::subdivisionsPerBeat, always);
    v("cv.zoomLevel", &S::zoomLevel, always);
    v("cv.zoomFitMode", &S::zoomFitMode, always);
    v("cv.language", &S::language, always);
    v("cv.keyboardLayout", &S::keyboardLayout, always);
    v("cv.showRepeatedHeaders", &S::showRepeatedHeaders, always);
    v("cv.slashesActive", &S::slashesActive, always);
    v("cv.printRowDensity", &S::printRowDensity, always);
    v("cv.accidentalDisplayMode", &S::accidentalDisplayMode, always);
    v("cv.halfDiminishedStyle", &S::halfDiminishedStyle, always);
    v("cv.useInternationalNoteNames", &S::useInternationalNoteNames, always);
    v("cv.schemeName", &S::schemeName, always);
    v("cv.chordColorPreset", &S::chordColorPreset, always);
    v("cv.chordColorWithGradient", &S::chordColorWithGradient, always);
    v("cv.harmonySevenths", &S::harmonySevenths, always);
    v("cv.invertZoomDirection", &S::invertZoomDirection, always);
    v("cv.settingsDialogPosX", &S::settingsDialogPosX, WhenUnset::removeKey);
    v("cv.settingsDialogPosY", &S::settingsDialogPosY, WhenUnset::removeKey);
    v("cv.projectFolderPath", &S::projectFolderPath, WhenUnset::removeKey);
    v("cv.startPresetPath", &S::startPresetPath, WhenUnset::removeKey);
    v("cv.startPresetBookmark", &S::startPresetBookmark, WhenUnset::removeKey);
    v("cv.presetsFolderPath", &S::presetsFolderPath, WhenUnset::removeKey);
    v("cv.presetsFolderBookmark", &S::presetsFolderBookmark, WhenUnset::removeKey);
    v("cv.startupMode", &S::startupMode, always);
    v("cv.startView", &S::startViewRaw, WhenUnset::leaveKey);
    v("cv.noteInputScheme", &S::noteInputScheme, always);
    v("cv.syncopationSingleGlyph", &S::syncopationSingleGlyph, always);
    v("cv.lyricsFontSize", &S::lyricsFontSize, always);
    v("cv.lyricsFont", &S::lyricsFont, always);
    v("cv.showLyrics", &S::showLyricsRaw, WhenUnset::leaveKey);
    v("cv.titleFontSize", &S::titleFontSize, always);
    v("cv.reverbOn", &S::reverbOn, always);
    v("cv.reverbRoomSize", &S::reverbRoomSize, always);
    v("cv.reverbDamp", &S::reverbDamp, always);
    v("cv.reverbMix", &S::reverbMix, always);
    // Only these two rows pass a fourth argument. The visitors give that parameter an empty
    // default, and load takes an empty span to mean that every number is accepted.
    v("cv.audioBufferFrames", &S::audioBufferFrames, always, kAudioBufferFrameChoices);
    v("cv.zwischenspeicherMinuten", &S::zwischenspeicherMinuten, always, kBackupMinuteChoices);
}

// One value of the store type of T, or none when missing or unreadable.
template <typename T> std::optional<T> readValue(const PreferenceStore& store, const QString& key) {
    if constexpr (std::is_same_v<T, bool>) {
        return store.boolValue(key);
    } else if constexpr (std::is_same_v<T, int>) {
        return store.intValue(key);
    } else if constexpr (std::is_same_v<T, double>) {
        return store.doubleValue(key);
    } else if constexpr (std::is_same_v<T, QString>) {
        return store.stringValue(key);
    } else {
        // A field type that is neither listed above nor an enum stops the build here, so a new
        // kind of field needs its own branch before it can enter the table.
        static_assert(std::is_enum_v<T>);
        const std::optional<QString> name = store.stringValue(key);
        return name ? enumFromName<T>(*name) : std::nullopt;
    }
}

// The counterpart of readValue: enums are written by name, not by number, so reordering the
// enumerators does not change what a stored value means, while changing the text of a name makes
// older stored values unknown.
template <typename T> QVariant storedForm(const T& value) {
    if constexpr (std::is_enum_v<T>) {
        return enumName(value);
    } else {
        return QVariant::fromValue(value);
    }
}

} // namespace

AppSettings AppSettingsStore::load(const PreferenceStore& store) {
    AppSettings s; // the four unstored fields keep their defaults here
    // The type of `member` differs from row to row, so the lambda is instantiated per field type
    // and `if constexpr` drops the branches that would not compile for it.
    visitStoredFields([&](const char* keyText, auto member, WhenUnset, std::span<const int> accepted = {}) {
        using Field = std::remove_cvref_t<decltype(s.*member)>;
        const QString key = QString::fromLatin1(keyText);
        if constexpr (IsOptional<Field>::value) {
            // An optional field takes the result as it is: a missing or unreadable key makes it
            // unset, whatever the default object held.
            s.*member = readValue<typename Field::value_type>(store, key);
        } else {
            std::optional<Field> value = readValue<Field>(store, key);
            if constexpr (std::is_same_v<Field, int>) {
                // A number outside the row's list is dropped as if the key were missing, not moved
                // to the nearest choice. Without the test for an empty list, the integers that
                // have no list would all be rejected, since nothing is found in an empty span.
                if (value && !accepted.empty() && std::ranges::find(accepted, *value) == accepted.end()) {
                    value.reset();
                }
            }
            if (value) s.*member = *value;
        }
    });
    // A count-in beyond the offered choices would make every playback count for as long as it says.
    s.countInBars = boundedCountInBars(s.countInBars, AppSettings{}.countInBars);
    // Only the offered grids: a grid of a million steps per beat would stall every arrow key.
    s.subdivisionsPerBeat =
        boundedGridSubdivisions(s.subdivisionsPerBeat).value_or(AppSettings{}.subdivisionsPerBeat);
    return s;
}

void AppSettingsStore::save(PreferenceStore& store, const AppSettings& settings, const AppSettings* written) {
    visitStoredFields([&](const char* keyText, auto member, WhenUnset whenUnset, std::span<const int> = {}) {
        using Field = std::remove_cvref_t<decltype(settings.*member)>;
        const QString key = QString::fromLatin1(keyText);
        const Field& value = settings.*member;
        // `written` has to match the store: a key changed there by other means is not corrected
        // while the field stays equal. An optional unset in both states ends here too, so its key
        // is not removed again.
        if (written && value == written->*member) return;
        if constexpr (IsOptional<Field>::value) {
            if (value) {
                store.setValue(key, storedForm(*value));
            } else if (whenUnset == WhenUnset::removeKey) {
                // A leaveKey row that is unset reaches no store call. When showLyricsRaw and
                // presetsFolderPath both go from set to unset, the first key keeps its old value
                // and the second is removed.
                store.remove(key);
            }
        } else {
            store.setValue(key, storedForm(value));
        }
    });
}

// Judges the step and not either state alone: a field unset on both sides, or set on both sides
// with different values, does not count. Rows with removeKey are passed over, as save deletes
// their keys on purpose.
bool AppSettingsStore::unsetsKeptKey(const AppSettings& from, const AppSettings& to) {
    bool unsets = false;
    visitStoredFields([&](const char*, auto member, WhenUnset whenUnset, std::span<const int> = {}) {
        using Field = std::remove_cvref_t<decltype(from.*member)>;
        if constexpr (IsOptional<Field>::value) {
            if (whenUnset == WhenUnset::leaveKey && (from.*member).has_value() && !(to.*member).has_value()) {
                unsets = true;
            }
        }
    });
    return unsets;
}

// Uses the same table with a visitor that ignores the fields, so the list cannot drift from the
// keys that load and save use.
QStringList AppSettingsStore::keys() {
    QStringList keys;
    visitStoredFields([&](const char* key, auto, WhenUnset, std::span<const int> = {}) {
        keys << QString::fromLatin1(key);
    });
    return keys;
}

} // namespace cv
