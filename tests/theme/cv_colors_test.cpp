/*
 * Checks the colour schemes on two levels. The tables are read directly through schemeFor(),
 * chordColorsFor() and blendSchemes(); the process-wide CvColors getters are read after an
 * AppSettingsController has installed a scheme or preset. Tests that create a controller declare a
 * ProcessValuesGuard before it, so the guard is destroyed last and puts the shared values back
 * once the controller is gone. Readability is judged by computed contrast ratios, exact colours by
 * 0xAARRGGBB values.
 */
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/display_values.h"
#include "support/process_values.h"
#include "theme/chord_color_preset.h"
#include "theme/cv_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace cv;

namespace {

// What a scheme is expected to report: label is compared with the scheme's own name and also marks
// failures, light with its brightness flag.
struct SchemeRow {
    CvSchemeName name;
    const char* label;
    bool light;
};

const SchemeRow schemeRows[] = {
    {CvSchemeName::dunkel, "dunkel", false},
    {CvSchemeName::dunkelRuhig, "dunkel-ruhig", false},
    {CvSchemeName::hell, "hell", true},
    {CvSchemeName::hellRuhig, "hell-ruhig", true},
};

// Relative luminance and contrast ratio of opaque colours, as the accessibility guidelines define them.
double luminance(const QColor& c) {
    // Turns a gamma-encoded sRGB channel from 0 to 1 into linear light, with a straight piece near
    // black and a power curve above it.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white has luminance 1 and black 0. Alpha is not read.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The order of the arguments does not matter. White on black gives 1.05 / 0.05 = 21, two equal
// colours give 1; the 0.05 also keeps black from dividing by zero.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every getter of CvColors, so a scheme switch can be compared as a whole.
std::vector<QRgb> allGetters() {
    // The order counts: SwitchingToTheQuietVariantChangesTheBarsOnly removes index 1, which is
    // barBg. The brightness flag joins the list as 1 or 0.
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

TEST(CvScheme, EverySchemeKeepsItsTextsReadableAndRankedOnItsSurfaces) {
    for (const SchemeRow& s : schemeRows) {
        SCOPED_TRACE(s.label);
        const CvScheme& scheme = schemeFor(s.name);
        EXPECT_STREQ(scheme.name, s.label);
        EXPECT_EQ(scheme.istHell, s.light);
        // A light scheme lays dark text on light ground, a dark one the other way round.
        EXPECT_EQ(luminance(scheme.appBg) > luminance(scheme.text), s.light);
        // Holds for the dark schemes too, where the text is itself a light colour and the sheet
        // has to be lighter still.
        EXPECT_EQ(luminance(scheme.sheet) > luminance(scheme.text), true) << "the sheet is paper";
        // The signal colour check below picks the first three entries by index, so a new surface
        // belongs at the end. barBg is checked apart, against body text alone.
        const std::pair<const char*, QColor> surfaces[] = {{"appBg", scheme.appBg},
                                                           {"songToolbarBg", scheme.songToolbarBg},
                                                           {"menuDropdownBg", scheme.menuDropdownBg},
                                                           {"panelBg", scheme.panelBg}};
        for (const auto& [name, ground] : surfaces) {
            SCOPED_TRACE(name);
            // Body text and secondary text at the level for normal text, tertiary for large or muted text.
            EXPECT_GE(contrast(scheme.text, ground), 4.5);
            EXPECT_GE(contrast(scheme.textSecondary, ground), 4.5);
            EXPECT_GE(contrast(scheme.textTertiary, ground), 3.0);
            // The minimum ratios alone would let two text levels look the same; the strict
            // comparisons keep the three ranks apart on each surface.
            EXPECT_GT(contrast(scheme.text, ground), contrast(scheme.textSecondary, ground));
            EXPECT_GT(contrast(scheme.textSecondary, ground), contrast(scheme.textTertiary, ground));
        }
        EXPECT_GE(contrast(scheme.text, scheme.barBg), 4.5) << "text on the window's bars";
        // Signal colours stand out from the window's grounds.
        for (const auto& [name, ground] : {surfaces[0], surfaces[1], surfaces[2]}) {
            SCOPED_TRACE(name);
            // 3.0 is the guidelines' level for graphics and large text, lower than the 4.5 for
            // normal text.
            for (const QColor& signal : {scheme.accent, scheme.danger, scheme.success, scheme.shortcutHint})
                EXPECT_GE(contrast(signal, ground), 3.0) << signal.name().toStdString();
        }
    }
}

TEST(CvScheme, ChordColourPresets) {
    struct Row {
        ChordColorPreset preset;
        QRgb fill, border, dark;
    };
    // The values include alpha, so the leading FF also requires each preset colour to be opaque.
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

    // Zero matches none of the expected colours, so a signal that never arrives fails the test.
    QRgb seenAppBg = 0;
    QRgb seenChordBorder = 0;
    // Reads the getters inside the slot, not after the setter returns: this proves that the new
    // colours are in place when listeners are told.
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
    // The bar colour must differ; it is then taken out of both lists, and everything left, the
    // brightness flag included, must be equal.
    EXPECT_NE(before[1], after[1]);
    before.erase(before.begin() + 1);
    after.erase(after.begin() + 1);
    EXPECT_EQ(before, after);
}

// The requested opacity is multiplied by the scheme's factor and kept within 0 to 1. Dark schemes
// lay white over the ground, light ones black; for hellRuhig 0.1 becomes 0.155, a factor of 1.55.
TEST(CvColors, OverlayScalesByTheSchemeFactorAndClamps) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings{.schemeName = CvSchemeName::dunkel}, store);
    QColor o = CvColors::overlay(0.1);
    // rgb() reports alpha as opaque, so this compares the three colour channels only; alpha
    // follows separately, with a tolerance because QColor stores it in 16 bits.
    EXPECT_EQ(o.rgb(), 0xFFFFFFFFu);
    EXPECT_NEAR(o.alphaF(), 0.1, 1e-4);

    controller.setSchemeName(CvSchemeName::hellRuhig);
    o = CvColors::overlay(0.1);
    EXPECT_EQ(o.rgb(), 0xFF000000u);
    EXPECT_NEAR(o.alphaF(), 0.155, 1e-4);
    // 1.0 would scale to 1.55 and -0.5 to -0.775; both end at the nearest limit.
    EXPECT_EQ(CvColors::overlay(1.0).alphaF(), 1.0f);
    EXPECT_EQ(CvColors::overlay(-0.5).alphaF(), 0.0f);
}

TEST(CvColors, ChordBoxFillAndBorder) {
    for (const ChordColorPreset preset :
         {ChordColorPreset::blaugrau, ChordColorPreset::warmSand, ChordColorPreset::sageMint}) {
        SCOPED_TRACE(enumName(preset).toStdString());
        const AppSettings s{.chordColorPreset = preset};
        // With the flag true there is no gradient and the border is fully transparent, whatever
        // the preset. The settings are passed in, so no controller is needed.
        EXPECT_EQ(CvColors::sheetChordGradient(s, true), std::nullopt);
        EXPECT_EQ(CvColors::sheetChordBorderFor(s, true).alpha(), 0);
        EXPECT_EQ(CvColors::sheetChordBorderFor(s, false), chordColorsFor(preset).border);

        const auto g = CvColors::sheetChordGradient(s, false);
        // Stops the test here if the optional is empty, since the lines below dereference it.
        ASSERT_TRUE(g);
        // Object mode measures in fractions of the painted shape, with y = 1 at its bottom edge,
        // so the same gradient fits a box of any size.
        EXPECT_EQ(g->coordinateMode(), QGradient::ObjectMode);
        EXPECT_EQ(g->start(), QPointF(0.5, 1.0)) << "rises from the bottom centre";
        EXPECT_EQ(g->finalStop(), QPointF(0.5, 0.0));
        // The dark tone fades into the fill over the lowest 40 percent and the rest is plain: in a
        // box 50 high, the lower 20.
        const QGradientStops expected = {{0.0, chordColorsFor(preset).dark},
                                         {0.4, chordColorsFor(preset).fill},
                                         {1.0, chordColorsFor(preset).fill}};
        EXPECT_EQ(g->stops(), expected);
    }

    // Switching the gradient off still returns a gradient, but both its stops have the fill
    // colour, so it paints flat.
    const auto plain = CvColors::sheetChordGradient(
        AppSettings{.chordColorPreset = ChordColorPreset::warmSand, .chordColorWithGradient = false}, false);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->stops().size(), 2);
    for (const QGradientStop& stop : plain->stops())
        EXPECT_EQ(stop.second.rgba(), 0xFFF2EEDAu);
}

