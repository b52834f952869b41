// Barlines and repeat signs at both ends of a bar, repeat counts, print barline pieces, the repeat sign size.
#include "sheet/engrave/barlines.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Thick and thin lines of a painted barline as (centre x, width), in painting order.
QList<std::pair<double, double>> lines(const DisplayList& items) {
    // Keeps the painting order, so the expected lists below also fix which line is painted first.
    QList<std::pair<double, double>> out;
    for (const DrawItem& i : items) {
        if (i.kind == DrawItem::Kind::rect) out.append({i.rect.center().x(), i.rect.width()});
    }
    return out;
}
// Repeat dots are the ellipses; their centres are listed in painting order, so a pair of dots
// above each other gives the same x twice.
QList<double> dotXs(const DisplayList& items) {
    QList<double> out;
    for (const DrawItem& i : items) {
        if (i.kind == DrawItem::Kind::ellipse) out << i.rect.center().x();
    }
    return out;
}
// The wings of a repeat sign are the items painted as free shapes.
int wings(const DisplayList& items) {
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const DrawItem& i) { return i.kind == DrawItem::Kind::shape; }));
}
// Stands in for real font metrics so that positions do not depend on installed fonts: a character
// is 0.6 of the size wide and the weight is ignored. "3x" at size 16 measures 19.2 by 16.
QSizeF fixedMeasure(const QString& text, double size, int) {
    return QSizeF(text.size() * size * 0.6, size);
}

} // namespace

TEST(Barlines, EndAndStartBarlines) {
    const double W = 200;
    struct Case {
        const char* what;
        // Fields left out of a row keep the defaults of `BarlineInput`, so a row names just what
        // matters to it.
        BarlineInput in;
        QList<std::pair<double, double>> lines;
        QList<double> dots;
        int wings;
    };
    // At a right edge of 200 the thick line is 2.5 wide and flush, so its centre is 198.75; the
    // thin one is centred at 194 and the dots at 189.5. A repeat in both directions inside a line
    // moves 2.5 left, to 196.25, 191.5 and 187, and the start repeat in the next bar moves 2.5
    // right. At a line end or line head there is no such shift. Print scale multiplies distances
    // from the edge: 6 becomes 9, which puts the thin line at 191.
    const Case cases[] = {
        {"normal end: nothing", {.endBarline = Barline::normal}, {}, {}, 0},
        {"final thin: nothing", {.endBarline = Barline::finalThin}, {}, {}, 0},
        {"repeat start as end: nothing", {.endBarline = Barline::repeatStart}, {}, {}, 0},
        {"double on screen: the inner line", {.endBarline = Barline::doubleBarline}, {{196.5, 1}}, {}, 0},
        {"double in print: both",
         {.endBarline = Barline::doubleBarline, .edgeLine = true},
         {{199.5, 1}, {196.5, 1}},
         {},
         0},
        {"final double", {.endBarline = Barline::finalDouble}, {{198.75, 2.5}, {194, 1}}, {}, 0},
        {"repeat end", {.endBarline = Barline::repeatEnd}, {{198.75, 2.5}, {194, 1}}, {189.5, 189.5}, 2},
        {"repeat both inside a line",
         {.endBarline = Barline::repeatBoth},
         {{196.25, 2.5}, {191.5, 1}},
         {187, 187},
         2},
        {"repeat both at a line end",
         {.lastInLine = true, .endBarline = Barline::repeatBoth},
         {{198.75, 2.5}, {194, 1}},
         {189.5, 189.5},
         2},
        {"start repeat at a line head",
         {.firstInLine = true, .startBarline = Barline::repeatBoth},
         {{1.25, 2.5}, {6, 1}},
         {10.5, 10.5},
         2},
        {"start repeat inside a line",
         {.startBarline = Barline::repeatBoth},
         {{3.75, 2.5}, {8.5, 1}},
         {13, 13},
         2},
        {"start repeat not drawn", {.startBarline = Barline::repeatStart, .drawStart = false}, {}, {}, 0},
        {"section double at the start", {.sectionDoubleAtStart = true}, {{0.5, 1}, {4, 1}}, {}, 0},
        {"print scale",
         {.endBarline = Barline::finalDouble, .scale = 1.5},
         {{200 - 1.875, 3.75}, {191, 1.5}},
         {},
         0},
    };
    for (const Case& c : cases) {
        const DisplayList items = barlineItems(c.in, W, 80, fixedMeasure);
        // The expected positions are multiples of an eighth, which doubles hold exactly, so the
        // lists are compared without a tolerance.
        EXPECT_EQ(lines(items), c.lines) << c.what;
        EXPECT_EQ(dotXs(items), c.dots) << c.what;
        EXPECT_EQ(wings(items), c.wings) << c.what;
    }
    // Dots sit one step above and below the middle, in the two middle spaces.
    const DisplayList rep =
        barlineItems({.endBarline = Barline::repeatEnd, .top = 20, .bottom = 56}, W, 80, fixedMeasure);
    QList<double> ys;
    for (const DrawItem& i : rep) {
        if (i.kind == DrawItem::Kind::ellipse) ys << i.rect.center().y();
    }
    // Lines from 20 to 56 give four spaces of 9 with the middle at 38, so the dots lie 4.5 above
    // and below it.
    EXPECT_EQ(ys, (QList<double>{33.5, 42.5}));
    // A start colour paints the start repeat only.
    const DisplayList coloured = barlineItems(
        {.endBarline = Barline::repeatEnd, .startBarline = Barline::repeatStart, .startColor = 0xFF00FF00}, W,
        80, fixedMeasure);
    // The end barline is painted before the start repeat, so the first item shows the default ink
    // and the last one the given colour.
    EXPECT_EQ(coloured.first().color, kBarlineInk);
    EXPECT_EQ(coloured.last().color, 0xFF00FF00u);
}

