#include "widgets/cv_icons.h"

#include "theme/kept_store.h"
#include "widgets/widget_test_app.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

using namespace cv;

namespace {

struct Coverage {
    int covered = 0;   // pixels with any alpha
    double ink = 0;    // the coverage summed up, in whole pixels
    int offColour = 0; // covered pixels whose colour is not the asked one
    int maxAlpha = 0;
};

Coverage coverageOf(const QImage& picture, const QColor& color) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() == 0) continue;
            ++c.covered;
            c.maxAlpha = std::max(c.maxAlpha, p.alpha());
            c.ink += p.alpha() / 255.0;
            // Unpremultiplied edges round; a pixel of another colour is off by more.
            if (p.alpha() > 32 &&
                (std::abs(p.red() - color.red()) > 8 || std::abs(p.green() - color.green()) > 8 ||
                 std::abs(p.blue() - color.blue()) > 8))
                ++c.offColour;
        }
    }
    return c;
}

} // namespace

TEST(CvIcons, EveryIconIsFetchedAndDrawsInTheAskedColour) {
    const QString folder = defaultIconFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the setup script fetches the icons into build/icons";
    const QColor red(200, 30, 60);
    for (CvIcon icon : kAllCvIcons) {
        SCOPED_TRACE(cvIconFile(icon).toStdString());
        ASSERT_TRUE(QFileInfo(QDir(folder).filePath(cvIconFile(icon))).isFile());
        const QImage image = cvIconPixmap(icon, 24, red).toImage();
        ASSERT_EQ(image.size(), QSize(24, 24));
        const Coverage c = coverageOf(image, red);
        EXPECT_GE(c.ink, 15) << "a visible shape (a thin chevron covers about 30 pixels)";
        EXPECT_LT(c.covered, 24 * 24) << "not a filled square";
        EXPECT_EQ(c.offColour, 0);
    }
}

TEST(CvIcons, TheColoursAlphaCarriesOverAndPixmapsFollowTheDevicePixelRatio) {
    const Coverage half =
        coverageOf(cvIconPixmap(CvIcon::close, 24, QColor(0, 0, 0, 128)).toImage(), Qt::black);
    EXPECT_GT(half.covered, 0);
    EXPECT_LE(half.maxAlpha, 129);
    const QPixmap sharp = cvIconPixmap(CvIcon::close, 24, Qt::black, 2.0);
    EXPECT_EQ(sharp.size(), QSize(48, 48));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(24, 24));
}

TEST(CvIcons, PaintingFillsTheCentredSquareAtTheDeviceScale) {
    // A 60 × 20 box at three times the scale: the icon takes the middle 20 × 20, drawn from 60 device
    // pixels rather than 20 enlarged.
    QImage canvas(180, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.scale(3, 3);
        paintCvIcon(p, CvIcon::move, QRectF(0, 0, 60, 20), Qt::blue);
    }
    const QImage expected =
        cvIconPixmap(CvIcon::move, 60, Qt::blue).toImage().convertToFormat(canvas.format());
    EXPECT_EQ(canvas.copy(60, 0, 60, 60), expected);
    EXPECT_EQ(coverageOf(canvas.copy(0, 0, 60, 60), Qt::blue).covered, 0);
    EXPECT_EQ(coverageOf(canvas.copy(120, 0, 60, 60), Qt::blue).covered, 0);

    QImage untouched(10, 10, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(Qt::transparent);
    QPainter p(&untouched);
    paintCvIcon(p, CvIcon::move, QRectF(0, 0, 0, 10), Qt::blue);
    EXPECT_EQ(coverageOf(untouched, Qt::blue).covered, 0) << "an empty box paints nothing";
}

// An icon asked for in a new colour (each frame of a scheme transition asks for one) is its drawing's
// coverage in that colour, as drawing the icon anew and filling what it covers gives.
TEST(CvIcons, AnIconInAnotherColourIsItsDrawingsCoverageInThatColour) {
    KeptStores::forgetAll();
    for (CvIcon icon : {CvIcon::close, CvIcon::move, CvIcon::cut}) {
        SCOPED_TRACE(cvIconFile(icon).toStdString());
        QSvgRenderer renderer(QDir(defaultIconFolder()).filePath(cvIconFile(icon)));
        ASSERT_TRUE(renderer.isValid());
        for (const QColor& color : {QColor(200, 30, 60), QColor(20, 160, 90, 200), QColor(0, 0, 0, 128)}) {
            SCOPED_TRACE(color.name(QColor::HexArgb).toStdString());
            QImage expected(24, 24, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            {
                QPainter p(&expected);
                p.setRenderHint(QPainter::Antialiasing);
                renderer.render(&p, QRectF(0, 0, 24, 24));
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(expected.rect(), color);
            }
            EXPECT_EQ(cvIconPixmap(icon, 24, color).toImage().convertToFormat(expected.format()), expected);
        }
    }
}
