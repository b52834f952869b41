/*
 * Checks the settings value type: how copyWith lays a patch over an existing value, how a path and
 * its bookmark move as a pair, what the optional raw fields answer while unset, and how equality,
 * hash and enum names behave. In a patch an absent optional means "keep", so unsetting a field
 * takes a separate clear flag. One table of cases drives two tests, one for each path and bookmark
 * pair, and both begin from a value in which the two pairs are set.
 */
#include "settings/app_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cv;

namespace {

const QString p0 = QStringLiteral("/old/preset.cvt");
const QString b0 = QStringLiteral("old-bookmark");
const QString p1 = QStringLiteral("/new/preset.cvt");
const QString b1 = QStringLiteral("new-bookmark");

// Both pairs hold p0 and b0, so either test can run the same table on its own pair and still see
// whether the other one moved.
AppSettings withPairsSet() {
    return AppSettings{.startPresetPath = p0,
                       .startPresetBookmark = b0,
                       .presetsFolderPath = p0,
                       .presetsFolderBookmark = b0};
}

// An empty newPath or newBookmark means the patch does not give it, while an empty wantPath or
// wantBookmark means the field must end up unset.
struct PairCase {
    const char* name;
    std::optional<QString> newPath;
    std::optional<QString> newBookmark;
    bool clear;
    std::optional<QString> wantPath;
    std::optional<QString> wantBookmark;
};

// In the second row p1 comes without a bookmark, and the result is p1 with none: keeping b0 would
// pair the new path with the bookmark stored for the old one. The reverse does not hold, as a
// bookmark given alone leaves p0 in place.
const PairCase pairCases[] = {
    {"nothing given keeps both", {}, {}, false, p0, b0},
    {"new path alone drops the old bookmark", p1, {}, false, p1, {}},
    {"new path with bookmark sets both", p1, b1, false, p1, b1},
    {"bookmark alone keeps the path", {}, b1, false, p0, b1},
    {"clear wins over new values", p1, b1, true, {}, {}},
    {"clear alone unsets both", {}, {}, true, {}, {}},
};

} // namespace

TEST(AppSettingsCopyWith, StartPresetPathAndBookmarkMoveTogether) {
    for (const PairCase& c : pairCases) {
        SCOPED_TRACE(c.name);
        // Each row patches a freshly built value, so no row depends on the result of the one
        // before.
        const AppSettings s = withPairsSet().copyWith({.startPresetPath = c.newPath,
                                                       .startPresetBookmark = c.newBookmark,
                                                       .clearStartPreset = c.clear});
        EXPECT_EQ(s.startPresetPath, c.wantPath);
        EXPECT_EQ(s.startPresetBookmark, c.wantBookmark);
        // The other pair is untouched.
        EXPECT_EQ(s.presetsFolderPath, p0);
        EXPECT_EQ(s.presetsFolderBookmark, b0);
    }
}

TEST(AppSettingsCopyWith, PresetsFolderPathAndBookmarkMoveTogether) {
    for (const PairCase& c : pairCases) {
        SCOPED_TRACE(c.name);
        // The same rows go through the other pair's fields, so a copyWith that mixed up the two
        // pairs would fail here or in the checks on the start preset below.
        const AppSettings s = withPairsSet().copyWith({.presetsFolderPath = c.newPath,
                                                       .presetsFolderBookmark = c.newBookmark,
                                                       .clearPresetsFolder = c.clear});
        EXPECT_EQ(s.presetsFolderPath, c.wantPath);
        EXPECT_EQ(s.presetsFolderBookmark, c.wantBookmark);
        EXPECT_EQ(s.startPresetPath, p0);
        EXPECT_EQ(s.startPresetBookmark, b0);
    }
}

TEST(AppSettingsCopyWith, ClearProjectFolderWinsOverANewPath) {
    const AppSettings s{.projectFolderPath = p0};
    // copyWith returns a new value and s is const, so the next call starts from p0 again and not
    // from p1.
    EXPECT_EQ(s.copyWith({.projectFolderPath = p1}).projectFolderPath, p1);
    EXPECT_EQ(s.copyWith({.projectFolderPath = p1, .clearProjectFolder = true}).projectFolderPath,
              std::nullopt);
}

