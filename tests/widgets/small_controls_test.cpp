/*
 * Exercises small controls and painted shapes through what a user would notice: texts, sizes,
 * cursors, pixels and the calls their actions receive. The widget tests build their own control,
 * click or drag it with synthetic mouse events and count the results in captured locals. The
 * dashed box is tested in two layers: first the geometry of its dashes, then the painted picture,
 * for which that same geometry serves as the reference. Most expected numbers are worked out from
 * the layout rather than read back from the control.
 */
#include "theme/cv_colors.h"
#include "widgets/small_controls.h"
#include "widgets/widget_test_app.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace cv;

namespace {

TEST(CvSizeStepper, ShowsTheRoundedValueAndReportsOneStepFromTheExactValue) {
    std::vector<double> reported;
    // 12.5 tells the exact value from the shown one: stepping from the rounded 13 would report 12
    // and 14 instead of 11.5 and 13.5.
    CvSizeStepper stepper(12.5, [&](double v) { reported.push_back(v); });
    EXPECT_EQ(stepper.valueText(), QStringLiteral("13 pt"));
    QTest::mouseClick(stepper.minusButton(), Qt::LeftButton);
    // Clicked after minus without a new value being set. Had the first click changed the stepper,
    // this one would report 12.5.
    QTest::mouseClick(stepper.plusButton(), Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<double>{11.5, 13.5}));
    EXPECT_EQ(stepper.value(), 12.5); // shows what it is given, not what it reported
    stepper.setValue(-0.5);
    EXPECT_EQ(stepper.valueText(), QStringLiteral("-1 pt")); // halves away from zero
    EXPECT_EQ(stepper.minusButton()->size(), QSize(24, 24));
}

