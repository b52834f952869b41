#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/display_values.h"
#include "support/process_values.h"
#include "theme/chord_color_preset.h"
#include "theme/cv_colors.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace cv;

namespace {

struct ColorRow {
    const char* field;
    QColor CvScheme::*member;
    QRgb dunkel;
    QRgb hell;
};

// 8-bit ARGB; colours at an opacity are written with their alpha byte (0.10 of 255 rounds to 0x1A).
const ColorRow colorRows[] = {
    {"appBg", &CvScheme::appBg, 0xFF292A33, 0xFFE4E6ED},
    {"workBg", &CvScheme::workBg, 0xFF454750, 0xFFC4C9D6},
    {"songToolbarBg", &CvScheme::songToolbarBg, 0xFF30323C, 0xFFEDEEF3},
    {"menuDropdownBg", &CvScheme::menuDropdownBg, 0xFF343641, 0xFFF7F8FB},
    {"panelBg", &CvScheme::panelBg, 0xFF444858, 0xFFE9EBF1},
    {"text", &CvScheme::text, 0xFFF0F0F0, 0xFF2B2F38},
    {"textSecondary", &CvScheme::textSecondary, 0xFFB0B8CC, 0xFF565C6B},
    {"textTertiary", &CvScheme::textTertiary, 0xFF9AAAC0, 0xFF6B7280},
    {"border", &CvScheme::border, 0x1AFFFFFF, 0x26000000},
    {"borderMid", &CvScheme::borderMid, 0x2EFFFFFF, 0x47000000},
    {"accent", &CvScheme::accent, 0xFF64A2FF, 0xFF2F6FD0},
    {"accentLight", &CvScheme::accentLight, 0x2964A2FF, 0x1F2F6FD0},
    {"accentBorder", &CvScheme::accentBorder, 0x7364A2FF, 0x732F6FD0},
    {"danger", &CvScheme::danger, 0xFFE05050, 0xFFC63A3A},
    {"dangerLight", &CvScheme::dangerLight, 0x26E05050, 0x1FC63A3A},
    {"dangerMuted", &CvScheme::dangerMuted, 0xFFC0696B, 0xFFA85B5D},
    {"success", &CvScheme::success, 0xFF3FAA6E, 0xFF2A7F52},
    {"shortcutHint", &CvScheme::shortcutHint, 0xFFE6BE5B, 0xFF8A6413},
    {"closeDot", &CvScheme::closeDot, 0xFFE8913C, 0xFFC56E14},
    {"overlayBase", &CvScheme::overlayBase, 0xFFFFFFFF, 0xFF000000},
    {"veil", &CvScheme::veil, 0x8A000000, 0x52000000},
    {"sheet", &CvScheme::sheet, 0xFFF5F5F5, 0xFFFFFFFF},
    {"sheetEdge", &CvScheme::sheetEdge, 0x00000000, 0xFFB0A797},
};

struct SchemeRow {
    CvSchemeName name;
    const char* label;
    bool light;
    QRgb barBg;
    double overlayFactor;
};

const SchemeRow schemeRows[] = {
    {CvSchemeName::dunkel, "dunkel", false, 0xFF505870, 1.0},
    {CvSchemeName::dunkelRuhig, "dunkel-ruhig", false, 0xFF313644, 1.0},
    {CvSchemeName::hell, "hell", true, 0xFFC9CFDE, 1.55},
    {CvSchemeName::hellRuhig, "hell-ruhig", true, 0xFFE6E8F0, 1.55},
};

// Every getter of CvColors, so a scheme switch can be compared as a whole.
std::vector<QRgb> allGetters() {
    return {
        CvColors::appBg().rgba(),         CvColors::barBg().rgba(),          CvColors::workBg().rgba(),
        CvColors::songToolbarBg().rgba(), CvColors::menuDropdownBg().rgba(), CvColors::panelBg().rgba(),
        CvColors::text().rgba(),          CvColors::textSecondary().rgba(),  CvColors::textTertiary().rgba(),
        CvColors::border().rgba(),        CvColors::borderMid().rgba(),      CvColors::accent().rgba(),
        CvColors::accentLight().rgba(),   CvColors::accentBorder().rgba(),   CvColors::danger().rgba(),
        CvColors::dangerLight().rgba(),   CvColors::dangerMuted().rgba(),    CvColors::success().rgba(),
        CvColors::shortcutHint().rgba(),  CvColors::closeDot().rgba(),       CvColors::veil().rgba(),
        CvColors::sheet().rgba(),         CvColors::sheetEdge().rgba(),      CvColors::istHell() ? 1u : 0u};
}

} // namespace

TEST(CvColors, StartsDarkWithTheStartChordColours) {
    const DisplayValues::Override start; // as before any controller installs its values
    EXPECT_STREQ(CvColors::active().name, "dunkel");
    EXPECT_EQ(CvColors::sheetChord().rgba(), 0xFFBDC8DAu);
    EXPECT_EQ(CvColors::sheetChordBorder().rgba(), 0xFF6E7689u);
}

TEST(CvScheme, FourSchemesHoldTheirColours) {
    for (const SchemeRow& s : schemeRows) {
        SCOPED_TRACE(s.label);
        const CvScheme& scheme = schemeFor(s.name);
        EXPECT_STREQ(scheme.name, s.label);
        EXPECT_EQ(scheme.istHell, s.light);
        EXPECT_EQ(scheme.overlayFactor, s.overlayFactor);
        EXPECT_EQ(scheme.barBg.rgba(), s.barBg);
        for (const ColorRow& row : colorRows) {
            EXPECT_EQ((scheme.*row.member).rgba(), s.light ? row.hell : row.dunkel) << row.field;
        }
    }
}

