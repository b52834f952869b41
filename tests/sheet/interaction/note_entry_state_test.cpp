// Note entry's own state: the pending accidental shows only where it was set, and the cursor and
// the last selected note follow inserted and deleted bars.

#include "sheet/interaction/note_entry_state.h"

#include <gtest/gtest.h>

using namespace cv;

TEST(NoteEntryState, ThePendingAccidentalShowsOnlyAtThePositionItWasSetAt) {
    struct Row {
        const char* name;
        std::optional<StepCursor> cursor;
        std::optional<int> shown;
    };
    const PendingAccidental sharp{.accidental = 1, .bar = 2, .beat = 1.5, .step = 3};
    const QList<Row> rows{
        {"at its position", StepCursor{2, 1.5, 3}, 1},
        {"within the beat's tolerance", StepCursor{2, 1.50005, 3}, 1},
        {"another step", StepCursor{2, 1.5, 4}, std::nullopt},
        {"another beat", StepCursor{2, 2.0, 3}, std::nullopt},
        {"another bar", StepCursor{3, 1.5, 3}, std::nullopt},
        {"no cursor", std::nullopt, std::nullopt},
    };
    for (const Row& r : rows) {
        NoteEntryState s{.stepCursor = r.cursor, .cursorAccidental = sharp};
        EXPECT_EQ(s.cursorAccidentalShown(), r.shown) << r.name;
    }
    EXPECT_FALSE((NoteEntryState{.stepCursor = StepCursor{2, 1.5, 3}}.cursorAccidentalShown()))
        << "nothing pending";
}

TEST(NoteEntryState, TheCursorAndTheLastNoteFollowTheirBarsAndGoWithADeletedOne) {
    // Bars 3 and 4 deleted: 5 and later move down two, earlier ones stay.
    const BarIndexMap deleted = [](int bar) -> std::optional<int> {
        if (bar == 3 || bar == 4) return std::nullopt;
        return bar > 4 ? bar - 2 : bar;
    };
    struct Row {
        int bar;
        std::optional<int> expected;
    };
    for (const Row r : {Row{1, 1}, Row{3, std::nullopt}, Row{4, std::nullopt}, Row{7, 5}}) {
        NoteEntryState s{.stepCursor = StepCursor{r.bar, 0.5, -2},
                         .kompassPosition = QPointF(10, 20),
                         .kompassParked = true,
                         .lastSelectedNote = NoteRef{r.bar, 1}};
        s.renumberBars(deleted);
        if (r.expected) {
            EXPECT_EQ(s.stepCursor, (StepCursor{*r.expected, 0.5, -2})) << r.bar;
            EXPECT_EQ(s.lastSelectedNote, (NoteRef{*r.expected, 1})) << r.bar;
        } else {
            EXPECT_FALSE(s.stepCursor) << r.bar;
            EXPECT_FALSE(s.lastSelectedNote) << r.bar;
        }
        // What does not name a bar stays.
        EXPECT_EQ(s.kompassPosition, QPointF(10, 20)) << r.bar;
        EXPECT_TRUE(s.kompassParked) << r.bar;
    }
}
