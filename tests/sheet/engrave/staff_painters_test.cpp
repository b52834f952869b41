// Ledger lines in both clefs, rhythm slashes and the multi-bar rest.
#include "sheet/engrave/staff_painters.h"

#include "model/pitch.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Checks ledger lines, rhythm slashes and the multi-bar rest by item counts and exact coordinates,
// without painting anything. Ledger rectangles are turned back into staff steps, half a line gap
// of 4.5 each, counted upwards from the middle line. Heights grow downwards, hence the
// subtraction: a centre at 87 with the middle at 60 gives -27 / 4.5 = -6. This holds for rows of
// scale 1 only.
QList<int> ledgerSteps(const DisplayList& items, const RowGeometry& row) {
    QList<int> steps;
    for (const DrawItem& i : items)
        steps << static_cast<int>(std::lround((row.middleY - i.rect.center().y()) / 4.5));
    return steps;
}

ResolvedEntry at(double start, int pitch) {
    return {Note{.startBeat = start, .lengthBeats = 1, .pitchMidi = pitch}, false};
}

} // namespace

TEST(StaffPainters, LedgerLinesInBothClefs) {
    struct Case {
        int pitch;
        int clef;
        QList<int> steps;
    };
    // The staff's own lines are steps -4 to 4, so ledger lines begin at 6 and -6 and continue on
    // even steps. Pitch 62 sits at -5, directly below the staff, and needs none; 57 sits at -8 and
    // needs two. Pitch 61 is placed like 60, as a sharpened C.
    const Case cases[] = {
        {60, 0, {-6}},
        {62, 0, {}},
        {57, 0, {-6, -8}},
        {81, 0, {6}},
        {84, 0, {6, 8}},
        {61, 0, {-6}},
        {79, 0, {}},
        {40, kBassClefStepOffset, {-6}},
        {36, kBassClefStepOffset, {-6, -8}},
        {60, kBassClefStepOffset, {6}},
        {57, kBassClefStepOffset, {}},
    };
    for (const Case& c : cases) {
        const RowGeometry row{.left = 0, .pxPerBeat = 40, .middleY = 60, .clefStepOffset = c.clef};
        const DisplayList items = ledgerLineItems(row, {at(0, c.pitch)}, {});
        EXPECT_EQ(ledgerSteps(items, row), c.steps) << c.pitch << " clef " << c.clef;
        for (const DrawItem& i : items) {
            EXPECT_DOUBLE_EQ(i.rect.width(), 20);
            EXPECT_DOUBLE_EQ(i.rect.center().x(), 7);
        }
    }
}

TEST(StaffPainters, LedgerLinesAreSharedAndFollowSpeltSteps) {
    const RowGeometry row{.left = 0, .pxPerBeat = 40, .middleY = 60, .scale = 1.5};
    // A chord below the staff draws its shared lines once.
    const DisplayList chord = ledgerLineItems(row, {at(0, 57), at(0, 60)}, {});
    // Pitch 57 needs -6 and -8 and pitch 60 needs -6 again; the shared line counts once, which
    // leaves two. The width is 20 * 1.5.
    EXPECT_EQ(chord.size(), 2);
    EXPECT_DOUBLE_EQ(chord[0].rect.width(), 30);
    // A spelt step wins over the pitch: Db written on D has none.
    EXPECT_TRUE(ledgerLineItems(row, {at(0, 61)}, {.steps = {{0, -5}}}).isEmpty());
    // A fixed centre and a shift.
    EXPECT_DOUBLE_EQ(ledgerLineItems(row, {at(1, 60)}, {.fixedX = -20}).first().rect.center().x(), -20);
    LedgerLines shifted;
    shifted.xShift = [](int) { return 12.0; };
    // Beat 1 lies at 40, the head's centre 7 further, then the shift is added. Unlike the width,
    // the 7 does not grow with the scale of 1.5.
    EXPECT_DOUBLE_EQ(ledgerLineItems(row, {at(1, 60)}, shifted).first().rect.center().x(), 40 + 7 + 12);
}

TEST(StaffPainters, SlashesAndMultiRest) {
    const RowGeometry row{.left = 10, .pxPerBeat = 40, .middleY = 60};
    const auto block = [](double start, double length) {
        return ChordBar{.startBeat = start, .lengthBeats = length, .chord = QStringLiteral("C")};
    };
    // A beat that has only begun still gets its slash: 1.5 beats give two and 0.4 gives one, while
    // a length of zero gives none.
    EXPECT_EQ(staffSlashItems(row, {block(0, 1.5)}, false).size(), 2);
    EXPECT_EQ(staffSlashItems(row, {block(0, 0.4)}, false).size(), 1);
    EXPECT_TRUE(staffSlashItems(row, {block(1, 0)}, false).isEmpty());
    const DrawItem slash = staffSlashItems(row, {block(0, 1)}, true).first();
    // The slash is centred in its beat, at 10 + 40 / 2 = 30, and rises from lower left to upper
    // right, 13.5 to either side of the middle line.
    EXPECT_EQ(slash.points, (QList<QPointF>{QPointF(10 + 20 - 7, 73.5), QPointF(10 + 20 + 7, 46.5)}));
    EXPECT_EQ(slash.strokeWidth, 4);
    RowGeometry flat = row;
    flat.pxPerBeat = 0;
    EXPECT_TRUE(staffSlashItems(flat, {block(0, 4)}, false).isEmpty());

    const DisplayList rest = multiRestItems(200, 60, 1, kInk, 10);
    ASSERT_EQ(rest.size(), 3);
    EXPECT_EQ(rest[0].rect, QRectF(17.2, 55.5, 200 - 2 * 17.2, 9));
    EXPECT_EQ(rest[2].rect.right(), 200 - 17.2);
    // The limit lies between these two widths: with 23.3 left between the margins of 10 nothing is
    // drawn, with 23.5 the whole sign is.
    EXPECT_TRUE(multiRestItems(2 * 10 + 23.3, 60, 1, kInk, 10).isEmpty());
    EXPECT_EQ(multiRestItems(2 * 10 + 23.5, 60, 1, kInk, 10).size(), 3);
}
