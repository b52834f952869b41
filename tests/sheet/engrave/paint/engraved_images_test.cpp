// Engraved bars painted offscreen with the real music fonts, compared with stored reference images
// within a small tolerance. The pictures are also written to the build tree for looking at them;
// CV_UPDATE_GOLDEN=1 rewrites the references.
#include "sheet/engrave/engraved_bar.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "support/fontconfig_leaks.h"
#include "support/image_compare.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

using cv::test::kPictureTolerance;
using cv::test::worstTileDifference;

namespace {

class EngravedImages : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "engraved_images_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) app = new QGuiApplication(argc, argv);
        ASSERT_TRUE(registerMusicFonts(fontFolder()).isEmpty());
    }
    static inline QGuiApplication* app = nullptr;
};

QImage render(const BarCase& c, const GlyphMetrics& metrics) {
    QImage image(static_cast<int>(c.width), static_cast<int>(c.height), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintDisplayList(p, engraveBar(c, metrics));
    p.end();
    return image;
}

} // namespace

TEST_F(EngravedImages, FontsAreRegisteredUnderTheEngravingsNames) {
    for (const char* family : {"Bravura", "BravuraText", "Petaluma", "PetalumaScript", "Sebastian",
                               "IBM Plex Sans", "Norfolk PlainChords Std"}) {
        const QString requested = QString::fromLatin1(family);
        const QString resolved = QFont::substitute(requested);
        EXPECT_TRUE(QFontDatabase::hasFamily(resolved)) << family << " -> " << resolved.toStdString();
    }
    // Music glyphs come from the music font, never a fallback box.
    QFont bravura(QStringLiteral("Bravura"));
    bravura.setPixelSize(36);
    EXPECT_TRUE(QFontMetricsF(bravura).inFontUcs4(smufl::noteheadBlack));
    // The views' shared metrics come from the same folder's metadata, time-signature digits included.
    EXPECT_TRUE(musicFontMetrics().bounds(QStringLiteral("Petaluma"), 0xE084, 20).has_value());
    EXPECT_TRUE(musicFontMetrics().bounds(QStringLiteral("Petaluma"), 0xE08E, 20).has_value());
}

TEST_F(EngravedImages, BarsMatchTheirReferencePictures) {
    const SmuflMetrics metrics = SmuflMetrics::fromFolder(fontFolder());
    const bool update = qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN");
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/engraved-images");
    QDir().mkpath(outDir);
    QList<QImage> images;
    for (const BarCase& c : barCases()) {
        const QImage image = render(c, metrics);
        images << image;
        image.save(outDir + QLatin1Char('/') + c.name + QStringLiteral(".png"));
        const QString reference =
            QStringLiteral(CV_TEST_DATA_DIR "/engrave/") + c.name + QStringLiteral(".png");
        if (update) {
            ASSERT_TRUE(image.save(reference));
            continue;
        }
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << reference.toStdString();
        ASSERT_EQ(expected.size(), image.size()) << c.name.toStdString();
        EXPECT_LE(worstTileDifference(image, expected), kPictureTolerance) << c.name.toStdString();
    }
    // Contact sheets at twice the size, five bars each, for looking at the engraving.
    for (qsizetype first = 0; first < images.size(); first += 5) {
        QImage sheet(2 * 420, 2 * 150 * 5, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        for (qsizetype i = first; i < std::min(first + 5, images.size()); ++i) {
            p.drawImage(QRectF(0, (i - first) * 300, 2 * images[i].width(), 2 * images[i].height()),
                        images[i]);
        }
        p.end();
        sheet.save(outDir + QStringLiteral("/contact_sheet_%1.png").arg(first / 5 + 1));
    }
}
