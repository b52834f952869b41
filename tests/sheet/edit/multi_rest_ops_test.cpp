// Making and dissolving multi-bar rests from the selection, and rest swallowing.
#include "sheet/edit/multi_rest_ops.h"

#include "edit_fixtures.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

// The bars are selected out of order as 5, 3, 4, 6, yet they form one run from 3 to 6. The count
// of 4 therefore lands on bar 3, the lowest index, not on the bar picked first. Applying the
// outcome also shrinks the selection to that head bar and drops the chord selection.
TEST(MultiRestOps, MakeAndDissolveFromTheSelection) {
    EditDocument doc(emptySong(8));
    doc.selection().bars = {5, 3, 4, 6};
    doc.selection().chords = {{1, 0}};
    doc.apply(toggleMultiRestOnSelection(*doc.song(), doc.selection(), std::nullopt));
    EXPECT_EQ(doc.song()->bars[3]->multiRestCount, 4);
    EXPECT_EQ(doc.selection().bars, QList<int>{3});
    EXPECT_TRUE(doc.selection().chords.isEmpty());

    // Bar 4 carries no count itself; it is only covered by the rest that starts at bar 3. The
    // toggle has to find that head and dissolve the rest from there, and the selection moves back
    // to bar 3.
    doc.selection().bars = {4};
    doc.apply(toggleMultiRestOnSelection(*doc.song(), doc.selection(), std::nullopt));
    EXPECT_FALSE(doc.song()->bars[3]->multiRestCount.has_value());
    EXPECT_EQ(doc.selection().bars, QList<int>{3});
    EXPECT_EQ(doc.undoStack().size(), 2);
}

// A refusal gives a message id and arguments instead of a new song. Bar 6 holds the only chord, so
// bars 5 and 6 are neighbours but not blank. A fallback bar counts as a selection of one bar,
// hence the same tooShort answer.
TEST(MultiRestOps, Refusals) {
    QList<BarPtr> bars = emptyBars(8);
    bars[6] = Bar::make({.chordBars = {chordAt("C", 0, 4)}});
    const SongPtr song = songWith(bars);
    const struct {
        const char* name;
        QList<int> selected;
        std::optional<int> fallback;
        QString message;
        QStringList args;
    } rows[] = {
        {"not contiguous", {2, 4}, {}, QStringLiteral("multiRestNeedsContiguous"), {}},
        {"a single bar", {2}, {}, QStringLiteral("labelForMultiRestBlock"), {QStringLiteral("tooShort")}},
        {"fallback bar alone", {}, 2, QStringLiteral("labelForMultiRestBlock"), {QStringLiteral("tooShort")}},
        {"a bar with a chord",
         {5, 6},
         {},
         QStringLiteral("labelForMultiRestBlock"),
         {QStringLiteral("notBlank")}},
    };
    // A fresh document per row keeps the undo check meaningful: a refused outcome must be turned
    // down by apply and leave nothing to undo.
    for (const auto& row : rows) {
        EditDocument doc(song);
        doc.selection().bars = row.selected;
        const EditOutcome o = toggleMultiRestOnSelection(*song, doc.selection(), row.fallback);
        ASSERT_TRUE(o.refusal.has_value()) << row.name;
        EXPECT_EQ(o.refusal->messageId, row.message) << row.name;
        EXPECT_EQ(o.refusal->args, row.args) << row.name;
        EXPECT_FALSE(doc.apply(o)) << row.name;
        EXPECT_FALSE(doc.canUndo()) << row.name;
    }
    // Nothing selected and no fallback, a bar without a rest, and index 30 in a song of 8 bars
    // simply change nothing.
    EXPECT_FALSE(toggleMultiRestOnSelection(*song, Selection{}, std::nullopt).changesSong());
    EXPECT_FALSE(dissolveMultiRest(*song, 3).changesSong());
    EXPECT_FALSE(dissolveMultiRest(*song, 30).changesSong());
}

// The note before a rest grows over it: beat 1.5 falls in the rest at 1 to 2, so the note at 0 to
// 1 becomes 0 to 2. A rest with no note directly before it is handled but refused with a message,
// while a triplet before it leaves the call unhandled.
TEST(MultiRestOps, RestSwallowing) {
    const double m = 1.0 / 3.0;
    const struct {
        const char* name;
        QList<Note> notes;
        double beat;
        bool handled;
        std::optional<QString> message;
        QList<std::pair<double, double>> after; // empty: unchanged
    } rows[] = {
        {"rest after a note", {note(0, 1), rest(1, 1), note(2, 2)}, 1.5, true, {}, {{0, 2}, {2, 2}}},
        {"rest at the bar start",
         {rest(0, 1), note(1, 1)},
         0.5,
         true,
         QStringLiteral("restNeedsNoteBefore"),
         {}},
        {"rest after a rest",
         {note(0, 1), rest(1, 1), rest(2, 1)},
         2.5,
         true,
         QStringLiteral("restNeedsNoteBefore"),
         {}},
        {"rest after a triplet",
         {triplet(0, m, 0), triplet(m, m, 1), triplet(2 * m, m, 2), rest(1, 1)},
         1.5,
         false,
         {},
         {}},
        {"a note under the beat", {note(0, 1), rest(1, 1)}, 0.5, false, {}, {}},
    };
    for (const auto& row : rows) {
        const SongPtr song = songWithBar(1, 0, {.notes = row.notes});
        const EditOutcome o = swallowRestAt(*song, 0, row.beat, writtenRestAt);
        EXPECT_EQ(o.handled, row.handled) << row.name;
        EXPECT_EQ(o.refusal ? std::optional(o.refusal->messageId) : std::nullopt, row.message) << row.name;
        if (o.refusal) {
            EXPECT_EQ(o.refusal->style, EditRefusal::Style::statusMessage) << row.name;
            EXPECT_EQ(o.refusal->durationMs, 3000) << row.name;
        }
        // An empty list in the row stands for an unchanged song, so it decides both whether a
        // change is expected and whether spans are compared.
        EXPECT_EQ(o.changesSong(), !row.after.isEmpty()) << row.name;
        if (o.changesSong()) {
            EXPECT_EQ(spans(o.song->bars[0]->notes), row.after) << row.name;
        }
    }
    // Removing at the beat swallows first and stops there.
    const SongPtr song = songWithBar(1, 0, {.notes = {note(0, 1), rest(1, 1)}});
    const EditOutcome removed = removeManualNoteAt(*song, 0, 1.2, writtenRestAt);
    EXPECT_EQ(spans(removed.song->bars[0]->notes), (QList<std::pair<double, double>>{{0, 2}}));
    const SongPtr hidden = songWithBar(1, 0, {.notes = {note(0, 1), rest(1, 1)}, .hidden = true});
    EXPECT_FALSE(swallowRestAt(*hidden, 0, 1.2, writtenRestAt).handled);
}
