// The top toolbar and its glyphs as pictures in a dark and a light scheme, compared with stored
// reference images. CV_UPDATE_REFERENCE_IMAGES=1 writes the references anew (look at them before
// committing).
#include "buses/frame_scheduler.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "settings/display_values.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/dokument_tab.h"
#include "shell/top_toolbar.h"
#include "support/gui_app.h"
#include "support/reference_image.h"
#include "theme/cv_colors.h"
#include "widgets/toolbar_glyphs.h"

#include <QDir>
#include <QPainter>

using namespace cv;
using namespace cv::test;

namespace {

const QString kReferenceDir = QStringLiteral(CV_TEST_DATA_DIR "/shell");

// The active colour scheme is shared by the whole process, so the fixture puts the dark one back
// after each test, also when an assertion has ended the test early.
class TopToolbarLook : public ::testing::Test {
  public:
    static void SetUpTestSuite() {
        const QString folder = defaultFontFolder();
        // Registration returns what could not be loaded. A missing font would be replaced by
        // another and show up as a confusing picture difference, so it is reported here first.
        ASSERT_TRUE(registerMusicFonts(folder).isEmpty()) << "fonts missing in " << folder.toStdString();
    }
    void TearDown() override { DisplayValues::setActiveScheme(CvSchemeName::dunkel); }
};

} // namespace

TEST_F(TopToolbarLook, TheToolbarInADarkAndALightScheme) {
    for (auto [scheme, label] :
         {std::pair{CvSchemeName::dunkel, "dark"}, std::pair{CvSchemeName::hell, "light"}}) {
        // The scheme is set twice, for the process here and in the settings below, and both before
        // the toolbar is built, so that it takes its colours from one scheme throughout.
        DisplayValues::setActiveScheme(scheme);
        MemoryPreferenceStore preferences;
        AppSettings english;
        english.language = AppLanguage::en;
        english.schemeName = scheme;
        AppSettingsController settings{english, preferences};
        AppSettingsScope scope{settings};
        FrameScheduler frames;
        DokumentTab tab(frames);
        tab.songInfo().setInfo("Song", "", 96);
        tab.songInfo().setBarsPerLine(4);
        tab.undoRedo().setAvailability(true, false);
        tab.zoom().setZoom(0.87);
        settings.setGlobalModus(SongModus::modeB);
        CvTopToolbar toolbar(scope, frames, nullptr);
        // The toolbar gets pointers into the tab. The tab is declared before it and therefore
        // outlives it in each round of the loop.
        toolbar.setInputs({.barMutation = &tab.barMutation(),
                           .zoom = &tab.zoom(),
                           .pdfExport = &tab.pdfExport(),
                           .printMode = &tab.printMode(),
                           .songInfo = &tab.songInfo(),
                           .undoRedo = &tab.undoRedo(),
                           .noteEdit = &tab.noteEdit(),
                           .chordNotesMode = &tab.chordNotesMode(),
                           .barsSelected = &tab.barsSelected()});
        toolbar.resize(1560, CvTopToolbar::kHeight);
        toolbar.show();
        frames.flush();
        runPosted();
        // If the row had to scroll, the picture would show just a part of it, so the test stops
        // before comparing.
        ASSERT_FALSE(toolbar.canScrollRight()) << "the whole row fits";
        // Rendering into an image made here keeps one pixel per unit, whatever the scale of the
        // screen.
        QImage image(toolbar.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        toolbar.render(&image);
        expectLooksLikeReference(image, kReferenceDir, QStringLiteral("top_toolbar_%1").arg(label));
    }
}

TEST_F(TopToolbarLook, TheGlyphsAtFourTimesTheirSize) {
    // Drawn in the dark scheme's colours, whatever an earlier test installed.
    DisplayValues::setActiveScheme(CvSchemeName::dunkel);
    constexpr int kScale = 4;
    // Four cells of 24 units side by side, enlarged four times: 384 by 96 pixels. The cells start
    // at x = 0, 24, 48 and 72, and each glyph is placed within its own.
    QImage image(4 * 24 * kScale, 24 * kScale, QImage::Format_ARGB32);
    image.fill(CvColors::barBg());
    QPainter p(&image);
    p.scale(kScale, kScale);
    paintTransportGlyph(p, QRectF(3, 3, 18, 18), false, CvColors::accent());
    paintTransportGlyph(p, QRectF(27, 3, 18, 18), true, CvColors::danger());
    paintRepeatPlayGlyph(p, QRectF(52, 1, 15, 22), CvColors::text());
    paintMetronomeIcon(p, QRectF(74, 1, 20, 22), CvColors::accent());
    p.end();
    expectLooksLikeReference(image, kReferenceDir, QStringLiteral("toolbar_glyphs"));

    // The shapes themselves: the play sign's point on the right middle, its corners on the left; the
    // stop sign a square of 0.75 of the height.
    QImage one(100, 100, QImage::Format_ARGB32);
    // Smoothed edges are partly transparent, so a pixel counts as inked only when more than about
    // half covered. The probe points keep at least a pixel or so away from the edges.
    auto ink = [&](int x, int y) { return qAlpha(one.pixel(x, y)) > 128; };
    one.fill(Qt::transparent);
    QPainter q(&one);
    paintTransportGlyph(q, QRectF(0, 0, 100, 100), false, Qt::black);
    q.end();
    // The sign is 86 wide and centred, so it runs from x = 7 to x = 93: 8 and 90 lie inside, 5 and
    // 95 outside.
    EXPECT_TRUE(ink(8, 50));
    EXPECT_TRUE(ink(90, 50)) << "the point reaches x = 7 + 86";
    EXPECT_FALSE(ink(95, 50));
    EXPECT_FALSE(ink(5, 50)) << "left edge at (100 - 86) / 2";
    EXPECT_FALSE(ink(80, 10)) << "above the upper edge";
    // The image is cleared before it is used again, or ink of the play sign would be counted as
    // part of the square.
    one.fill(Qt::transparent);
    q.begin(&one);
    paintTransportGlyph(q, QRectF(0, 0, 100, 100), true, Qt::black);
    q.end();
    EXPECT_TRUE(ink(14, 50));
    EXPECT_FALSE(ink(11, 50)) << "the square starts at 12.5";
    // This point near the lower right corner is inked in a square but would be empty in the play
    // sign, which narrows to the right.
    EXPECT_TRUE(ink(86, 86));
    EXPECT_FALSE(ink(89, 50)) << "and ends at 87.5";
}
