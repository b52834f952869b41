// Painting a display list keeps the outlines of texts and glyphs it made: whatever was painted before
// on the same thread, a list paints exactly what it paints on a thread that never painted anything.
#include "sheet/engrave/engraved_bar.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "theme/picture_cache.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTransform>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace cv;
using cv::test::fontFolder;

namespace {

QImage painted(const DisplayList& items) {
    QImage image(160, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    paintDisplayList(p, items);
    return image;
}

// The picture a thread with no kept outlines paints.
QImage paintedFresh(const DisplayList& items) {
    QImage image;
    std::thread([&] { image = painted(items); }).join();
    return image;
}

DrawItem name(const QString& text, QPointF at, double size = 18) {
    return DrawItem{.kind = DrawItem::Kind::glyph,
                    .text = text,
                    .family = QStringLiteral("IBM Plex Sans Condensed"),
                    .size = size,
                    .weight = 500,
                    .at = at};
}

class DisplayListPainter : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "display_list_painter_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        ASSERT_TRUE(registerMusicFonts(fontFolder()).isEmpty());
    }
};

} // namespace

TEST_F(DisplayListPainter, KeptOutlinesPaintWhatFreshOnesPaint) {
    struct Case {
        const char* what;
        DisplayList items;
    };
    DrawItem top = name(QStringLiteral("Am7"), QPointF(20, 10));
    top.fromTop = true;
    DrawItem turned = name(QStringLiteral("\uE0A4"), QPointF(60, 40), 30);
    turned.family = QStringLiteral("Bravura");
    turned.rotation = 30;
    turned.stretch = 1.4;
    const DrawItem centred{.kind = DrawItem::Kind::text,
                           .text = QStringLiteral("3"),
                           .family = QStringLiteral("IBM Plex Sans"),
                           .size = 12,
                           .at = QPointF(80, 40)};
    // Each case differs from the one before in one input only, at the same place.
    const std::vector<Case> cases{
        {"a chord name", {name(QStringLiteral("C7"), QPointF(10, 50))}},
        {"another name at the same place", {name(QStringLiteral("Cm7"), QPointF(10, 50))}},
        {"the same name a fraction further right", {name(QStringLiteral("Cm7"), QPointF(10.3, 50))}},
        {"the same name a pixel larger", {name(QStringLiteral("Cm7"), QPointF(10.3, 50), 18.6)}},
        {"the same name bold", {[] {
             DrawItem i = name(QStringLiteral("Cm7"), QPointF(10.3, 50));
             i.weight = 700;
             return i;
         }()}},
        {"a name hung from its top", {top}},
        {"a turned and stretched glyph", {turned}},
        {"a centred text", {centred}},
    };
    std::vector<QImage> fresh;
    for (const Case& c : cases)
        fresh.push_back(paintedFresh(c.items));
    // Twice through, so that every case also paints after the others left their outlines behind.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            SCOPED_TRACE(cases[k].what);
            const QImage image = painted(cases[k].items);
            EXPECT_TRUE(image == fresh[k]);
            if (k > 0) {
                EXPECT_FALSE(image == fresh[k - 1]) << "the case must change the picture";
            }
        }
    }
}

