// What the staff shows of the pointer: preview note and its ledger lines, grid, triplet badge and
// refusal, the Option marker and hints, the tie arcs by verdict and the pointer shape.
#include "sheet/interaction/staff_feedback.h"

#include "staff_click_fixture.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

constexpr Argb kDanger = 0xFFDC2626;
constexpr Argb kAccent = 0xFF3B82F6;

// Glyph metrics that know no font: glyphs fall back to their nominal sizes.
struct NoMetrics : GlyphMetrics {
    std::optional<double> advance(const QString&, char32_t, double) const override { return std::nullopt; }
    std::optional<QRectF> bounds(const QString&, char32_t, double) const override { return std::nullopt; }
    std::optional<QPointF> anchor(const QString&, char32_t, const QString&, double) const override {
        return std::nullopt;
    }
};
const NoMetrics kMetrics;

StaffFeedback feedback(const StaffClickBar& b, std::optional<QPointF> pointer, StaffModifiers mods = {},
                       int tupletRatio = 1, double noteValue = 1) {
    StaffFeedbackInput in;
    in.bar = &b;
    in.pointer = pointer;
    in.mods = mods;
    in.activeTupletRatio = tupletRatio;
    in.activeNoteValue = noteValue;
    in.height = 80;
    in.metrics = &kMetrics;
    in.accent = kAccent;
    in.danger = kDanger;
    return composeStaffFeedback(in);
}

int countColour(const DisplayList& items, Argb color, DrawItem::Kind kind) {
    return int(std::count_if(items.cbegin(), items.cend(),
                             [&](const DrawItem& i) { return i.color == color && i.kind == kind; }));
}

bool hasText(const DisplayList& items, const QString& text) {
    return std::any_of(items.cbegin(), items.cend(), [&](const DrawItem& i) { return i.text == text; });
}

} // namespace

TEST(StaffFeedback, PreviewLedgerLinesReachTheStepFromTheStaff) {
    struct Case {
        int step;
        QList<int> ledgers;
    };
    for (const Case& c : {Case{7, {6}}, Case{8, {6, 8}}, Case{4, {}}, Case{-5, {}}, Case{-7, {-6}},
                          Case{-10, {-6, -8, -10}}, Case{12, {6, 8, 10, 12}}}) {
        QList<int> steps;
        for (const DrawItem& i : previewLedgerItems(50, c.step, 40, kInk)) {
            EXPECT_DOUBLE_EQ(i.rect.width(), 20);
            steps << int(std::lround((40 - i.rect.center().y()) / 4.5));
        }
        EXPECT_EQ(steps, c.ledgers) << c.step;
    }
}

TEST(StaffFeedback, TheGridMarksHeadCentresUnlessAChordIsResized) {
    const StaffClickBar b = bar44();
    const DisplayList grid = staffGridItems(b, 2, -3.5, 58, false);
    QSet<double> xs;
    for (const DrawItem& i : grid) {
        xs.insert(i.points.first().x());
        EXPECT_LE(i.points.last().y() - i.points.first().y(), 2.5 + 1e-9);
    }
    // Eight half beats, the bar end left out, at the head centres.
    EXPECT_EQ(xs, (QSet<double>{32.5, 52.5, 72.5, 92.5, 112.5, 132.5, 152.5, 172.5}));
    EXPECT_EQ(grid.first().color, withAlpha(0xFF999999, 0.55));
    EXPECT_EQ(staffGridItems(b, 2, -3.5, 58, true).first().points.first().x(), 20);
    EXPECT_TRUE(staffGridItems(b, 0, -3.5, 58, false).isEmpty());
}

TEST(StaffFeedback, ThePreviewFollowsThePointerWithAGreenHeadOnChordTones) {
    StaffClickBar b = bar44({note(1, 1, 71)}, {chord("C7", 0, 4)});
    // Over the E line: a chord tone, drawn green at half opacity, with the target line on the grid.
    StaffFeedback f = feedback(b, at(b, 2, -4));
    EXPECT_TRUE(f.previewShown);
    EXPECT_GT(countColour(f.items, withAlpha(kChordToneGreen, 0.5), DrawItem::Kind::glyph), 0);
    EXPECT_EQ(countColour(f.items, kAccent, DrawItem::Kind::polyline), 1);
    EXPECT_EQ(f.pointerShape, StaffPointerShape::hidden);
    // Over the F space: not a chord tone.
    f = feedback(b, at(b, 2, -3));
    EXPECT_EQ(countColour(f.items, withAlpha(kChordToneGreen, 0.5), DrawItem::Kind::glyph), 0);
    EXPECT_GT(countColour(f.items, withAlpha(kInk, 0.5), DrawItem::Kind::glyph), 0);
    // On the taken slot a red dot; beside it none.
    f = feedback(b, at(b, 1, 0));
    EXPECT_EQ(countColour(f.items, kDanger, DrawItem::Kind::ellipse), 1);
    f = feedback(b, at(b, 1, 2));
    EXPECT_EQ(countColour(f.items, kDanger, DrawItem::Kind::ellipse), 0);
    // Without a pointer nothing at all; the grid stays while note edit mode asks for it.
    EXPECT_TRUE(feedback(b, std::nullopt).items.isEmpty());
}

TEST(StaffFeedback, TripletModeShowsTheBadgeAndRefusesWhereTheTripletDoesNotFit) {
    const StaffClickBar b = bar44();
    StaffFeedback f = feedback(b, at(b, 2.5), {}, 3, 1);
    EXPECT_TRUE(hasText(f.items, QStringLiteral("3")));
    EXPECT_EQ(countColour(f.items, kDanger, DrawItem::Kind::ellipse), 1);
    f = feedback(b, at(b, 2), {}, 3, 1);
    EXPECT_TRUE(hasText(f.items, QStringLiteral("3")));
    EXPECT_EQ(countColour(f.items, kDanger, DrawItem::Kind::ellipse), 0);
}