TEST(AppSettingsCopyWith, NoneNeverUnsetsAnOptionalField) {
    const AppSettings s{.settingsDialogPosX = 10.0,
                        .settingsDialogPosY = -4.5,
                        .projectFolderPath = p0,
                        .startViewRaw = StartView::notes,
                        .showLyricsRaw = false};
    // An explicit nullopt is the same as leaving the field out: 10.0 and notes survive. The
    // showLyricsRaw value false has to survive too, since it is a set value and not an absent one.
    const AppSettings copy = s.copyWith({.settingsDialogPosX = std::nullopt, .startViewRaw = std::nullopt});
    EXPECT_EQ(copy, s);
}

TEST(AppSettingsCopyWith, ChangesOnlyTheGivenFields) {
    // Zero minutes is a real value here and must not be taken for "not given".
    const AppSettings s = AppSettings::defaults().copyWith(
        {.language = AppLanguage::it, .reverbMix = 0.5, .zwischenspeicherMinuten = 0});
    // Starting from a default-constructed value also requires that it agrees with defaults() in
    // the fields left alone below.
    AppSettings expected;
    expected.language = AppLanguage::it;
    expected.reverbMix = 0.5;
    expected.zwischenspeicherMinuten = 0;
    EXPECT_EQ(s, expected);
}

TEST(AppSettingsValue, RawFieldsHaveEffectiveValues) {
    const AppSettings d = AppSettings::defaults();
    // The raw field stays empty although startView() answers ask, so "never chosen" can still be
    // told apart from a chosen ask.
    EXPECT_EQ(d.startViewRaw, std::nullopt);
    EXPECT_EQ(d.startView(), StartView::ask);
    EXPECT_EQ(d.showLyricsRaw, std::nullopt);
    EXPECT_TRUE(d.showLyrics());

    // An unset showLyricsRaw reads as true, so an accessor that took false for unset would answer
    // true here.
    const AppSettings set{.startViewRaw = StartView::chart, .showLyricsRaw = false};
    EXPECT_EQ(set.startView(), StartView::chart);
    EXPECT_FALSE(set.showLyrics());
}

TEST(AppSettingsValue, EqualityAndHashFollowEveryField) {
    const AppSettings a{.language = AppLanguage::en, .projectFolderPath = p0, .reverbMix = 0.2};
    const AppSettings b{.language = AppLanguage::en, .projectFolderPath = p0, .reverbMix = 0.2};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    EXPECT_NE(a, a.copyWith({.reverbMix = 0.21}));
    // startView() answers ask for both values, yet they differ, because equality looks at the raw
    // field and not at the effective one.
    EXPECT_NE(a, a.copyWith({.startViewRaw = StartView::ask})) << "none differs from a set value";
    EXPECT_NE(a, a.copyWith({.zwischenspeicherMinuten = 0}));
    // Different values may share a hash in general; this pair, 0.2 against 0.21, is checked to
    // show that reverbMix enters the hash.
    EXPECT_NE(qHash(a), qHash(a.copyWith({.reverbMix = 0.21})));

    // Reals compare numerically: -0.0 equals 0.0, and a NaN field is equal to nothing, itself included.
    const AppSettings zero{.zoomLevel = 0.0};
    const AppSettings minusZero{.zoomLevel = -0.0};
    EXPECT_EQ(zero, minusZero);
    // Equal values must have equal hashes, so the hash cannot go by the bit pattern, in which -0.0
    // carries a sign bit that 0.0 lacks.
    EXPECT_EQ(qHash(zero), qHash(minusZero));
    const AppSettings nan{.countInBars = std::numeric_limits<double>::quiet_NaN()};
    // The comparison is written out so that operator== itself is asked, which EXPECT_NE would not
    // do.
    EXPECT_FALSE(nan == nan);
}

TEST(AppSettingsEnums, NamesAndTextFormsFollowDeclarationOrder) {
    EXPECT_EQ(enumName(CvSchemeName::hellRuhig), QStringLiteral("hellRuhig"));
    EXPECT_EQ(enumDebugText(ChordVoicingStyle::smooth), QStringLiteral("ChordVoicingStyle.smooth"));
    EXPECT_EQ(enumFromName<MidiInputMode>(QStringLiteral("stepTime")), MidiInputMode::stepTime);
    EXPECT_EQ(enumFromName<NoteStyle>(QStringLiteral("Bravura")), std::nullopt) << "names compare exactly";
    // Pins the number as well as the name, so reordering the languages in a way that changes it
    // fails here.
    EXPECT_EQ(static_cast<int>(AppLanguage::it), 3);
    EXPECT_EQ(enumName(NoteInputScheme::museScore), QStringLiteral("museScore"));
}
