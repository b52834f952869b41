// Line-start headers: key signatures in both clefs with 0 to 7 sharps and flats, columns without a
// staff, the print header's pieces and the screen header's key text.
#include "sheet/engrave/line_headers.h"

#include "sheet/engrave/engraved_bar.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/time_signature.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::metrics;

namespace {

// The music-font digit glyphs of a display list, with their ink boxes.
struct Digit {
    // The box is in the coordinates of the display list, so digits can be compared with staff
    // heights and with each other.
    QChar glyph;
    QRectF ink;
};
// Keeps the order of the display list, on which the callers rely to tell numerator digits from
// denominator digits.
QList<Digit> timeSigDigits(const DisplayList& items) {
    QList<Digit> out;
    for (const DrawItem& i : items) {
        // The size test also keeps the at(0) below from reading an empty string, as items that are
        // not text or glyphs may carry none.
        if (i.family != QLatin1String("Petaluma") || i.text.size() != 1) continue;
        const char32_t g = i.text.at(0).unicode();
        // Ten consecutive code points, one for each digit. Other glyphs, such as clefs and
        // accidentals, fall outside the range.
        if (g < 0xE080 || g > 0xE089) continue;
        // The metrics give the box relative to the glyph's origin, and shifting it by the item's
        // position puts it where the ink is drawn.
        out << Digit{i.text.at(0), metrics().bounds(i.family, g, i.size)->translated(i.at)};
    }
    return out;
}

} // namespace

