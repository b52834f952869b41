// Random insertions and deletions: every bar index the song and the document hold (voltas, linked
// texts, selections, the current bar) still names the same bar afterwards, or is dropped.
#include "sheet/edit/structure_ops.h"

#include "edit_fixtures.h"
#include "model/free_text_links.h"

#include <gtest/gtest.h>
#include <random>

using namespace cv;
using namespace cv::test;

namespace {

// Bars carry no id here, so the lyrics serve as one. An index outside the song gives a marker text
// instead of reading past the list, so a bad index shows up as a failed comparison with a readable
// message.
QString labelOf(const Song& song, int bar) {
    return bar >= 0 && bar < song.bars.size() ? song.bars[bar]->lyrics : QStringLiteral("<out of range>");
}

// Needs a song with at least one bar, because `anyBar` takes a remainder by `n`. Everything is
// drawn from the caller's generator, so a seed also fixes which operations follow.
EditOutcome randomStructureOperation(std::mt19937& rng, const Song& song, const Selection& selection) {
    const int n = static_cast<int>(song.bars.size());
    const auto anyBar = [&] { return static_cast<int>(rng() % n); };
    switch (rng() % 6) {
    case 0:
        // The position runs from -1 to n, one step outside the valid bars at the front and the
        // plain append position at the back: with 4 bars, `rng() % 6 - 1` gives -1 to 4.
        return insertBarsAt(song, static_cast<int>(rng() % (n + 2)) - 1, 1 + static_cast<int>(rng() % 3));
    case 1: {
        const int first = anyBar();
        // The end is clamped to the last bar: with 5 bars, first = 4 and a drawn 2 would give 6,
        // and becomes 4.
        return deleteBarRange(song, first, std::min(n - 1, first + static_cast<int>(rng() % 3)));
    }
    case 2:
        return insertLineAfterBar(song, anyBar());
    case 3:
        return insertBarBeforeSelection(song, selection);
    case 4:
        return deleteSelectedBars(song, selection);
    default:
        return insertLinesAtEnd(song, 1);
    }
}

} // namespace

TEST(StructureProperty, ReferencesFollowTheirBars) {
    // The counter runs on across the seeds, so no two labelled bars share a text and a label
    // identifies one bar.
    int label = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        std::mt19937 rng(seed);
        const int count = 4 + static_cast<int>(rng() % 9);
        QList<BarPtr> bars;
        for (int i = 0; i < count; ++i)
            bars << Bar::make({.lyrics = QString::number(++label)});
        QList<FreeTextPtr> texts;
        for (int i = 0; i < 3; ++i) {
            texts << FreeTextAnnotation::make(
                {.id = QString::number(i), .linkedBarIdx = static_cast<int>(rng() % count)});
        }
        QList<VoltaPairPtr> pairs;
        // The pair covers bars 1-2 and 3-4, so shorter songs go without one.
        if (count >= 6) pairs << VoltaPair::make(1, 2, 3, 4);
        EditDocument doc(songWith(bars, {.barsPerLine = 3, .voltaPairs = pairs, .freeTexts = texts}));
        for (int step = 0; step < 12; ++step) {
            const Song& before = *doc.song();
            const int n = static_cast<int>(before.bars.size());
            Selection& s = doc.selection();
            s.bars = {static_cast<int>(rng() % n), static_cast<int>(rng() % n)};
            // Two draws can hit the same bar; a bar is listed once in the selection.
            if (s.bars[0] == s.bars[1]) s.bars.removeLast();
            s.chords = {{static_cast<int>(rng() % n), 0}};
            s.anchor = s.chords.first();
            s.section = static_cast<int>(rng() % n);
            s.note = NoteRef{static_cast<int>(rng() % n), 0};
            doc.setCurrentBar(static_cast<int>(rng() % n));

            // `s` refers to the document's live selection, which apply may change, so the state
            // before the edit needs a copy.
            const Selection old = s;
            const std::optional<int> oldCurrent = doc.currentBar();
            // Holds the old song itself, since the document has another one after apply and the
            // checks below compare the two.
            const SongPtr oldSong = doc.song();
            const EditOutcome o = randomStructureOperation(rng, before, s);
            // Some draws change nothing, such as a request the operation rejects. There is nothing
            // to compare then, and the next step draws afresh.
            if (!doc.apply(o)) continue;
            const Song& after = *doc.song();
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            ASSERT_TRUE(o.barIndexMap) << where;

            // Checks the map in both directions: a mapped bar must keep its label at the new
            // index, and a bar mapped to nothing must have its label gone from the new song. A map
            // that merely forgets a surviving bar fails the second half.
            for (int b = 0; b < oldSong->bars.size(); ++b) {
                if (const auto m = o.barIndexMap(b)) {
                    EXPECT_EQ(labelOf(after, *m), labelOf(*oldSong, b)) << where << " bar " << b;
                } else if (!oldSong->bars[b]->lyrics.isEmpty()) { // inserted bars are unlabelled
                    EXPECT_FALSE(
                        std::any_of(after.bars.begin(), after.bars.end(),
                                    [&](const BarPtr& x) { return x->lyrics == oldSong->bars[b]->lyrics; }))
                        << where << " bar " << b;
                }
            }
            // A reference missing on either side passes, because an edit may drop one. What fails
            // is a reference that is still there and names a different bar.
            const auto sameBar = [&](std::optional<int> oldIndex, std::optional<int> newIndex,
                                     const char* what) {
                if (!oldIndex || !newIndex) return;
                EXPECT_EQ(labelOf(after, *newIndex), labelOf(*oldSong, *oldIndex)) << where << " " << what;
            };
            sameBar(oldCurrent, doc.currentBar(), "current bar");
            sameBar(old.section, s.section, "section");
            // The old anchor and note can be dereferenced because both were set at the top of this
            // step; the new ones may have been cleared.
            sameBar(old.anchor->bar, s.anchor ? std::optional(s.anchor->bar) : std::nullopt, "anchor");
            sameBar(old.note->bar, s.note ? std::optional(s.note->bar) : std::nullopt, "note");
            // The selection may shrink or be reordered, so a selected bar is looked up among the
            // old ones by label rather than by position.
            for (int b : s.bars) {
                EXPECT_TRUE(std::any_of(old.bars.begin(), old.bars.end(),
                                        [&](int ob) { return labelOf(*oldSong, ob) == labelOf(after, b); }))
                    << where << " selected bar " << b;
            }
            // Texts whose bar survived stay with it.
            for (const FreeTextPtr& t : after.freeTexts) {
                // Matched by id, since the list may have lost entries and positions then shift.
                const auto oldText = std::find_if(oldSong->freeTexts.begin(), oldSong->freeTexts.end(),
                                                  [&](const FreeTextPtr& x) { return x->id == t->id; });
                ASSERT_NE(oldText, oldSong->freeTexts.end()) << where;
                const int oldBar = *(*oldText)->linkedBarIdx;
                // Nothing is asked of a text whose own bar was deleted.
                if (o.barIndexMap(oldBar)) sameBar(oldBar, t->linkedBarIdx, "free text");
            }
            // A pair that stays keeps the first bar of each ending.
            for (int p = 0; p < after.voltaPairs.size() && p < oldSong->voltaPairs.size(); ++p) {
                for (int e = 0; e < 2; ++e) {
                    sameBar(oldSong->voltaPairs[p]->endings[e]->firstBar,
                            after.voltaPairs[p]->endings[e]->firstBar, "volta");
                }
            }
        }
        // Walks back through the whole history; the loop ends when undo reports that nothing is
        // left.
        while (doc.undo()) {
        }
    }
}