TEST(CvScheme, ChordColourPresets) {
    struct Row {
        ChordColorPreset preset;
        QRgb fill, border, dark;
    };
    const Row rows[] = {
        {ChordColorPreset::blaugrau, 0xFFCFD8E5, 0xFF6E7689, 0xFFACB8D2},
        {ChordColorPreset::warmSand, 0xFFF2EEDA, 0xFFB8AE94, 0xFFDDD2BC},
        {ChordColorPreset::sageMint, 0xFFEAEFE5, 0xFF94A597, 0xFFB9C8BC},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(enumName(r.preset).toStdString());
        const ChordColors c = chordColorsFor(r.preset);
        EXPECT_EQ(c.fill.rgba(), r.fill);
        EXPECT_EQ(c.border.rgba(), r.border);
        EXPECT_EQ(c.dark.rgba(), r.dark);
    }
}

TEST(CvColors, FollowTheControllerBeforeListenersHear) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings{.schemeName = CvSchemeName::hell}, store);
    EXPECT_EQ(CvColors::appBg().rgba(), 0xFFE4E6EDu);
    EXPECT_EQ(CvColors::sheetChord().rgba(), 0xFFCFD8E5u) << "blaugrau installed at creation";

    QRgb seenAppBg = 0;
    QRgb seenChordBorder = 0;
    QObject::connect(&controller, &AppSettingsController::changed, [&] {
        seenAppBg = CvColors::appBg().rgba();
        seenChordBorder = CvColors::sheetChordBorder().rgba();
    });
    controller.setSchemeName(CvSchemeName::dunkelRuhig);
    EXPECT_EQ(seenAppBg, 0xFF292A33u);
    EXPECT_EQ(CvColors::barBg().rgba(), 0xFF313644u);
    controller.setChordColorPreset(ChordColorPreset::sageMint);
    EXPECT_EQ(seenChordBorder, 0xFF94A597u);
    EXPECT_EQ(CvColors::sheetChord().rgba(), 0xFFEAEFE5u);
}

TEST(CvColors, SwitchingToTheQuietVariantChangesTheBarsOnly) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings{.schemeName = CvSchemeName::hell}, store);
    std::vector<QRgb> before = allGetters();
    controller.setSchemeName(CvSchemeName::hellRuhig);
    std::vector<QRgb> after = allGetters();
    EXPECT_NE(before[1], after[1]);
    before.erase(before.begin() + 1);
    after.erase(after.begin() + 1);
    EXPECT_EQ(before, after);
}

TEST(CvColors, OverlayScalesByTheSchemeFactorAndClamps) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings{.schemeName = CvSchemeName::dunkel}, store);
    QColor o = CvColors::overlay(0.1);
    EXPECT_EQ(o.rgb(), 0xFFFFFFFFu);
    EXPECT_NEAR(o.alphaF(), 0.1, 1e-4);

    controller.setSchemeName(CvSchemeName::hellRuhig);
    o = CvColors::overlay(0.1);
    EXPECT_EQ(o.rgb(), 0xFF000000u);
    EXPECT_NEAR(o.alphaF(), 0.155, 1e-4);
    EXPECT_EQ(CvColors::overlay(1.0).alphaF(), 1.0f);
    EXPECT_EQ(CvColors::overlay(-0.5).alphaF(), 0.0f);
}

TEST(CvColors, ChordBoxFillAndBorder) {
    for (const ChordColorPreset preset :
         {ChordColorPreset::blaugrau, ChordColorPreset::warmSand, ChordColorPreset::sageMint}) {
        SCOPED_TRACE(enumName(preset).toStdString());
        const AppSettings s{.chordColorPreset = preset};
        EXPECT_EQ(CvColors::sheetChordGradient(s, true), std::nullopt);
        EXPECT_EQ(CvColors::sheetChordBorderFor(s, true).alpha(), 0);
        EXPECT_EQ(CvColors::sheetChordBorderFor(s, false), chordColorsFor(preset).border);

        const auto g = CvColors::sheetChordGradient(s, false);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->coordinateMode(), QGradient::ObjectMode);
        EXPECT_EQ(g->start(), QPointF(0.5, 1.0)) << "rises from the bottom centre";
        EXPECT_EQ(g->finalStop(), QPointF(0.5, 0.0));
        const QGradientStops expected = {{0.0, chordColorsFor(preset).dark},
                                         {0.4, chordColorsFor(preset).fill},
                                         {1.0, chordColorsFor(preset).fill}};
        EXPECT_EQ(g->stops(), expected);
    }

    const auto plain = CvColors::sheetChordGradient(
        AppSettings{.chordColorPreset = ChordColorPreset::warmSand, .chordColorWithGradient = false}, false);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->stops().size(), 2);
    for (const QGradientStop& stop : plain->stops())
        EXPECT_EQ(stop.second.rgba(), 0xFFF2EEDAu);
}

TEST(CvColors, CheckboxLookFollowsBrightness) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings{.schemeName = CvSchemeName::dunkel}, store);
    EXPECT_EQ(CvColors::checkboxFill(), CvColors::accent());
    EXPECT_EQ(CvColors::checkboxSide(false).color(), CvColors::borderMid());
    EXPECT_EQ(CvColors::checkboxSide(false).widthF(), 1.0);
    EXPECT_EQ(CvColors::checkboxSide(true).style(), Qt::NoPen);

    controller.setSchemeName(CvSchemeName::hell);
    EXPECT_EQ(CvColors::checkboxFill().alpha(), 0);
    EXPECT_EQ(CvColors::checkboxSide(true).color(), CvColors::borderMid());
    EXPECT_NE(CvColors::checkboxSide(true).style(), Qt::NoPen);
}
