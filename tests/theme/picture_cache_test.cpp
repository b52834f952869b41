#include "theme/picture_cache.h"

#include "theme/cv_colors.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

using namespace cv;

namespace {

// A rounded box with a gradient fill and a border, as a chord box is drawn.
void paintBox(QPainter& p) {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(10.5, 6.5, 61, 23), 6, 6);
    QLinearGradient fill(0, 6, 0, 30);
    fill.setColorAt(0, QColor(0xFF, 0xF4, 0xD0));
    fill.setColorAt(1, QColor(0xE8, 0xD8, 0xA0));
    p.fillPath(outline, fill);
    p.setPen(QPen(QColor(0x88, 0x70, 0x30), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

const QRectF kArea(7, 3, 68, 30);

int worstChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

} // namespace

// The zoom and place of a sheet in a window: a scale, a move by a fraction of a pixel, and the offset
// of the sheet's widget in the window, which the device adds to the world's move. That sum is rounded,
// so world and device differ by whole pixels only up to the rounding (117.938338 + 72 - 117.938338 is
// not 72 in doubles).
TEST(KeptPicture, PaintsOnceAndBlitsWhatPaintingPaintsAtAnyZoomPlaceAndWindowOffset) {
    struct Case {
        const char* what;
        QTransform world;
        QPoint windowOffset;
    };
    const std::vector<Case> cases{
        {"plain", QTransform(), {0, 0}},
        {"sheet zoom in a window",
         QTransform::fromTranslate(117.938338, 227.23008).scale(0.861046, 0.861046),
         {72, 109}},
        {"enlarged", QTransform::fromTranslate(3.5, -2.25).scale(1.5, 1.5), {13, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int painted = 0;
        const QByteArray look = QByteArray("box ") + c.what;
        const auto draw = [&](bool kept) {
            QImage image(260, 180, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setWindow(0, 0, image.width(), image.height());
            p.setViewport(c.windowOffset.x(), c.windowOffset.y(), image.width(), image.height());
            p.setWorldTransform(c.world);
            if (!kept) {
                paintBox(p);
            } else {
                EXPECT_TRUE(paintKeptPicture(p, kArea, look, [&](QPainter& q) {
                    ++painted;
                    paintBox(q);
                }));
            }
            return image;
        };
        const QImage direct = draw(false);
        const QImage first = draw(true);
        const QImage again = draw(true);
        EXPECT_EQ(painted, 1) << "painted once, blitted from then on";
        EXPECT_TRUE(again == first);
        EXPECT_LE(worstChannelDifference(first, direct), 2) << "one blend rounds apart at most";
        EXPECT_FALSE(direct == QImage(direct.size(), direct.format())) << "something was painted";
    }
}

TEST(KeptPicture, AnotherLookOrSizeIsPaintedAnewAndATurnedPainterIsLeftToPaintDirectly) {
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    int painted = 0;
    const auto count = [&](QPainter& q) {
        ++painted;
        paintBox(q);
    };
    EXPECT_TRUE(paintKeptPicture(p, kArea, "look a", count));
    EXPECT_TRUE(paintKeptPicture(p, kArea, "look a", count));
    EXPECT_EQ(painted, 1);
    EXPECT_TRUE(paintKeptPicture(p, kArea, "look b", count));
    EXPECT_EQ(painted, 2);
    EXPECT_TRUE(paintKeptPicture(p, kArea.adjusted(0, 0, 1, 0), "look a", count));
    EXPECT_EQ(painted, 3);
    p.rotate(7);
    EXPECT_FALSE(paintKeptPicture(p, kArea, "look a", count));
    EXPECT_EQ(painted, 3);
}

// A one-fill picture blits what filling at its place leaves, so the first time a look is asked for at
// a place it is filled there (answering false) and only a look asked for again gets a picture; at
// another opacity the blit would round apart from the fill, so the picture is made at once.
TEST(KeptPicture, AOneFillLookGetsItsPictureWhenAskedForAgain) {
    QPainterPath glyph;
    glyph.addEllipse(QRectF(3.3, 2.7, 17.2, 11.9));
    const QColor ink(0x22, 0x33, 0x44);
    struct Case {
        const char* what;
        double opacity;
        std::vector<bool> blitted; // the answers of three paints in a row
        int painted;               // pictures made meanwhile
    };
    const std::vector<Case> cases{
        {"opaque", 1.0, {false, true, true}, 1},
        {"half opacity", 0.5, {true, true, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray look = QByteArray("one fill ") + c.what;
        int painted = 0;
        std::vector<bool> blitted;
        std::vector<QImage> images;
        for (int i = 0; i < 3; ++i) {
            QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(5.37, 3.61);
            p.setOpacity(c.opacity);
            const auto fill = [&](QPainter& q) {
                q.setRenderHint(QPainter::Antialiasing);
                q.fillPath(glyph, ink);
            };
            const bool kept =
                paintPicture(p, PictureRequest{.look = look, .extent = glyph.boundingRect(), .oneFill = true},
                             [&](QPainter& q) {
                                 ++painted;
                                 fill(q);
                             });
            if (!kept) fill(p);
            blitted.push_back(kept);
            p.end();
            images.push_back(image);
        }
        EXPECT_EQ(blitted, c.blitted);
        EXPECT_EQ(painted, c.painted);
        if (c.opacity == 1.0) {
            EXPECT_TRUE(images[1] == images[0]) << "the blit leaves the pixels of the fill";
        }
        EXPECT_TRUE(images[2] == images[1]);
        QImage blank(images[0].size(), images[0].format());
        blank.fill(Qt::white);
        EXPECT_FALSE(images[0] == blank) << "something was painted";
    }
}

// Items reach one place by sums that round apart (0.1 + 0.2 is not 0.3 in doubles): such places
// share a picture, while a place a fraction of a pixel away gets its own.
TEST(KeptPicture, PlacesThatDifferByRoundingShareAPicture) {
    struct Case {
        const char* what;
        QPointF move;
        int painted; // pictures made so far
    };
    const std::vector<Case> cases{
        {"a place", {0.3, 40.7}, 1},
        {"the same place by another sum", {0.1 + 0.2, 40.0 + 0.7}, 1},
        {"a quarter pixel to the right", {0.55, 40.7}, 2},
        {"the quarter pixel again, rounded apart", {0.3 + 0.25 + 1e-13, 40.7}, 2},
    };
    int painted = 0;
    const auto count = [&](QPainter& q) {
        ++painted;
        paintBox(q);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.translate(c.move);
        EXPECT_TRUE(paintKeptPicture(p, kArea, "rounded places", count));
        EXPECT_EQ(painted, c.painted);
    }
}
