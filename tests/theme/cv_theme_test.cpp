/*
 * Checks the colours, sizes and palette that the theme code derives from the display values
 * against literal expectations. Each scheme or preset is put in force by an override object on the
 * stack. The theme and the surfaces are then asked with no argument, so the override has to be
 * constructed before them and outlive the checks. The text style test needs no override, only the
 * application and its primary screen.
 */
#include "settings/display_values.h"
#include "theme/cv_colors.h"
#include "theme/cv_surface.h"
#include "theme/cv_theme.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace cv;

namespace {

// Fonts need a GUI application.
class GuiApp : public ::testing::Environment {
  public:
    void SetUp() override { app_ = new QGuiApplication(argc_, argv_); }
    void TearDown() override { delete app_; }

  private:
    // QGuiApplication refers to argc and argv for as long as it lives, so both are members here
    // and not locals of SetUp. The name is a writable array and argv ends in a null pointer, as
    // main's does.
    int argc_ = 1;
    char name_[6] = "theme";
    char* argv_[2] = {name_, nullptr};
    QGuiApplication* app_ = nullptr;
};
::testing::Environment* const guiApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

struct SchemeGuard : DisplayValues::Override {
    // Hands on the preset now in force, so that only the scheme changes.
    explicit SchemeGuard(CvSchemeName name)
        : Override({.activeScheme = name, .chordColorPreset = DisplayValues::chordColorPreset()}) {}
};

// Expected colours as 0xAARRGGBB, compared through rgba() because rgb() would drop the alpha:
// 0x2EFFFFFF is white at 46/255, about 18 percent.
struct ThemeRow {
    CvSchemeName scheme;
    bool dark;
    QRgb window, primary, onError, background, onBackground, icon;
    QRgb tooltipBg, tooltipBorder, tooltipText;
    QRgb chromeBg, chromeBorder, sheetBg, itemText;
};

// Each Ruhig row repeats the values of its plain scheme, so the test also pins that the two agree
// in these fields.
const ThemeRow themeRows[] = {
    {CvSchemeName::dunkel, true, 0xFF292A33, 0xFF64A2FF, 0xFF000000, 0xFF121212, 0xFFFFFFFF, 0xFFB0B8CC,
     0xFF444858, 0x2EFFFFFF, 0xFFF0F0F0, 0xFF343641, 0x2EFFFFFF, 0xFFF5F5F5, 0xFFF0F0F0},
    {CvSchemeName::dunkelRuhig, true, 0xFF292A33, 0xFF64A2FF, 0xFF000000, 0xFF121212, 0xFFFFFFFF, 0xFFB0B8CC,
     0xFF444858, 0x2EFFFFFF, 0xFFF0F0F0, 0xFF343641, 0x2EFFFFFF, 0xFFF5F5F5, 0xFFF0F0F0},
    {CvSchemeName::hell, false, 0xFFE4E6ED, 0xFF2F6FD0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF565C6B,
     0xFFE9EBF1, 0x47000000, 0xFF2B2F38, 0xFFF7F8FB, 0x47000000, 0xFFFFFFFF, 0xFF2B2F38},
    {CvSchemeName::hellRuhig, false, 0xFFE4E6ED, 0xFF2F6FD0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF565C6B,
     0xFFE9EBF1, 0x47000000, 0xFF2B2F38, 0xFFF7F8FB, 0x47000000, 0xFFFFFFFF, 0xFF2B2F38},
};

TEST(CvTheme, ThemePaletteAndSurfacesOfEveryScheme) {
    for (const ThemeRow& r : themeRows) {
        SCOPED_TRACE(CvColors::active().name);
        SchemeGuard scheme(r.scheme);
        // The text is taken when the trace is made, so only a trace after the guard names the
        // row's scheme.
        SCOPED_TRACE(CvColors::active().name);
        const CvTheme t = CvTheme::forActiveScheme();
        EXPECT_EQ(t.dark, r.dark);
        EXPECT_EQ(t.windowBackground.rgba(), r.window);
        EXPECT_EQ(t.roles.primary.rgba(), r.primary);
        EXPECT_EQ(t.roles.secondary.rgba(), r.primary);
        EXPECT_EQ(t.roles.onPrimary.rgba(), 0xFFFFFFFFu);
        EXPECT_EQ(t.roles.onSecondary.rgba(), 0xFF000000u);
        EXPECT_EQ(t.roles.error, CvColors::danger());
        EXPECT_EQ(t.roles.onError.rgba(), r.onError);
        EXPECT_EQ(t.roles.surface.rgba(), r.window);
        EXPECT_EQ(t.roles.onSurface.rgba(), r.itemText);
        EXPECT_EQ(t.roles.background.rgba(), r.background);
        EXPECT_EQ(t.roles.onBackground.rgba(), r.onBackground);
        EXPECT_EQ(t.iconColor.rgba(), r.icon);
        EXPECT_EQ(t.tooltip.background.rgba(), r.tooltipBg);
        EXPECT_EQ(t.tooltip.border.rgba(), r.tooltipBorder);
        EXPECT_EQ(t.tooltip.text.color.rgba(), r.tooltipText);
        EXPECT_EQ(t.tooltip.text.size, 10);
        EXPECT_EQ(t.tooltip.padding, QMargins(9, 4, 9, 4));
        EXPECT_EQ(t.tooltip.radius, 4);
        EXPECT_EQ(t.tooltip.delayMs, 500);
        EXPECT_EQ(t.font.families().value(0), QStringLiteral("IBM Plex Sans"));

        const QPalette p = t.palette();
        EXPECT_EQ(p.color(QPalette::Window).rgba(), r.window);
        EXPECT_EQ(p.color(QPalette::WindowText).rgba(), r.itemText);
        EXPECT_EQ(p.color(QPalette::Highlight).rgba(), r.primary);
        EXPECT_EQ(p.color(QPalette::ToolTipBase).rgba(), r.tooltipBg);
        // The colours above come from the palette's current group; the disabled text has to be
        // asked for by its group.
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), CvColors::textTertiary());