// In the dark scheme the box is filled with the accent and loses its outline when the flag is
// true; in the light one the fill is transparent and the outline stays.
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
    // The colour alone would not show this, as a pen without a line can still carry one.
    EXPECT_NE(CvColors::checkboxSide(true).style(), Qt::NoPen);
}

TEST(CvColors, ABlendOfTwoSchemesMovesEveryColourPartOfTheWay) {
    // The middle row shows the rounding: red 0x29 to 0xE4 is 41 to 228, halfway 134.5, stored as
    // 135 or 0x87. The alpha of accentLight goes from 41 to 31 and gives 36 or 0x24. The step at
    // 7.0 expects the same as 1.0, so t is held at the end of the range.
    struct Step {
        double t;
        QRgb appBg;
        QRgb accentLight; // a colour with its own alpha moves on all four channels
        double overlayFactor;
    };
    // dunkel → hell: appBg 0xFF292A33 → 0xFFE4E6ED, accentLight 0x2964A2FF → 0x1F2F6FD0.
    for (const Step& s : {Step{0.0, 0xFF292A33, 0x2964A2FF, 1.0}, Step{0.5, 0xFF878890, 0x244A89E8, 1.275},
                          Step{1.0, 0xFFE4E6ED, 0x1F2F6FD0, 1.55}, Step{7.0, 0xFFE4E6ED, 0x1F2F6FD0, 1.55}}) {
        SCOPED_TRACE(s.t);
        const CvScheme blend = blendSchemes(kCvSchemeDunkel, kCvSchemeHell, s.t);
        EXPECT_EQ(blend.appBg.rgba(), s.appBg);
        EXPECT_EQ(blend.accentLight.rgba(), s.accentLight);
        EXPECT_DOUBLE_EQ(blend.overlayFactor, s.overlayFactor);
        // This holds at t = 0 as well, where the colours are still those of the dark scheme.
        EXPECT_TRUE(blend.istHell) << "the flags are the target's";
    }
}