TEST(Barlines, RepeatCount) {
    // Returns a copy of the first text item, because the display list is gone when the lambda
    // returns; an empty result means no count was drawn.
    const auto count = [](int n, Barline end) {
        const DisplayList items =
            barlineItems({.endBarline = end, .repeatCount = n, .top = 30}, 200, 80, fixedMeasure);
        for (const DrawItem& i : items) {
            if (i.kind == DrawItem::Kind::text) return std::optional<DrawItem>(i);
        }
        return std::optional<DrawItem>();
    };
    // Playing twice is what a plain repeat sign already says, so a count appears from 3 upwards,
    // and just where the bar ends in a repeat.
    EXPECT_FALSE(count(2, Barline::repeatEnd));
    EXPECT_FALSE(count(3, Barline::finalDouble));
    const std::optional<DrawItem> three = count(3, Barline::repeatEnd);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->text, QStringLiteral("3x"));
    EXPECT_EQ(three->weight, 700);
    // Its box: right end 14 from the bar's right edge, bottom 5 above the top of the lines.
    const QSizeF size = fixedMeasure(QStringLiteral("3x"), 16, 700);
    // `at` is the centre of the text. With a box of 19.2 by 16 that makes x = 186 - 9.6 = 176.4
    // and y = 25 - 8 = 17.
    EXPECT_DOUBLE_EQ(three->at.x() + size.width() / 2, 200 - 14);
    EXPECT_DOUBLE_EQ(three->at.y() + size.height() / 2, 30 - 5);
    // Clamped into the box.
    const DisplayList tight =
        barlineItems({.endBarline = Barline::repeatBoth, .repeatCount = 12}, 10, 80, fixedMeasure);
    // The text is 16 high, so a centre at 8 puts its upper edge exactly at 0 instead of above the
    // bar's box. The count is painted last, which is why the last item is read.
    EXPECT_DOUBLE_EQ(tight.last().at.y() - 8, 0);
}

TEST(Barlines, RepeatWings) {
    // The line runs from y = 10 to y = 100 at x = 50, and +1 points the wings to the right. The
    // upper wing is the first item, the lower one the second.
    const DisplayList w = repeatFlagItems(kInk, 100, 10, +1, 2.5, 1, 50);
    ASSERT_EQ(w.size(), 2);
    // The upper wing leaves the line 2 inside its end; its tip lies about 15.2 to the side and 10.7 beyond.
    const QPointF base = (w[0].points[0] + w[0].points[2]) / 2;
    EXPECT_NEAR(base.x(), 50, 1e-9);
    EXPECT_NEAR(base.y(), 12, 1e-9);
    const QPointF tip = (w[0].points[4] + w[0].points[6]) / 2;
    EXPECT_NEAR(tip.x() - 50, 15.17, 0.01);
    // Measured from the base at 12, not from the line's end at 10: 12.73 less the 2 inside leaves
    // the 10.7 beyond.
    EXPECT_NEAR(12 - tip.y(), 12.73, 0.01);
    // Pointing left mirrors it; the lower wing mirrors it vertically.
    const DisplayList left = repeatFlagItems(kInk, 100, 10, -1, 2.5, 1, 50);
    EXPECT_NEAR((left[0].points[4].x() + left[0].points[6].x()) / 2, 50 - 15.17, 0.01);
    // The lower base lies 2 inside the end at 100, so at 98, and the tip is the same 12.73 further
    // down.
    EXPECT_NEAR((w[1].points[4].y() + w[1].points[6].y()) / 2, 98 + 12.73, 0.01);
}