TEST(StaffFeedback, OptionMarksTheNoteToRemoveOrExplainsChordNotes) {
    const StaffClickBar b = bar44({note(0, 1, 71), rest(1, 1)}, {chord("C", 0, 4)});
    const StaffModifiers option{.option = true};
    StaffFeedback f = feedback(b, QPointF(b.xOf(0.5), 40), option);
    EXPECT_TRUE(f.deleteCursor);
    EXPECT_FALSE(f.previewShown);
    EXPECT_EQ(countColour(f.items, withAlpha(kDanger, 0.8), DrawItem::Kind::ellipse), 1);
    EXPECT_EQ(countColour(f.items, kDanger, DrawItem::Kind::ellipse), 1); // the cursor's disc
    EXPECT_FALSE(f.hint);
    // Over the rest and over empty staff under the chord: the hint, no cursor.
    for (const double beat : {1.5, 3.0}) {
        f = feedback(b, QPointF(b.xOf(beat), 40), option);
        EXPECT_FALSE(f.deleteCursor) << beat;
        EXPECT_EQ(f.hint, StaffHint::altAutoChord) << beat;
        EXPECT_EQ(f.hintAnchor, QPointF(b.xOf(beat) + 14, 54)) << beat;
    }
    // Without a chord there is nothing to explain.
    const StaffClickBar bare = bar44({rest(0, 4)});
    EXPECT_FALSE(feedback(bare, QPointF(bare.xOf(1), 40), option).hint);
}

TEST(StaffFeedback, ShiftArcsByVerdict) {
    const StaffModifiers shift{.shift = true};
    const Argb green = 0xFF2E7D32;
    struct Case {
        const char* name;
        QList<Note> notes;
        std::optional<Note> nextFirst;
        double beat;
        Argb dashColour; // 0: solid
    };
    for (const Case& c : {
             Case{"same pitch in the next bar", {note(0, 4, 64)}, note(0, 1, 64), 1, green},
             Case{"empty next bar", {note(0, 4, 64)}, std::nullopt, 1, kDanger},
             Case{"short notes in one beat",
                  {note(0, 0.25, 64), note(0.25, 0.25, 64)},
                  std::nullopt,
                  0.1,
                  kDanger},
             Case{"short notes across a beat",
                  {note(0.75, 0.25, 64), note(1, 0.25, 64)},
                  std::nullopt,
                  0.8,
                  green},
             Case{"already tied", {note(0, 2, 64, BowToNext::tie), note(2, 2, 64)}, std::nullopt, 1, 0},
         }) {
        StaffClickBar b = bar44(c.notes);
        b.nextFirstNote = c.nextFirst;
        const StaffFeedback f = feedback(b, QPointF(b.xOf(c.beat), 40), shift);
        EXPECT_EQ(f.hint, StaffHint::shiftClick) << c.name;
        EXPECT_EQ(f.pointerShape, StaffPointerShape::hand) << c.name;
        EXPECT_FALSE(f.previewShown) << c.name;
        if (c.dashColour) {
            EXPECT_GT(countColour(f.items, c.dashColour, DrawItem::Kind::polyline), 3) << c.name;
        } else {
            EXPECT_EQ(countColour(f.items, withAlpha(kDanger, 0.95), DrawItem::Kind::shape), 1) << c.name;
        }
    }
    // The short red arc of an empty next bar ends 12 after the head centre.
    StaffClickBar b = bar44({note(0, 4, 64)});
    const StaffFeedback f = feedback(b, QPointF(b.xOf(1), 40), shift);
    ASSERT_TRUE(f.arc);
    EXPECT_DOUBLE_EQ(f.arc->x2, b.xOf(0) + 7 + 12);
    double right = 0;
    for (const DrawItem& i : tieArcItems(*f.arc, kDanger)) {
        for (QPointF p : i.points)
            right = std::max(right, p.x());
    }
    EXPECT_NEAR(right, f.arc->x2 - 1, 0.01);
    // Once a Shift-click toggled a bow the arc goes until Shift is released.
    EXPECT_FALSE(feedback(b, QPointF(b.xOf(1), 40), {.shift = true, .shiftConsumed = true}).arc);
}

TEST(StaffFeedback, ShiftInNoteEditModeHintsShiftEnterAtTheSelectedNote) {
    StaffClickBar b = bar44({note(0, 1, 71), note(2, 1, 74)});
    b.noteEditMode = true;
    b.selectedNoteIndex = 1;
    const StaffFeedback f = feedback(b, QPointF(b.xOf(0.2), 10), {.shift = true});
    EXPECT_EQ(f.hint, StaffHint::shiftEnter);
    EXPECT_EQ(f.hintAnchor, QPointF(b.xOf(2) + 14, 40 - 2 * 4.5 + 14));
    EXPECT_FALSE(f.arc);
}

TEST(StaffFeedback, NoteEditModeShowsTheMoveIconAndTheKeyboardTakesThePreview) {
    StaffClickBar b = bar44();
    b.noteEditMode = true;
    StaffFeedback f = feedback(b, at(b, 1, 0));
    EXPECT_GT(countColour(f.items, kAccent, DrawItem::Kind::polygon), 0);
    // With the step cursor in the bar the pointer shows nothing, unless Option is held.
    b.cursorBeat = 2;
    f = feedback(b, at(b, 1, 0));
    EXPECT_FALSE(f.previewShown);
    EXPECT_TRUE(f.items.isEmpty());
}
