// Line-start headers: key signatures in both clefs with 0 to 7 sharps and flats, columns without a
// staff, the print header's pieces and the screen header's key text.
#include "sheet/engrave/line_headers.h"

#include "sheet/engrave/glyph_metrics.h"

#include <gtest/gtest.h>

using namespace cv;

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
    EXPECT_EQ(modeAColumns(0), QList<int>{0});
    EXPECT_EQ(modeAColumns(1), QList<int>{1});
    EXPECT_EQ(modeAColumns(4), (QList<int>{2, 2}));
    EXPECT_EQ(modeAColumns(5), (QList<int>{3, 2}));
    EXPECT_EQ(modeAColumns(7), (QList<int>{3, 2, 2}));
}

TEST(LineHeaders, PrintHeaderPieces) {
    const PrintHeaderLayout three = printHeaderLayout({.height = 160, .flats = 3}, 200);
    EXPECT_DOUBLE_EQ(three.middleY, 56 + (160 - 56) / 2.0);
    const double a = three.middleY;
    QList<QPointF> keys;
    int staffLines = 0;
    for (const DrawItem& i : three.items) {
        if (i.kind == DrawItem::Kind::rect) ++staffLines;
        if (i.kind == DrawItem::Kind::glyph && i.text == QString(QChar(0xE260))) keys << i.at;
    }
    EXPECT_EQ(staffLines, 5);
    EXPECT_EQ(keys, (QList<QPointF>{{40, a - 19.5}, {52, a - 3 * 6.75 - 19.5}, {64, a + 6.75 - 19.5}}));
    EXPECT_DOUBLE_EQ(three.keySigEnd, 76);
    EXPECT_DOUBLE_EQ(three.timeSigX, 85);
    EXPECT_DOUBLE_EQ(three.timeSigY, a - 21.068181818181817 * 1.32);
    EXPECT_DOUBLE_EQ(printHeaderLayout({.height = 160}, 200).timeSigX, 49);

    // Without the staff: 5 sharps in columns of 3 and 2.
    const PrintHeaderLayout columns = printHeaderLayout({.height = 120, .staff = false, .sharps = 5}, 200);
    QList<QPointF> sharps;
    for (const DrawItem& i : columns.items) {
        if (i.kind == DrawItem::Kind::rect) ADD_FAILURE() << "no staff lines without the staff";
        if (i.text == QString(QChar(0xE262))) sharps << i.at;
    }
    const double b = columns.middleY;
    EXPECT_DOUBLE_EQ(b, 39 + (120 - 39) / 2.0);
    EXPECT_EQ(sharps, (QList<QPointF>{{40, b - 38.25 - 19.5},
                                      {40, b - 19.5},
                                      {40, b + 38.25 - 19.5},
                                      {71.5, b - 19.125 - 19.5},
                                      {71.5, b + 19.125 - 19.5}}));
    EXPECT_DOUBLE_EQ(columns.keySigEnd, 103);

    // A line starting with a repeat: thick and thin bars, two dots and two wings at the right edge.
    const PrintHeaderLayout rep = printHeaderLayout({.height = 160, .startsWithRepeat = true}, 200);
    QList<QRectF> bars;
    int dots = 0;
    int wings = 0;
    for (const DrawItem& i : rep.items) {
        if (i.kind == DrawItem::Kind::rect && i.rect.width() < 5) bars << i.rect;
        if (i.kind == DrawItem::Kind::ellipse) ++dots;
        if (i.kind == DrawItem::Kind::shape) ++wings;
    }
    const double m = rep.middleY;
    EXPECT_EQ(bars, (QList<QRectF>{{200 - 27.75, m - 27, 3.75, 54}, {200 - 18, m - 27, 1.5, 54}}));
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(wings, 2);
    // Clefs: bass or treble glyph at size 60.
    const auto clefOf = [](const PrintHeaderLayout& l) {
        for (const DrawItem& i : l.items) {
            if (i.kind == DrawItem::Kind::glyph && i.size == 60) return i.text;
        }
        return QString();
    };
    EXPECT_EQ(clefOf(printHeaderLayout({.bassClef = true}, 100)), QString(QChar(smufl::fClef)));
    EXPECT_EQ(clefOf(printHeaderLayout({}, 100)), QString(QChar(smufl::gClef)));
}

TEST(LineHeaders, ScreenHeaderKeyText) {
    EXPECT_EQ(headBarKeyText(QStringLiteral("Eb major"), 0, 3, std::nullopt),
              QStringLiteral("Eb major (3\u266D)"));
    EXPECT_EQ(headBarKeyText(QStringLiteral("A major"), 3, 0, QStringLiteral("+2")),
              QStringLiteral("A major (3\u266F) \u00B7 +2"));
    EXPECT_EQ(headBarKeyText(QStringLiteral("C major"), 0, 0, std::nullopt), QStringLiteral("C major"));
}