namespace {

// The largest difference of any colour channel between two pictures of the same size.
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

// A sheet in a window: the zoom moves it by a fraction of a pixel and the window's offset by whole
// pixels; the device adds the two, so world and device differ by whole pixels only up to the rounding
// of that sum (117.938338 + 72 - 117.938338 is not 72 in doubles).
TEST_F(DisplayListPainter, PicturesOfFilledOutlinesPaintWhatAFillPaintsAtAnyZoomPlaceAndWindowOffset) {
    DrawItem note = name(QStringLiteral("\uE0A4"), QPointF(70, 30), 32);
    note.family = QStringLiteral("Bravura");
    note.color = 0xFF3D3D3D;
    DrawItem faint = name(QStringLiteral("Dm7"), QPointF(12.4, 52.7));
    faint.color = 0x80204080;
    const DisplayList items{name(QStringLiteral("Cmaj7"), QPointF(8.25, 24.5)), note, faint,
                            DrawItem{.kind = DrawItem::Kind::text,
                                     .text = QStringLiteral("la la"),
                                     .family = QStringLiteral("IBM Plex Sans"),
                                     .size = 9.75,
                                     .italic = true,
                                     .at = QPointF(110, 60)}};
    // A recording replays each fill as a fill: the picture of the list as filling paints it.
    QPicture recorded;
    {
        QPainter p(&recorded);
        paintDisplayList(p, items);
    }
    struct Case {
        const char* what;
        QTransform zoom;
        QPoint windowOffset;
        bool pictures;
    };
    const std::vector<Case> cases{
        {"plain", QTransform(), {0, 0}, true},
        {"zoomed", QTransform::fromTranslate(0.37, 0.61).scale(0.86, 0.86), {0, 0}, true},
        {"enlarged", QTransform::fromTranslate(3.5, -2.25).scale(1.5, 1.5), {0, 0}, true},
        {"zoomed in a window",
         QTransform::fromTranslate(117.938338, 27.23008).scale(0.861046, 0.861046),
         {72, 109},
         true},
        {"turned", QTransform().rotate(7), {0, 0}, false /* painted by filling */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto draw = [&](bool replay) {
            QImage image(400, 260, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setWindow(0, 0, image.width(), image.height());
            p.setViewport(c.windowOffset.x(), c.windowOffset.y(), image.width(), image.height());
            p.setTransform(c.zoom);
            if (replay) {
                p.drawPicture(0, 0, recorded);
            } else {
                paintDisplayList(p, items);
            }
            return image;
        };
        const QImage filled = draw(true);
        const QImage first = draw(false);
        const int blits = keptInkBlits();
        const QImage again = draw(false); // from the kept pictures
        EXPECT_EQ(keptInkBlits() - blits, c.pictures ? int(items.size()) : 0);
        EXPECT_LE(worstChannelDifference(first, filled), 2) << "one blend rounds apart at most";
        EXPECT_TRUE(again == first);
        EXPECT_FALSE(filled == QImage(filled.size(), filled.format())) << "something was painted";
    }
}

TEST_F(DisplayListPainter, InkInARoleTakesTheColourOfTheRolesGivenAtPaintTime) {
    const Argb builtIn = 0xFF64A2FF; // the accent when the list was made
    const auto block = [](Argb color, InkRole role, QRectF rect) {
        return DrawItem{.kind = DrawItem::Kind::rect, .color = color, .role = role, .rect = rect};
    };
    const DisplayList items{block(builtIn, InkRole::accent, QRectF(0, 0, 20, 20)),
                            block(withAlpha(builtIn, 0.5), InkRole::accent, QRectF(20, 0, 20, 20)),
                            block(0xFFE05050, InkRole::danger, QRectF(40, 0, 20, 20)),
                            block(builtIn, InkRole::none, QRectF(60, 0, 20, 20))};
    struct Row {
        const char* roles;
        std::optional<InkRoles> given;
        Argb accent, danger;
    };
    const std::vector<Row> rows{
        {"none: the colours of the build", std::nullopt, builtIn, 0xFFE05050},
        {"another scheme's", InkRoles{.accent = 0xFF2F6FD0, .danger = 0xFFC63A3A}, 0xFF2F6FD0, 0xFFC63A3A},
    };
    // `c` at half opacity over white.
    const auto halfOverWhite = [](Argb c) {
        const auto mix = [](int v) { return 255 + (v - 255) * 128 / 255; };
        return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.roles);
        QImage image(100, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintDisplayList(p, items, r.given);
        p.end();
        EXPECT_EQ(image.pixel(10, 10), r.accent);
        const QRgb half = image.pixel(30, 10), expected = halfOverWhite(r.accent);
        EXPECT_NEAR(qRed(half), qRed(expected), 2);
        EXPECT_NEAR(qGreen(half), qGreen(expected), 2);
        EXPECT_NEAR(qBlue(half), qBlue(expected), 2);
        EXPECT_EQ(image.pixel(50, 10), r.danger);
        EXPECT_EQ(image.pixel(70, 10), builtIn) << "an item in no role keeps its colour";
    }
}

TEST_F(DisplayListPainter, RegisteringFontsForgetsWhatWasPaintedWithTheFontsBefore) {
    QImage dot(2, 2, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::green);
    keepImage("font dot", dot);
    ASSERT_EQ(keptImage("font dot"), dot);
    ASSERT_TRUE(registerMusicFonts(fontFolder()).isEmpty());
    EXPECT_TRUE(keptImage("font dot").isNull());
}
