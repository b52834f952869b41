/*
 * Checks the measurements and painting of music glyphs: digits, stacked time signatures, note
 * heads on a stem and the time signature tool icon. Most tests compare pure geometry with numbers
 * worked out by hand. Painting is examined only where geometry can't tell, by reading pixels at
 * places that the painter's own position methods return.
 */
#include "widgets/smufl_glyphs.h"
#include "widgets/widget_test_app.h"

#include <QPainter>

#include <climits>
#include <cmath>

using namespace cv;

namespace {

TEST(SmuflDigits, DigitsAreTimeSignatureGlyphsWithoutTheSign) {
    struct Case {
        int number;
        const char16_t* glyphs;
    };
    // Digit d maps to U+E080 + d. INT_MIN is the edge case: its magnitude 2147483648 does not fit
    // an int, so plain negation would overflow.
    for (const Case& c : {Case{0, u"\uE080"}, Case{-12, u"\uE081\uE082"}, Case{907, u"\uE089\uE080\uE087"},
                          Case{INT_MIN, u"\uE082\uE081\uE084\uE087\uE084\uE088\uE083\uE086\uE084\uE088"}}) {
        EXPECT_EQ(SmuflDigits::glyphsFor(c.number), QString::fromUtf16(c.glyphs)) << c.number;
    }
    // A digit is half the size wide, 10 at size 20; the dropped sign of -12 takes no room.
    EXPECT_DOUBLE_EQ(SmuflDigits(0, 20).extent().width(), 10);
    EXPECT_DOUBLE_EQ(SmuflDigits(-12, 20).extent().width(), 20);
}

TEST(SmuflTimeSignature, StackIsAsWideAsTheLongerNumber) {
    EXPECT_DOUBLE_EQ(SmuflTimeSignature::stackWidth(12, 8, 20), 20);
    EXPECT_DOUBLE_EQ(SmuflTimeSignature::stackWidth(3, 4, 20), 10);
    // The 16 decides: two digits of 5 each at size 10.
    EXPECT_DOUBLE_EQ(SmuflTimeSignature::stackWidth(-7, 16, 10), 10);
    EXPECT_DOUBLE_EQ(SmuflTimeSignature(12, 8, 20).extent().width(), 20);
}

TEST(CvNoteGlyphPainter, HeadsStackUpwardsFivePixelsApartBesideTheStem) {
    const CvNoteGlyphPainter painter{
        .color = Qt::black, .count = 3, .filled = false, .headWidth = 7, .headHeight = 5, .bottomInset = 6};
    const QSizeF box(22, 24);
    // Heads count from the bottom: 24 - 6 gives 18 for the first, then 13 and 8.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(painter.headCentre(box, i), QPointF(9.4, 18.0 - 5 * i));
    // Half the head width, 3.5, is shortened by the 25° tilt to about 3.17; one more pixel puts
    // the stem at about 13.57.
    EXPECT_NEAR(painter.stemX(box), 9.4 + 3.5 * std::cos(25 * M_PI / 180) + 1, 1e-12);
}

TEST(CvNoteGlyphPainter, CountZeroPaintsOnlyTheStem) {
    for (int count : {0, 1}) {
        QImage img(22, 24, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        const CvNoteGlyphPainter painter{.color = Qt::black,
                                         .count = count,
                                         .filled = true,
                                         .headWidth = 7,
                                         .headHeight = 5,
                                         .bottomInset = 5};
        painter.paint(p, QRectF(0, 0, 22, 24));
        p.end();
        const QPointF head = painter.headCentre({22, 24}, 0);
        // The position can be asked for even with a count of zero, so both rounds look at the same
        // pixel.
        EXPECT_EQ(img.pixelColor(head.toPoint()).alpha() > 0, count > 0) << count;
        // Row 10 is well above the head centred at 19, so ink here belongs to the stem.
        EXPECT_GT(img.pixelColor(static_cast<int>(painter.stemX({22, 24})), 10).alpha(), 0) << count;
    }
}

TEST(CvNoteGlyphPainter, RepaintsOnlyWhenAnInputDiffers) {
    const CvNoteGlyphPainter a{.color = Qt::black, .count = 1};
    CvNoteGlyphPainter b = a;
    EXPECT_FALSE(b.shouldRepaint(a));
    b.headHeight = 5.5;
    EXPECT_TRUE(b.shouldRepaint(a));
    // Back to equal, so that the colour is the only difference in the next check.
    b = a;
    b.color = Qt::red;
    EXPECT_TRUE(b.shouldRepaint(a));
}

TEST(CvGlyph, InkCoversWhatIsPaintedBeyondTheLayoutBox) {
    // The tool icon draws within its square; the view is as large as the ink.
    const TimeSigToolGlyph tool(40);
    const QRectF ink = tool.inkRect();
    EXPECT_FALSE(ink.isEmpty());
    // The ink may pass the layout box by up to 2 px on each side.
    EXPECT_TRUE(QRectF(QPointF(-2, -2), tool.extent() + QSizeF(4, 4)).contains(ink));
    CvGlyphView view(std::make_shared<TimeSigToolGlyph>(40));
    EXPECT_GE(view.sizeHint().width(), ink.width());
    EXPECT_GE(view.sizeHint().height(), ink.height());
}

TEST(TimeSigToolGlyph, BarWidthIsClamped) {
    struct Case {
        double size, width;
    };
    // The bar is 0.08 of the size, kept between 1.2 and 2.0: size 10 would give 0.8 and is raised,
    // size 40 would give 3.2 and is lowered.
    for (const Case& c : {Case{10, 1.2}, Case{18, 1.44}, Case{22, 1.76}, Case{40, 2.0}}) {
        EXPECT_NEAR(TimeSigToolGlyph(c.size).barWidth(), c.width, 1e-12) << c.size;
        EXPECT_DOUBLE_EQ(TimeSigToolGlyph(c.size).extent().width(), 1.2 * c.size);
    }
}

} // namespace