TEST(CvScrollAffordance, WidthByCountAndTap) {
    struct Case {
        std::optional<int> count;
        int width;
    };
    // No count, zero and negative counts share the width without a number; one digit takes 24, two
    // or more digits take 30.
    for (const Case& c : {Case{std::nullopt, 22}, Case{0, 22}, Case{-3, 22}, Case{1, 24}, Case{9, 24},
                          Case{10, 30}, Case{250, 30}}) {
        CvScrollAffordance a(true, {}, c.count);
        // -99 only labels the case without a count in a failure message.
        EXPECT_EQ(a.width(), c.width) << c.count.value_or(-99);
    }
    int taps = 0;
    CvScrollAffordance a(
        false, [&] { ++taps; }, 3);
    a.resize(a.width(), 28);
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(CvScrollAffordance, TriangleCoversTheBoxTowardsItsDirection) {
    // The sample points for the two directions mirror each other in the 22 px width: x = 20
    // becomes 21 - 20 = 1.
    for (bool right : {true, false}) {
        CvScrollAffordance a(right, {});
        a.resize(22, 28);
        const QImage img = a.grab().toImage();
        const QColor tip = img.pixelColor(right ? 20 : 1, 14);
        const QColor foot = img.pixelColor(right ? 1 : 20, 2);
        // Same column as the tip but near the top, where a triangle narrowing to its point has
        // already left the box uncovered.
        const QColor outside = img.pixelColor(right ? 20 : 1, 2);
        EXPECT_GT(tip.blue(), tip.red()) << right;   // accent blue near the point
        EXPECT_GT(foot.blue(), foot.red()) << right; // and along the wide side
        EXPECT_NE(outside, foot) << right;           // not in the corner beside the point
    }
}

TEST(CvDialogButton, WithoutAnActionItIsDisabledAndIgnoresClicks) {
    int pressed = 0;
    CvDialogButton enabled(
        "OK", [&] { ++pressed; }, true);
    CvDialogButton disabled("Cancel", {});
    enabled.resize(enabled.sizeHint());
    disabled.resize(disabled.sizeHint());
    EXPECT_FALSE(disabled.isEnabled());
    // The disabled button is clicked first and shares no counter, so the single press counted
    // below has to come from the other one.
    QTest::mouseClick(&disabled, Qt::LeftButton);
    QTest::mouseClick(&enabled, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    // 6 px above and below a 12 px text with line height 1.2 make 26.4, rounded up to 27 so that
    // the line is not cut.
    EXPECT_EQ(enabled.sizeHint().height(), static_cast<int>(std::ceil(6 + 12 * 1.2 + 6)));
}

TEST(CvDragHandle, ReportsMovementsAndCursorFollowsDragging) {
    std::vector<QPointF> deltas;
    int starts = 0, ends = 0;
    CvDragHandle handle({.onPanStart = [&](QPointF) { ++starts; },
                         .onPanUpdate = [&](QPointF d) { deltas.push_back(d); },
                         .onPanEnd = [&] { ++ends; }});
    handle.resize(200, 18);
    EXPECT_EQ(handle.height(), 18);
    EXPECT_EQ(handle.cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(&handle, Qt::LeftButton, {}, {10, 9});
    // Each delta is measured from the previous position, not from the press: 10 to 15 gives (5,
    // 0), then (15, 9) to (18, 12) gives (3, 3). The release at the same place adds no further
    // delta.
    QTest::mouseMove(&handle, {15, 9});
    QTest::mouseMove(&handle, {18, 12});
    QTest::mouseRelease(&handle, Qt::LeftButton, {}, {18, 12});
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(deltas, (std::vector<QPointF>{{5, 0}, {3, 3}}));
    // The mouse drag is already over here, so the closed hand comes from this call alone.
    handle.setDragging(true);
    EXPECT_EQ(handle.cursor().shape(), Qt::ClosedHandCursor);
}

TEST(DashedBox, OutlineOfA20PxBoxIsAboutTenDashAndGapPairs) {
    const DashedBoxLook look{.color = Qt::black, .strokeWidth = 1};
    // The outline is inset by half the stroke width, 0.5 px on each side, which turns the 20 px
    // box into 19 px. 70.85 / 7 leaves ten full periods and a rest of 0.85 px, hence an eleventh,
    // shortened dash.
    const auto dashes = dashedOutline(QRectF(0, 0, 20, 20), look);
    // 19 × 19 with 3 px corners: 4 × 19 − 8 × 3 + 2π × 3 ≈ 70.85 px, one dash every 7 px.
    ASSERT_EQ(dashes.size(), 11u);
    EXPECT_NEAR(dashes.front().length(), 4.0,
                0.05); // the first dash runs round a corner, which Qt measures approximately
    EXPECT_NEAR(dashes.back().length(), 70.85 - 70.0, 0.05); // the last dash is cut short
    // The path begins on the left edge just below the top left corner: x is the inset 0.5, y is
    // 0.5 plus the corner radius 3.
    const QPainterPath::Element start = dashes.front().elementAt(0);
    EXPECT_EQ(QPointF(start.x, start.y), QPointF(0.5, 3.5)) << "starts where the outline's path starts";
}

TEST(DashedBox, ABoxHasTheSameDashesWhereverItStandsAndEachShapeItsOwn) {
    const DashedBoxLook look{.color = Qt::black, .strokeWidth = 1};
    const auto atOrigin = dashedOutline(QRectF(0, 0, 20, 20), look);
    const auto moved = dashedOutline(QRectF(30.5, 7, 20, 20), look);
    // The sizes must match before the loop, which indexes both lists with the same number.
    ASSERT_EQ(moved.size(), atOrigin.size());
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(moved[i], atOrigin[i].translated(30.5, 7)) << "dash " << i;
    // The start (0.5, 3.5) of the box at the origin, shifted by (30.5, 7).
    const QPainterPath::Element start = moved.front().elementAt(0);
    EXPECT_EQ(QPointF(start.x, start.y), QPointF(31, 10.5));
    // Boxes of another size or look after it get their own outline.
    EXPECT_EQ(dashedOutline(QRectF(30.5, 7, 40, 20), look).size(), 16u)
        << "2 × (39 + 19) − 8 × 3 + 6π ≈ 110.85 px";
    // Only the radius differs from the look used before, so an outline chosen by box size alone
    // would start at y = 3.5 instead of 0.5 + 8.
    DashedBoxLook round = look;
    round.radius = 8;
    const auto rounder = dashedOutline(QRectF(0, 0, 20, 20), round);
    const QPainterPath::Element roundStart = rounder.front().elementAt(0);
    EXPECT_EQ(QPointF(roundStart.x, roundStart.y), QPointF(0.5, 8.5));
}

TEST(DashedBox, TransparentFillPaintsOnlyTheOutline) {
    for (bool filled : {false, true}) {
        QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        paintDashedBox(p, QRectF(0, 0, 40, 30),
                       {.color = Qt::black,
                        .strokeWidth = 1.5,
                        .fill = filled ? QColor(Qt::red) : QColor(Qt::transparent)});
        p.end();
        // The centre lies far from the outline, so its alpha depends on the fill alone.
        EXPECT_EQ(img.pixelColor(20, 15).alpha(), filled ? 255 : 0);
        // Along the left edge: dashes and the gaps between them.
        int inked = 0, clear = 0;
        // With a stroke of 1.5 and corners of 3 px, the straight left edge runs from 3.75 to
        // 26.25. Rows 4 to 25 stay inside it, so no corner arc disturbs the count.
        for (int y = 4; y < 26; ++y)
            (img.pixelColor(0, y).alpha() > 128 ? inked : clear) += 1;
        EXPECT_GT(inked, 8);
        EXPECT_GT(clear, 4);
    }
}

TEST(DashedBox, PaintsTheAreaOfItsDashesAtAnyZoom) {
    // The box is painted in pieces (straight dashes as rectangles), on a raster device through a kept
    // picture; what it covers must be the area of each dash stroked with flat ends. Two rasterisers
    // round coverage apart by a level or two.
    struct Case {
        double scale;
        QSizeF size;
        double strokeWidth;
    };
    // Fractional scales and sizes, together with the offsets below, put dash edges between device
    // pixels, where a wrong position or width shows up as different coverage.
    for (const Case& c : {Case{1.0, {300, 140}, 1.5}, Case{0.9, {97.3, 51.7}, 1.2}, Case{1.37, {40, 30}, 1.6},
                          Case{2.0, {60, 20}, 1.0}}) {
        const DashedBoxLook look{.color = QColor(0x99, 0x99, 0x99), .strokeWidth = c.strokeWidth};
        const QRectF box(QPointF(0.5, 0.25), c.size);
        const auto draw = [&](bool reference) {
            // The 8 extra pixels leave room for the shift of the box and for rounding: at scale 2
            // the 60 px box ends at 2.3 + 2 × 60.5 = 123.3 in an image 128 wide.
            QImage img((c.size * c.scale).toSize() + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(2.3, 2.6);
            p.scale(c.scale, c.scale);
            if (!reference) {
                paintDashedBox(p, box, look);
                return img;
            }
            QPainterPathStroker stroker;
            stroker.setWidth(look.strokeWidth);
            // A square or round cap would lengthen each dash at both ends and cover part of the
            // gaps.
            stroker.setCapStyle(Qt::FlatCap);
            for (const QPainterPath& dash : dashedOutline(box, look))
                p.fillPath(stroker.createStroke(dash), look.color);
            return img;
        };
        const QImage expected = draw(true);
        const QImage painted = draw(false);
        // Same input a second time, compared exactly: unlike the reference, a repeated painting
        // gets no tolerance.
        EXPECT_TRUE(draw(false) == painted) << "painted again from the kept picture";
        int worst = 0;
        int inked = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                // The ink is grey on white, so the red channel stands for all three.
                worst = std::max(worst, std::abs(qRed(expected.pixel(x, y)) - qRed(painted.pixel(x, y))));
                // Full ink has red 153 and paper 255, so below 200 means a pixel covered a little
                // more than half. Without this count, two blank images would pass the comparison.
                inked += qRed(painted.pixel(x, y)) < 200;
            }
        }
        EXPECT_LE(worst, 3) << "scale " << c.scale << " width " << c.strokeWidth;
        EXPECT_GT(inked, c.size.width() * c.scale) << "the dashes are there at all";
    }
}

TEST(LanguageFlag, EachLanguageHasItsFlag) {
    // A flag is a pair of regional indicator letters spelling a country code, so a language needs
    // a chosen country: English uses GB.
    EXPECT_EQ(LanguageFlag::flagFor(AppLanguage::de), QStringLiteral("\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(LanguageFlag::flagFor(AppLanguage::en), QStringLiteral("\U0001F1EC\U0001F1E7"));
    EXPECT_EQ(LanguageFlag::flagFor(AppLanguage::es), QStringLiteral("\U0001F1EA\U0001F1F8"));
    EXPECT_EQ(LanguageFlag::flagFor(AppLanguage::it), QStringLiteral("\U0001F1EE\U0001F1F9"));
}

} // namespace
