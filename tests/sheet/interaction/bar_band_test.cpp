// The band's bars and repeat grabs, the bar-click ranges, which menu a secondary press opens, the bar
// menu's rows for one and several bars, and the count fields' reading.
#include "sheet/interaction/bar_band.h"
#include "sheet/interaction/sheet_menus.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Builds a song with four bars to a line and one bar per entry, so an index into the list is also
// the index of the bar that ends with that barline.
SongPtr barlineSong(QList<Barline> lines) {
    SongFields f;
    f.barsPerLine = 4;
    for (Barline b : lines)
        f.bars.append(Bar::make({.endBarline = b}));
    return Song::make(std::move(f));
}

// Line 1 of a song of four-bar lines: bars 4 to 7, 100 wide from x 100.
BandLine secondLine() {
    // The right edges are listed by position in the line, so 200 is the end of bar 4 and 500 the
    // end of bar 7. The left edge of bar 4 is not among them; it comes from gridStart.
    return BandLine{.firstBar = 4, .barRightXs = {200, 300, 400, 500}, .barWidth = 100, .gridStart = 100};
}

} // namespace

TEST(BarBand, ABandSelectsTheBarsItTouchesEdgesIncluded) {
    // The third rectangle is null and must not be reported, yet it still takes up index 2, so the
    // last bar keeps index 3.
    const QList<QRectF> rects = {QRectF(0, 0, 100, 80), QRectF(100, 0, 100, 80), QRectF(),
                                 QRectF(0, 100, 100, 80)};
    // The band meets bar 0 and bar 3 in a single corner point each, at (100, 80) and (100, 100),
    // and bar 1 along its lower edge. QRectF::intersects would count none of these as a hit, so
    // the edge-inclusive test matters here.
    EXPECT_EQ(barsTouchingBand(rects, QRectF(QPointF(100, 80), QPointF(150, 100))), (QList<int>{0, 1, 3}));
    // This band has a negative width and height. Put in order it spans x 120 to 150 and y 10 to
    // 40, which lies inside bar 1.
    EXPECT_EQ(barsTouchingBand(rects, QRectF(QPointF(150, 40), QPointF(120, 10))),
              QList<int>{1}); // any corner order
    EXPECT_TRUE(barsTouchingBand(rects, QRectF(300, 300, 10, 10)).isEmpty());
}

// The result has three states: no value means the band is no grab and selects bars, an empty list
// means a grab that found no repeat barline, and a filled list names the bars whose end barline
// was grabbed. Merging the first two would turn a narrow drag over a normal barline into a bar
// selection.
TEST(BarBand, ANarrowBandGrabsRepeatBarlinesAndAWideOneDoesNot) {
    QList<Barline> lines(8, Barline::normal);
    lines[3] = Barline::repeatStart; // opens line 1
    lines[4] = Barline::repeatEnd;
    lines[6] = Barline::repeatBoth;
    const SongPtr song = barlineSong(lines);
    struct Case {
        double left;
        double right;
        std::optional<QList<int>> grab;
    };
    // With bars 100 wide the limit is 50, and it is exclusive: 175 to 224.9 is 49.9 wide and still
    // grabs bar 4 at x 200, while 175 to 225 does not. The limit applies to the distance between
    // the two ends, whichever comes first.
    const Case cases[] = {
        {195, 205, QList<int>{4}},   // across bar 4's repeat end
        {290, 310, QList<int>{}},    // across a normal barline: a grab of nothing
        {95, 105, QList<int>{3}},    // across the line's start: the bar before opens it
        {395, 405, QList<int>{6}},   // repeat both
        {195, 405, std::nullopt},    // half a bar or wider is no grab
        {205, 195, QList<int>{4}},   // either direction
        {175, 224.9, QList<int>{4}}, // just under half a bar
        {175, 225, std::nullopt},    // exactly half a bar
    };
    for (const Case& c : cases)
        EXPECT_EQ(repeatGrabForBand(*song, secondLine(), c.left, c.right), c.grab)
            << c.left << ".." << c.right;
    EXPECT_FALSE(repeatGrabForBand(*song, BandLine{}, 0, 1).has_value()); // a line without bars
}

TEST(BarBand, BarClicksMakeRangesFromTheBarClickedLast) {
    // With nothing selected and no earlier click, the result is the clicked bar alone, which
    // becomes the start for later ranges.
    BarClickResult r = barClick({}, std::nullopt, 3);
    EXPECT_EQ(r.bars, QList<int>{3});
    r = barClick(r.bars, r.lastClicked, 7);
    EXPECT_EQ(r.bars, (QList<int>{3, 4, 5, 6, 7}));
    // The range is rebuilt from bar 3 and replaces the old one, so bars 4 to 7 drop out. It is
    // listed in ascending order although the click went backwards.
    r = barClick(r.bars, r.lastClicked, 1);
    EXPECT_EQ(r.bars, (QList<int>{1, 2, 3}));
    // A range click leaves the starting bar as it was. Had it moved to 7 with the second click,
    // this third click would have given bars 1 to 7.
    EXPECT_EQ(r.lastClicked, 3);
    // The bar clicked last no longer selected: a fresh start.
    r = barClick({5}, 3, 8);
    // Bar 3 is missing from the selection {5}, so it cannot start a range. Bar 8 is selected alone
    // and takes over as the starting bar.
    EXPECT_EQ(r.bars, QList<int>{8});
    EXPECT_EQ(r.lastClicked, 8);
}