        const CvSurface chrome = CvSurface::chrome();
        EXPECT_EQ(chrome.background.rgba(), r.chromeBg);
        EXPECT_EQ(chrome.borderColor.rgba(), r.chromeBorder);
        EXPECT_EQ(chrome.radius, 4);
        EXPECT_EQ(chrome.itemStyle.color.rgba(), r.itemText);
        EXPECT_EQ(chrome.itemStyle.size, 11);
        EXPECT_EQ(chrome.itemStyle.lineHeight, 1.2);
        EXPECT_EQ(chrome.hintStyle.color.rgba(), 0xFF999999u);

        const CvSurface sheet = CvSurface::sheet();
        EXPECT_EQ(sheet.background.rgba(), r.sheetBg);
        EXPECT_EQ(sheet.radius, 12);
        EXPECT_EQ(sheet.itemStyle.color.rgba(), 0xFF1A1A1Au); // dark text on paper in every scheme
        EXPECT_EQ(sheet.itemStyle.size, 12);
        EXPECT_EQ(sheet.hintStyle, chrome.hintStyle);
    }
}

TEST(CvTheme, SheetMenuBorderFollowsTheChordColourPreset) {
    struct Case {
        ChordColorPreset preset;
        QRgb border;
    };
    for (const Case& c :
         {Case{ChordColorPreset::warmSand, 0xFFB8AE94}, Case{ChordColorPreset::sageMint, 0xFF94A597},
          Case{ChordColorPreset::blaugrau, 0xFF6E7689}}) {
        // A named object holds the preset until the end of the pass; an unnamed temporary would be
        // gone before the next line.
        const DisplayValues::Override preset({.chordColorPreset = c.preset});
        EXPECT_EQ(CvSurface::sheet().borderColor.rgba(), c.border);
    }
}

TEST(CvTextStyle, FractionalPixelSizesAndLineBoxes) {
    const CvTextStyle s{.color = Qt::black, .size = 12.5, .lineHeight = 1.35};
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // QFont's pixel size is a whole number, so a fractional size has to be carried in points: at
    // 96 dpi, 12.5 pixels are 12.5 * 72 / 96 = 9.375 points, and the check converts back.
    EXPECT_NEAR(s.font().pointSizeF() * dpi / 72.0, 12.5, 1e-9);
    EXPECT_DOUBLE_EQ(s.lineBox(), 12.5 * 1.35);
    // The baseline depends on the metrics of the font found, so only its place inside the 16.875
    // pixel box is checked.
    EXPECT_GT(s.baselineInBox(), 0);
    EXPECT_LT(s.baselineInBox(), s.lineBox());
}

} // namespace
