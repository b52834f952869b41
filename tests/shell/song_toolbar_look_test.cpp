// The song toolbar as pictures in a light and a dark scheme: the thirteen icons with an active, a
// disabled and a hovered button, and the flyout pictures at four times their size, compared with
// stored references (CV_UPDATE_REFERENCE_IMAGES=1 writes them anew; look at them before committing).

#include "shell/song_toolbar.h"
#include "shell/song_toolbar_glyphs.h"

#include "buses/frame_scheduler.h"
#include "buses/tab_buses.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "settings/display_values.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "support/gui_app.h"
#include "support/reference_image.h"
#include "theme/cv_colors.h"
#include "theme/cv_surface.h"

#include <QCursor>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

const QString kSongToolbarReferenceDir = QStringLiteral(CV_TEST_DATA_DIR "/shell");
class SongToolbarLook : public ::testing::Test {
  public:
    static void SetUpTestSuite() {
        const QString folder = defaultFontFolder();
        ASSERT_TRUE(registerMusicFonts(folder).isEmpty()) << "fonts missing in " << folder.toStdString();
    }
    void TearDown() override { DisplayValues::setActiveScheme(CvSchemeName::dunkel); }
};

} // namespace

TEST_F(SongToolbarLook, TheColumnInALightAndADarkScheme) {
    for (auto [scheme, label] :
         {std::pair{CvSchemeName::hell, "light"}, std::pair{CvSchemeName::dunkel, "dark"}}) {
        DisplayValues::setActiveScheme(scheme);
        MemoryPreferenceStore preferences;
        AppSettingsController settings{AppSettings{.language = AppLanguage::en, .schemeName = scheme},
                                       preferences};
        AppSettingsScope scope{settings};
        ManualTimerSource timers;
        FrameScheduler frames;
        TabBuses tab{frames};
        CvSongToolbar bar(scope, timers, nullptr);
        bar.setInputs({&tab.tools.volta, &tab.tools.section, &tab.tools.text, &tab.tools.noteEdit,
                       &tab.chordNotesMode, &tab.tools.marker, &tab.tools.cut, &tab.songTools,
                       &tab.songInfo});
        // Text tool on (active), mode A (the compass disabled).
        tab.tools.text.activate();
        bar.resize(72, 760);
        // The pointer far away: nothing hovered, no shortcut letters.
        QCursor::setPos(5000, 5000);
        bar.show();
        runPosted();
        QImage image(bar.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        bar.render(&image);
        expectLooksLikeReference(image, kSongToolbarReferenceDir,
                                 QStringLiteral("song_toolbar_%1").arg(label));
        // The disabled compass in the tertiary colour at 45 %, the active text button in the accent.
        QColor tertiary = CvColors::textTertiary();
        tertiary.setAlphaF(tertiary.alphaF() * 0.45f);
        EXPECT_EQ(bar.button(QStringLiteral("st.kompass"))->iconColour(), tertiary);
        EXPECT_EQ(bar.button(QStringLiteral("st.text"))->iconColour(), CvColors::accent());
    }
}

TEST_F(SongToolbarLook, FlyoutPicturesAtFourTimesTheirSizeInALightAndADarkScheme) {
    for (auto [scheme, name] : {std::pair{CvSchemeName::hell, "song_toolbar_flyout_pictures"},
                                std::pair{CvSchemeName::dunkel, "song_toolbar_flyout_pictures_dark"}}) {
        DisplayValues::setActiveScheme(scheme);
        const std::vector<std::pair<const char*, CvMenuLeading>> pictures{
            {"quarter", notenFlyoutGlyph(QStringLiteral("\uE1D5"))},
            {"triplet", tupletFlyoutGlyph()},
            {"dotted", dottedFlyoutGlyph()},
            {"accidental", accidentalFlyoutGlyph()},
            {"tie", tieFlyoutGlyph()},
            {"double", strichFlyoutGlyph(StrichGlyphKind::doubleBar)},
            {"final", strichFlyoutGlyph(StrichGlyphKind::finalBar)},
        };
        QImage image(int(pictures.size()) * 30 * 4, 30 * 4, QImage::Format_ARGB32);
        // On the flyouts' own ground: white in the light scheme, the dark menu colour in the dark one.
        image.fill(scheme == CvSchemeName::hell ? QColor(Qt::white) : CvSurface::chrome().background);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(4, 4);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const CvMenuLeading& l = pictures[i].second;
            l.paint(p,
                    QRectF(QPointF(30.0 * i + (30 - l.size.width()) / 2, (30 - l.size.height()) / 2), l.size),
                    CvColors::text());
        }
        p.end();
        expectLooksLikeReference(image, kSongToolbarReferenceDir, QString::fromLatin1(name));
    }
}

TEST(SongToolbarGlyphs, TheFinalBarlineDiffersOnlyInItsSecondLine) {
    QImage dbl(26, 22, QImage::Format_ARGB32), fin(26, 22, QImage::Format_ARGB32);
    for (auto [image, kind] :
         {std::pair{&dbl, StrichGlyphKind::doubleBar}, std::pair{&fin, StrichGlyphKind::finalBar}}) {
        image->fill(Qt::white);
        QPainter p(image);
        paintStrichPreview(p, QRectF(0, 0, 26, 22), kind, Qt::black);
    }
    // u = 1: the thin line at x 10 (10..11) in both; the second line thin at 15.5 or 2.5 wide at 16.5.
    const auto inked = [](const QImage& im, int x) { return qGray(im.pixel(x, 11)) < 128; };
    for (const QImage* im : {&dbl, &fin})
        EXPECT_TRUE(inked(*im, 10));
    EXPECT_TRUE(inked(dbl, 15));
    EXPECT_FALSE(inked(dbl, 17));
    EXPECT_TRUE(inked(fin, 16));
    EXPECT_TRUE(inked(fin, 17));
    EXPECT_FALSE(inked(fin, 14));
    for (int x = 0; x < 14; ++x)
        EXPECT_EQ(dbl.pixel(x, 11), fin.pixel(x, 11)) << x;
    // Lines run from 2u to h - 2u: the top and bottom rows stay blank.
    EXPECT_GT(qGray(dbl.pixel(10, 0)), 200);
    EXPECT_GT(qGray(fin.pixel(16, 21)), 200);
}