// Checks an order of precedence: note entry and the volta tool win over the bar under the pointer,
// then a bracket strip that belongs to a volta, then a repeat barline at an edge, and last the bar
// itself. A press that hits no bar opens the end insert panel.
TEST(SheetMenus, ASecondaryPressOpensTheMenuOfWhatLiesUnderIt) {
    QList<Barline> lines(8, Barline::normal);
    lines[1] = Barline::repeatStart;
    lines[2] = Barline::repeatEnd;
    lines[5] = Barline::repeatBoth;
    SongPtr song = barlineSong(lines);
    // The pair covers bars 2 and 3, so a press in the strip over bar 3 finds it, while the strip
    // over bar 0 finds none and falls through to the bar menu.
    song = song->copyWith({.voltaPairs = QList<VoltaPairPtr>{VoltaPair::make(2, 2, 3, 3)}});
    using Kind = SheetRightClickTarget::Kind;
    struct Case {
        SheetRightClickHit hit;
        Kind kind;
        int bar;
        Barline barline;
    };
    // A left edge is looked up as the end barline of the bar before: pressing at the left of bar 6
    // gives bar 5 and its repeatBoth. Bar 0 has no bar before it, and a normal barline has no
    // menu, so both cases give the menu of the pressed bar.
    const Case cases[] = {
        {{.noteEditMode = true, .bar = 2}, Kind::leaveStepCursor, 0, Barline::normal},
        {{.voltaToolActive = true, .bar = 2}, Kind::nothing, 0, Barline::normal},
        {{.barWithStrip = 3, .inBracketStrip = true}, Kind::voltaMenu, 0, Barline::normal},
        {{.barWithStrip = 0, .inBracketStrip = true, .bar = 0}, Kind::barMenu, 0, Barline::normal},
        {{}, Kind::endInsertPanel, 0, Barline::normal},
        {{.bar = 2, .onRightEdge = true}, Kind::barlineMenu, 2, Barline::repeatEnd},
        {{.bar = 3, .onRightEdge = true}, Kind::barMenu, 3, Barline::normal},
        {{.bar = 2, .onLeftEdge = true}, Kind::barlineMenu, 1, Barline::repeatStart},
        {{.bar = 6, .onLeftEdge = true}, Kind::barlineMenu, 5, Barline::repeatBoth},
        {{.bar = 4, .onLeftEdge = true}, Kind::barMenu, 4, Barline::normal},
        {{.bar = 0, .onLeftEdge = true}, Kind::barMenu, 0, Barline::normal},
    };
    for (const Case& c : cases) {
        const SheetRightClickTarget t = sheetRightClickTarget(*song, c.hit);
        EXPECT_EQ(t.kind, c.kind) << static_cast<int>(c.kind) << " " << c.bar;
        // The bar and barline columns count only for these two kinds; in the other rows they are
        // fillers and are not compared.
        if (c.kind == Kind::barlineMenu || c.kind == Kind::barMenu) {
            EXPECT_EQ(t.bar, c.bar);
            EXPECT_EQ(t.barline, c.barline);
        }
        if (c.kind == Kind::voltaMenu) {
            EXPECT_EQ(t.volta, song->voltaPairs.first());
        }
    }
    // A repeat count belongs to a barline that closes a repeat, so repeatBoth qualifies through
    // its closing half while repeatStart does not.
    EXPECT_TRUE(barlineMenuHasRepeatCount(Barline::repeatBoth));
    EXPECT_TRUE(barlineMenuHasRepeatCount(Barline::repeatEnd));
    EXPECT_FALSE(barlineMenuHasRepeatCount(Barline::repeatStart));
    EXPECT_FALSE(barlineMenuHasRepeatCount(Barline::finalDouble));
}