TEST(Barlines, PrintBarlineParts) {
    using P = PrintBarlinePart;
    struct Case {
        const char* what;
        Barline end;
        // The flags are passed by position in this order, so a row with two of them swapped would
        // still compile.
        bool afterHeader, first, last, modeB, prevHidden, section;
        QSet<P> parts;
    };
    // The header rows differ in the mode alone: mode A adds a line-start barline, mode B does not.
    // A double barline yields no right part here, just the line after the hidden bar. At a line
    // end a repeat start still gets the line-end barline, since it draws nothing at the end of its
    // own bar, while a repeat end yields no part.
    const Case cases[] = {
        {"inside a line", Barline::normal, false, false, false, true, false, false, {P::rightNormal}},
        {"final thin counts as normal",
         Barline::finalThin,
         false,
         false,
         false,
         true,
         false,
         false,
         {P::rightNormal}},
        {"line start in mode A",
         Barline::normal,
         true,
         true,
         false,
         false,
         false,
         false,
         {P::rightNormal, P::leftLineStart}},
        {"after a print header in mode B",
         Barline::normal,
         true,
         true,
         false,
         true,
         false,
         false,
         {P::rightNormal}},
        {"after a hidden bar",
         Barline::doubleBarline,
         false,
         false,
         false,
         true,
         true,
         false,
         {P::leftAfterHidden}},
        {"section at the line head",
         Barline::normal,
         false,
         true,
         false,
         true,
         false,
         true,
         {P::rightNormal, P::leftSectionDouble}},
        {"line end", Barline::normal, false, false, true, true, false, false, {P::rightLineEnd}},
        {"repeat start at a line end",
         Barline::repeatStart,
         false,
         false,
         true,
         true,
         false,
         false,
         {P::rightLineEnd}},
        {"repeat end at a line end", Barline::repeatEnd, false, false, true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printBarlineParts(c.end, c.afterHeader, c.first, c.last, c.modeB, c.prevHidden, c.section),
                  c.parts)
            << c.what;
    }
    const DisplayList items = printBarlinePartItems({P::rightNormal, P::leftSectionDouble}, 300, 60, 1.5, 0);
    // One line for the right part and two for the section double. The right one comes first,
    // although a `QSet` itself has no fixed order.
    ASSERT_EQ(items.size(), 3);
    // At scale 1.5 the line is 2.25 wide with its right edge on 300, and 55.5 high, centred on y =
    // 60.
    EXPECT_EQ(items[0].rect, QRectF(300 - 2.25, 60 - 27.75, 2.25, 55.5));
    // The second section line starts at 3.5 * 1.5 = 5.25, the scaled left edge of the line centred
    // at 4 in the barline table above.
    EXPECT_EQ(items[2].rect.left(), 5.25);
}

TEST(Barlines, OneBarRepeatSignSize) {
    EXPECT_NEAR(
        barRepeatGlyphSize(QStringLiteral("Norfolk PlainChords Std"), 33.8, QStringLiteral("Sebastian")),
        0.752 * 33.8 / 0.507, 1e-9);
    EXPECT_NEAR(barRepeatGlyphSize(QStringLiteral("PetalumaScript"), 60, QStringLiteral("Bravura")),
                0.778 * 60 / 0.529, 1e-9);
    // An empty font name, a size of 0 and an unknown music font fall back to 0.722, 18 and 0.529,
    // which gives about 24.57 instead of a sign of size zero.
    EXPECT_NEAR(barRepeatGlyphSize(QString(), 0, QStringLiteral("Unknown")), 0.722 * 18 / 0.529, 1e-9);
    // Repeats the first case with the finished number, 0.752 * 33.8 / 0.507 = 50.13, so the result
    // is also pinned without the formula.
    EXPECT_NEAR(
        barRepeatGlyphSize(QStringLiteral("Norfolk PlainChords Std"), 33.8, QStringLiteral("Sebastian")),
        50.13, 0.01);
}