// Steps count from the middle line, upwards positive, two to a staff space. The first treble
// sharp, F on the top line, is therefore 4. The bass values are the treble ones less 2, for sharps
// and flats alike, and the order is that in which the accidentals are written.
TEST(LineHeaders, KeySignatureSteps) {
    struct Case {
        bool bass;
        int sharps;
        int flats;
        QList<int> steps;
    };
    const Case cases[] = {
        {false, 0, 0, {}},
        {false, 1, 0, {4}},
        {false, 4, 0, {4, 1, 5, 2}},
        {false, 7, 0, {4, 1, 5, 2, -1, 3, 0}},
        {false, 9, 0, {4, 1, 5, 2, -1, 3, 0}}, // more than seven are clamped
        {false, 0, 3, {0, 3, -1}},
        {false, 0, 7, {0, 3, -1, 2, -2, 1, -3}},
        {true, 2, 0, {2, -1}},
        {true, 7, 0, {2, -1, 3, 0, -3, 1, -2}},
        {true, 0, 5, {-2, 1, -3, 0, -4}},
        {true, 0, 12, {-2, 1, -3, 0, -4, -1, -5}},
        {false, 2, 3, {4, 1}}, // a key with sharps draws no flats
        {false, -2, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keySignatureSteps(c.bass, c.sharps, c.flats), c.steps) << c.sharps << "/" << c.flats;
    // Without accidentals there is still one column, holding 0, rather than an empty list.
    EXPECT_EQ(modeAColumns(0), QList<int>{0});
    EXPECT_EQ(modeAColumns(1), QList<int>{1});
    // Columns hold at most three and stay balanced, so four split into 2 and 2, not 3 and 1. The
    // extra brackets keep the macro from taking the comma in the braces as the end of an argument.
    EXPECT_EQ(modeAColumns(4), (QList<int>{2, 2}));
    EXPECT_EQ(modeAColumns(5), (QList<int>{3, 2}));
    EXPECT_EQ(modeAColumns(7), (QList<int>{3, 2, 2}));
}

TEST(LineHeaders, PrintHeaderPieces) {
    const PrintHeaderLayout three = printHeaderLayout({.height = 160, .flats = 3}, 200, metrics());
    // With a staff, the top 56 are kept free and the middle line is centred in the rest: 56 + 104
    // / 2 = 108.
    EXPECT_DOUBLE_EQ(three.middleY, 56 + (160 - 56) / 2.0);
    const double a = three.middleY;
    QList<QPointF> keys;
    int staffLines = 0;
    for (const DrawItem& i : three.items) {
        if (i.kind == DrawItem::Kind::rect) ++staffLines;
        if (i.kind == DrawItem::Kind::glyph && i.text == QString(QChar(0xE260))) keys << i.at;
    }
    EXPECT_EQ(staffLines, 5);
    // Three flats on steps 0, 3 and -1, at 6.75 a step, half the staff space of 13.5. Each is 12
    // further right than the last, and the same 19.5 is taken off each height.
    EXPECT_EQ(keys, (QList<QPointF>{{40, a - 19.5}, {52, a - 3 * 6.75 - 19.5}, {64, a + 6.75 - 19.5}}));
    // One more advance of 12 after the last flat at 64 ends the key signature. The time signature
    // follows 9 later, at 85.
    EXPECT_DOUBLE_EQ(three.keySigEnd, 76);
    EXPECT_DOUBLE_EQ(three.timeSigX, 85);
    EXPECT_DOUBLE_EQ(three.timeSigY, a - 21.068181818181817 * 1.32);
    // With no key signature the time signature moves up to where the accidentals would start: 40 +
    // 9 = 49.
    EXPECT_DOUBLE_EQ(printHeaderLayout({.height = 160}, 200, metrics()).timeSigX, 49);

    // Without the staff: 5 sharps in columns of 3 and 2.
    const PrintHeaderLayout columns =
        printHeaderLayout({.height = 120, .staff = false, .sharps = 5}, 200, metrics());
    QList<QPointF> sharps;
    for (const DrawItem& i : columns.items) {
        if (i.kind == DrawItem::Kind::rect) ADD_FAILURE() << "no staff lines without the staff";
        if (i.text == QString(QChar(0xE262))) sharps << i.at;
    }
    const double b = columns.middleY;
    // Without a staff only 39 are kept free at the top, so the middle is 39 + 81 / 2 = 79.5.
    EXPECT_DOUBLE_EQ(b, 39 + (120 - 39) / 2.0);
    // Accidentals in a column are 38.25 apart, and each column is centred on the middle by itself:
    // three lie at -38.25, 0 and 38.25, two at -19.125 and 19.125.
    EXPECT_EQ(sharps, (QList<QPointF>{{40, b - 38.25 - 19.5},
                                      {40, b - 19.5},
                                      {40, b + 38.25 - 19.5},
                                      {71.5, b - 19.125 - 19.5},
                                      {71.5, b + 19.125 - 19.5}}));
    // Columns are 31.5 wide, so the second one, starting at 71.5, ends at 103.
    EXPECT_DOUBLE_EQ(columns.keySigEnd, 103);

    // A line starting with a repeat: thick and thin bars, two dots and two wings at the right edge.
    const PrintHeaderLayout rep =
        printHeaderLayout({.height = 160, .startsWithRepeat = true}, 200, metrics());
    QList<QRectF> bars;
    int dots = 0;
    int wings = 0;
    for (const DrawItem& i : rep.items) {
        // Staff lines are rects too. The width limit leaves them out and keeps only the narrow
        // barlines.
        if (i.kind == DrawItem::Kind::rect && i.rect.width() < 5) bars << i.rect;
        if (i.kind == DrawItem::Kind::ellipse) ++dots;
        if (i.kind == DrawItem::Kind::shape) ++wings;
    }
    const double m = rep.middleY;
    // The list is compared in drawing order, thick bar first. Both are 54 high, four staff spaces
    // of 13.5, and so reach from the top staff line to the bottom one.
    EXPECT_EQ(bars, (QList<QRectF>{{200 - 27.75, m - 27, 3.75, 54}, {200 - 18, m - 27, 1.5, 54}}));
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(wings, 2);
    // Clefs: bass or treble glyph at size 60.
    const auto clefOf = [](const PrintHeaderLayout& l) {
        // The size of 60 is what tells the clef from the other glyphs. If none has it, the empty
        // result differs from either expected clef and the check fails.
        for (const DrawItem& i : l.items) {
            if (i.kind == DrawItem::Kind::glyph && i.size == 60) return i.text;
        }
        return QString();
    };
    EXPECT_EQ(clefOf(printHeaderLayout({.bassClef = true}, 100, metrics())), QString(QChar(smufl::fClef)));
    EXPECT_EQ(clefOf(printHeaderLayout({}, 100, metrics())), QString(QChar(smufl::gClef)));
}

TEST(LineHeaders, PrintHeaderTimeSignatureSitsOnTheStaffAfterTheKey) {
    struct Case {
        bool bass;
        int sharps;
        int flats;
        int num;
        int den;
    };
    // The cases cover an empty key, full keys in both directions, nine flats, which is more than a
    // signature holds, and a numerator of two digits.
    const Case cases[] = {{false, 0, 0, 4, 4},
                          {false, 0, 3, 3, 4},
                          {true, 7, 0, 12, 8},
                          {true, 0, 9, 6, 8},
                          {false, 5, 0, 2, 2}};
    for (const Case& c : cases) {
        const PrintHeaderLayout l = printHeaderLayout({.height = 160,
                                                       .bassClef = c.bass,
                                                       .sharps = c.sharps,
                                                       .flats = c.flats,
                                                       .timeSigNumerator = c.num,
                                                       .timeSigDenominator = c.den},
                                                      200, metrics());
        const QList<Digit> digits = timeSigDigits(l.items);
        const QString num = timeSigDigitGlyphs(c.num);
        const QString den = timeSigDigitGlyphs(c.den);
        // Has to stop the test on a mismatch, because the loop and the centre lines below index
        // digits, num and den by these sizes.
        ASSERT_EQ(digits.size(), num.size() + den.size()) << c.num << "/" << c.den;
        const double a = l.middleY;
        const double space = 13.5; // a staff space at scale 1.5
        for (qsizetype i = 0; i < digits.size(); ++i) {
            // Numerator digits come first in the list. For 12/8, indices 0 and 1 are the upper
            // number and index 2 is the lower one.
            const bool upper = i < num.size();
            EXPECT_EQ(digits[i].glyph, upper ? num[i] : den[i - num.size()]);
            // Numerators centred on the fourth line, denominators on the second, within a tenth of a space.
            EXPECT_NEAR(digits[i].ink.center().y(), upper ? a - space : a + space, 1.4)
                << c.num << "/" << c.den;
            // Never over the key signature.
            EXPECT_GE(digits[i].ink.left(), l.keySigEnd) << c.num << "/" << c.den;
        }
        // Upper and lower numbers share one centre line. Each digit is centred in a box of its own, so a
        // narrow "1" beside a wide "2" moves the pair's ink by a quarter of their width difference (2 px).
        const double upperMid = (digits.first().ink.left() + digits[num.size() - 1].ink.right()) / 2;
        const double lowerMid = (digits[num.size()].ink.left() + digits.last().ink.right()) / 2;
        EXPECT_NEAR(upperMid, lowerMid, 2.5) << c.num << "/" << c.den;
    }
    // Lines after the first show none.
    EXPECT_TRUE(timeSigDigits(printHeaderLayout({.showTimeSig = false}, 200, metrics()).items).isEmpty());
}

TEST(LineHeaders, ScreenHeaderContent) {
    const auto measure = [](const QString& text, double size, int) {
        return QSizeF(text.size() * size / 2, size);
    };
    struct Case {
        bool bass;
        int sharps;
        int flats;
        char32_t clef;
        char32_t accidental;
        int count;
    };
    const Case cases[] = {
        {false, 0, 0, smufl::gClef, 0, 0},
        {false, 0, 3, smufl::gClef, smufl::accidentalFlat, 3},
        {true, 7, 0, smufl::fClef, smufl::accidentalSharp, 7},
        {true, 11, 0, smufl::fClef, smufl::accidentalSharp, 7}, // clamped
        {false, 2, 4, smufl::gClef, smufl::accidentalSharp, 2}, // sharps win
    };
    for (const Case& c : cases) {
        const HeadBarContent content = headBarContent({.bassClef = c.bass,
                                                       .timeSigNumerator = 3,
                                                       .timeSigDenominator = 4,
                                                       .sharps = c.sharps,
                                                       .flats = c.flats,
                                                       .keyText = QStringLiteral("Key")},
                                                      metrics(), measure);
        int clefs = 0;
        int accidentals = 0;
        double textY = 0;
        for (const DrawItem& i : content.items) {
            if (i.text == QString::fromUcs4(&c.clef, 1)) ++clefs;
            // An accidental of 0 marks the case without a key signature, where there is no glyph
            // to look for.
            if (c.accidental && i.text == QString::fromUcs4(&c.accidental, 1)) ++accidentals;
            if (i.kind == DrawItem::Kind::text) textY = i.at.y();
        }
        EXPECT_EQ(clefs, 1) << c.sharps << "/" << c.flats;
        EXPECT_EQ(accidentals, c.count) << c.sharps << "/" << c.flats;
        EXPECT_EQ(timeSigDigits(content.items).size(), 2);
        // The key text closes the column: 10 under the row without a key signature, else 2 under it.
        const double row = 2 * 1.32 * timeSigDigitSize(1);
        // The position is the middle of the text, 7.5 below its top. With a key signature, 6 of
        // gap and 26 of height come before the text, giving row + 41.5 instead of row + 17.5.
        EXPECT_DOUBLE_EQ(textY, c.count ? row + 6 + 26 + 2 + 7.5 : row + 10 + 7.5);
        // The lower half of the text ends the column, with no margin below it.
        EXPECT_DOUBLE_EQ(content.size.height(), textY + 7.5);
    }
}

TEST(LineHeaders, ScreenHeaderKeyText) {
    // The two numbers are sharps and flats, and the one that is not zero is printed with its sign.
    // With std::nullopt nothing follows the bracket.
    EXPECT_EQ(headBarKeyText(QStringLiteral("Eb major"), 0, 3, std::nullopt),
              QStringLiteral("Eb major (3\u266D)"));
    // A given last argument is added unchanged after a middle dot.
    EXPECT_EQ(headBarKeyText(QStringLiteral("A major"), 3, 0, QStringLiteral("+2")),
              QStringLiteral("A major (3\u266F) \u00B7 +2"));
    // With neither sharps nor flats the bracket is left out altogether, rather than showing a
    // zero.
    EXPECT_EQ(headBarKeyText(QStringLiteral("C major"), 0, 0, std::nullopt), QStringLiteral("C major"));
}