TEST(SheetMenus, TheBarMenuRowsFollowTheClickedBarAndTheSelection) {
    SongFields f;
    for (int i = 0; i < 8; ++i)
        f.bars.append(Bar::make());
    // The count sits on the first bar of the rest: 3 on bar 2 covers bars 2 to 4. Bars 3 and 4
    // carry no mark of their own.
    f.bars[2] = Bar::make({.multiRestCount = 3});
    f.bars[6] =
        Bar::make({.repeatPrevBar = true, .timeSigNumerator = 3, .timeSigDenominator = 4, .hidden = true});
    const SongPtr song = Song::make(std::move(f));
    const auto texts = [](const QList<BarMenuRow>& rows) {
        QList<BarMenuText> out;
        // Dividers are left out so that the expected lists hold just the readable rows. The
        // divider count is checked through the total: 12 texts and 2 dividers make 14.
        for (const BarMenuRow& r : rows)
            if (r.kind != BarMenuRow::Kind::divider) out << r.text;
        return out;
    };

    // One plain bar, nothing selected: no multi-bar-rest row, no time-signature removal.
    const BarMenuContext one = barMenuContext(*song, {}, 0, 0);
    EXPECT_EQ(one.count, 1);
    const QList<BarMenuRow> rows = barMenuRows(one);
    EXPECT_EQ(texts(rows),
              (QList<BarMenuText>{BarMenuText::insertBefore, BarMenuText::insertAfter, BarMenuText::hide,
                                  BarMenuText::repeatPrev, BarMenuText::timeSig, BarMenuText::copy,
                                  BarMenuText::delete_, BarMenuText::pasteOverwrite, BarMenuText::clearNotes,
                                  BarMenuText::sectionLine, BarMenuText::insertLineBefore,
                                  BarMenuText::insertLineAfter}));
    EXPECT_EQ(rows.size(), 14); // with two dividers
    for (const BarMenuRow& r : rows) {
        const bool selectable = r.kind == BarMenuRow::Kind::entry;
        // Paste is off because the clipboard count passed in is 0. Rows that are not entries, such
        // as dividers, must be disabled as well.
        EXPECT_EQ(r.enabled, selectable && r.text != BarMenuText::pasteOverwrite) << static_cast<int>(r.text);
        if (selectable) {
            ASSERT_TRUE(r.request.has_value());
            EXPECT_EQ(r.request->clickedBar, 0);
        }
    }
    // Index 2 is the hide row in the full list too, since no divider comes before it. Bar 0 is
    // visible, so the request asks to hide it.
    EXPECT_TRUE(rows[2].request->hide);

    // Three bars selected and two in the clipboard: counted labels, combine row, paste on.
    Selection three;
    // Given out of order on purpose; the targets checked at the end of this test must come back
    // sorted.
    three.bars = {7, 5, 6};
    const BarMenuContext many = barMenuContext(*song, three, 5, 2);
    const QList<BarMenuRow> manyRows = barMenuRows(many);
    const auto find = [&](BarMenuText t) {
        for (const BarMenuRow& r : manyRows)
            if (r.kind == BarMenuRow::Kind::entry && r.text == t) return r;
        // Records the failure without stopping, and the default row returned below lets the
        // remaining checks run. A fatal ASSERT would not compile in a lambda that returns a value.
        ADD_FAILURE() << static_cast<int>(t);
        return BarMenuRow{};
    };
    EXPECT_EQ(find(BarMenuText::hide).count, 3);
    EXPECT_EQ(find(BarMenuText::copy).count, 3);
    EXPECT_EQ(find(BarMenuText::delete_).count, 3);
    EXPECT_EQ(find(BarMenuText::multiRestCombine).count, 3);
    EXPECT_EQ(find(BarMenuText::multiRestCombine).glyph, BarMenuGlyph::arrowsTogether);
    // The paste label counts the bars in the clipboard, 2, and not the 3 selected ones.
    EXPECT_EQ(find(BarMenuText::pasteOverwrite).count, 2);
    EXPECT_TRUE(find(BarMenuText::pasteOverwrite).enabled);

    // A hidden bar that repeats the one before and has its own time signature.
    const QList<BarMenuRow> special = barMenuRows(barMenuContext(*song, {}, 6, 0));
    EXPECT_EQ(texts(special)[2], BarMenuText::show);
    // The row is a toggle: bar 6 is already hidden, so its request carries hide as false.
    EXPECT_FALSE(special[2].request->hide);
    EXPECT_EQ(special[2].glyph, BarMenuGlyph::eyeOpen);
    EXPECT_TRUE(texts(special).contains(BarMenuText::repeatPrevRemove));
    EXPECT_TRUE(texts(special).contains(BarMenuText::timeSigRemove));
    // This loop checks nothing if the row is absent; the contains check above is what makes sure
    // it is there.
    for (const BarMenuRow& r : special)
        if (r.text == BarMenuText::timeSigRemove) {
            EXPECT_TRUE(r.request->removeTimeSig);
        }

    // Inside a multi-bar rest: the split row, whatever is selected.
    const QList<BarMenuRow> rest = barMenuRows(barMenuContext(*song, {}, 3, 0));
    EXPECT_TRUE(texts(rest).contains(BarMenuText::multiRestDissolve));

    // The selection wins even when the clicked bar, 9, lies outside it. With no selection the
    // clicked bar is the one target.
    EXPECT_EQ(barMenuTargets(three, 9), (QList<int>{5, 6, 7}));
    EXPECT_EQ(barMenuTargets({}, 9), QList<int>{9});
}

// Results stay between 1 and the maximum of the field: text without a number and 0 both give 1,
// and 150 with a maximum of 99 gives 99.
TEST(SheetMenus, CountFieldsReadDigitsAndClamp) {
    struct Case {
        const char* text;
        int max;
        int count;
    };
    const Case cases[] = {{"3", 99, 3},    {"0", 99, 1},   {"", 99, 1},       {"abc", 99, 1},
                          {"150", 99, 99}, {"12", 99, 12}, {"999", 999, 999}, {"1000", 999, 999}};
    for (const Case& c : cases)
        EXPECT_EQ(countFromText(QString::fromLatin1(c.text), c.max), c.count) << c.text;
}
