// Free texts on the sheet: where they show, which one a point hits, how far they may go, and the
// songs that placing, committing, cancelling, moving, resizing and deleting make.
#include "sheet/interaction/free_texts.h"

#include "model/free_text_links.h"
#include "model/song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;
using namespace Qt::StringLiterals;

namespace {

// Every character 10 wide at size 14 (scaled with the size), every line 1.2 × size high.
QSizeF fixedMeasure(const QString& text, double size) {
    // Splitting an empty string still yields one empty piece, so an empty text measures 0 wide but
    // one line high. At size 14, "ab" gives 20 × 16.8, the content size the box numbers below
    // build on.
    const QStringList lines = text.split(u'\n');
    qsizetype widest = 0;
    for (const QString& l : lines)
        widest = std::max(widest, l.size());
    return {double(widest) * 10 * size / 14, lines.size() * size * 1.2};
}

// Bar b's default place: 100 × b to the right of (50, 300).
std::optional<QPointF> defaults(int bar, double) {
    // Only bars 0 to 7 have a place, matching the eight bars songWithTexts makes by default. Tests
    // pass 12 or 40 to reach the branch for a bar without one. The beat is ignored, so no expected
    // position here depends on it.
    if (bar < 0 || bar > 7) return std::nullopt;
    return QPointF(50 + 100 * bar, 300);
}

// The arguments overwrite id, position and text in extra, so setting those three there has no
// effect. Links, size and the chord flag pass through. For a linked text, at is still the stored
// position, not the place where it shows.
FreeTextPtr text(const char* id, Offset at, const char* content, FreeTextAnnotation extra = {}) {
    extra.id = QString::fromUtf8(id);
    extra.position = at;
    extra.text = QString::fromUtf8(content);
    return FreeTextAnnotation::make(std::move(extra));
}

SongPtr songWithTexts(QList<FreeTextPtr> texts, QList<BarPtr> bars = plainBars(8)) {
    return songOf(std::move(bars), {.freeTexts = std::move(texts)});
}

} // namespace

TEST(FreeTexts, FontSizesOnScreenAndInPrint) {
    EXPECT_EQ(freeTextFontSize(FreeTextSize::small), 11);
    EXPECT_EQ(freeTextFontSize(FreeTextSize::medium), 14);
    EXPECT_EQ(freeTextFontSize(FreeTextSize::large), 20);
    // The second argument selects the print size: large goes from 20 to 36, a factor of 1.8. Print
    // sizes of small and medium are not pinned here.
    EXPECT_DOUBLE_EQ(freeTextFontSize(FreeTextSize::large, true), 36);
}

TEST(FreeTexts, LinkedTextsShowAtTheirBarsDefaultPlusOffset) {
    // All three texts store the same position, so a different result can only come from the link.
    // Bar 2's default is (250, 300), and adding (-3, 4) gives (247, 304). Bar 12 lies beyond what
    // defaults() knows.
    const SongPtr song = songWithTexts(
        {text("a", {5, 6}, "A"), text("b", {5, 6}, "B", {.linkedBarIdx = 2, .linkedOffset = Offset{-3, 4}}),
         text("c", {5, 6}, "C", {.linkedBarIdx = 12})});
    EXPECT_EQ(displayedFreeTextPosition(*song, *song->freeTexts[0], defaults), QPointF(5, 6));
    EXPECT_EQ(displayedFreeTextPosition(*song, *song->freeTexts[1], defaults), QPointF(247, 304));
    // A bar without a default place leaves the stored position.
    EXPECT_EQ(displayedFreeTextPosition(*song, *song->freeTexts[2], defaults), QPointF(5, 6));
}

TEST(FreeTexts, HitOrderEdgesAndEmptyTexts) {
    // "ab" medium: content 20 × 16.8; box x 100..148, top 200 - 9 - 8.4 = 182.6, bottom 182.6 + 34.8.
    const SongPtr song = songWithTexts(
        {text("under", {100, 200}, "ab"), text("over", {120, 205}, "ab"), text("empty", {0, 0}, "")});
    struct Case {
        QPointF p;
        std::optional<QString> want;
    };
    // The later box spans x 120 to 168 and y 187.6 to 222.4, so (148, 182.6) lies above it and
    // reaches the earlier one. (5, 0) would fall inside the padded box of the empty text at (0,
    // 0), which shows that such texts are skipped and not just missed.
    const Case cases[] = {
        {{130, 205}, u"over"_s},      // both boxes: the later text lies on top
        {{100, 200}, u"under"_s},     // left edge included
        {{148, 182.6}, u"under"_s},   // the top-right corner of "under" lies above "over"
        {{110, 182.6}, u"under"_s},   // top edge
        {{99.9, 200}, std::nullopt},  // just left of the box
        {{5, 0}, std::nullopt},       // an empty text is never hit
        {{160, 217.5}, u"over"_s},    // within the later box only
        {{169, 222.7}, std::nullopt}, // below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(freeTextAt(*song, c.p, defaults, fixedMeasure), c.want) << c.p.x() << "," << c.p.y();
}

TEST(FreeTexts, ClampKeepsTheBoxOnThePage) {
    // "abcd" medium: 40 wide, so x at most 1300 - 36 - 68 = 1196; one line: 17.4 above y, 17.4 below.
    const FreeTextPtr t = text("t", {0, 0}, "abcd");
    struct Case {
        QPointF p;
        QPointF want;
    };
    // The point's y is the middle of the box's height, which is why the limits are symmetric: 17.4
    // at the top and 1000 - 17.4 = 982.6 at the bottom. The x is the box's left edge, so its lower
    // limit is plain 0.
    const Case cases[] = {
        {{-20, 400}, {0, 400}},      {{1300, 400}, {1196, 400}}, {{500, -50}, {500, 17.4}},
        {{500, 2000}, {500, 982.6}}, {{500, 600}, {500, 600}},
    };
    for (const Case& c : cases) {
        const QPointF got = clampFreeTextToSheet(c.p, *t, fixedMeasure, 1300, 1000);
        EXPECT_NEAR(got.x(), c.want.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.want.y(), 1e-9);
    }
    // A text wider than the page stays at x 0.
    const FreeTextPtr wide = text("w", {0, 0}, QString(200, u'x').toUtf8().constData());
    // 200 characters are 2000 wide and the box 2028, so the right limit would be 1300 - 36 - 2028
    // = -764. The lower limit of 0 has to win over it, or the start of the text would leave the
    // page.
    EXPECT_EQ(clampFreeTextToSheet({300, 400}, *wide, fixedMeasure, 1300, 1000).x(), 0);
    // An empty text is measured as one space.
    const FreeTextPtr empty = text("e", {0, 0}, "");
    // One space is 10 wide and the box adds 28, which makes the 38. Measured as truly empty, the
    // box would be 28 wide and the limit 10 further right.
    EXPECT_NEAR(clampFreeTextToSheet({2000, 400}, *empty, fixedMeasure, 1300, 1000).x(), 1300 - 36 - 38,
                1e-9);
}

TEST(FreeTexts, IdsAreUniqueWithinTheSong) {
    const SongPtr song = songWithTexts({text("1000", {0, 0}, "x"), text("1001", {0, 0}, "y")});
    // The number is the first candidate and counts up past ids in use: 1000 and 1001 are taken, so
    // 1002 results. A free candidate such as 999 is used as it is.
    EXPECT_EQ(newFreeTextId(*song, 1000), u"1002"_s);
    EXPECT_EQ(newFreeTextId(*song, 999), u"999"_s);
}

TEST(FreeTexts, PlacingLinksToABarWithADefaultPlace) {
    // The offset is the placed point minus the bar's default: (260, 240) - (250, 300) = (10, -60).
    // Showing the text adds it back, so a new text appears exactly where it was placed.
    const FreeTextPtr linked = makeFreeText(u"n"_s, {260, 240}, 2, defaults);
    EXPECT_EQ(linked->linkedBarIdx, 2);
    EXPECT_EQ(linked->linkedBeatPos, 0.0);
    EXPECT_EQ(linked->linkedOffset, (Offset{10, -60}));
    EXPECT_TRUE(linked->text.isEmpty());
    EXPECT_EQ(linked->size, FreeTextSize::medium);
    EXPECT_FALSE(linked->isChordTextblock);
    const FreeTextPtr loose = makeFreeText(u"m"_s, {260, 240}, std::nullopt, defaults);
    EXPECT_FALSE(loose->linkedBarIdx.has_value());
    EXPECT_EQ(loose->position, (Offset{260, 240}));
    // A bar without a default place gives an unlinked text.
    EXPECT_FALSE(makeFreeText(u"k"_s, {1, 2}, 40, defaults)->linkedBarIdx.has_value());
}

TEST(FreeTexts, LinkedTextFollowsItsBarWhenBarsAreInsertedBefore) {
    const SongPtr song = songWithTexts({makeFreeText(u"n"_s, {260, 240}, 2, defaults)});
    // Two bars inserted at index 1 turn the link from bar 2 into bar 4, whose default is (450,
    // 300). The offset (10, -60) is untouched, so the text shows at (460, 240), two bar widths
    // further right.
    const QList<FreeTextPtr> shifted = shiftLinkedTextsForInsert(song->freeTexts, 1, 2);
    const SongPtr after = songWithTexts(shifted);
    EXPECT_EQ(displayedFreeTextPosition(*after, *after->freeTexts[0], defaults), QPointF(460, 240));
}

TEST(FreeTexts, CommitTable) {
    // A null song in the result means that nothing changed, and changes states whether one is
    // expected. pushUndo is true only in the rows where a stored text with content is altered or
    // emptied; filling or dropping a text stored empty adds no entry.
    struct Case {
        const char* name;
        const char* stored;
        const char* typed;
        bool changes;
        bool pushUndo;
        const char* result; // null: the text is gone
    };
    // Trailing white space is dropped before the comparison, so "Intro  " equals the stored
    // "Intro", and "  \n" counts as empty. Line breaks inside the text stay.
    const Case cases[] = {
        {"a new text takes its content without an entry of its own", "", "Intro", true, false, "Intro"},
        {"trailing blank lines and spaces are dropped", "", "Intro\nCoda \n\n", true, false, "Intro\nCoda"},
        {"a changed text pushes one entry", "Intro", "Outro", true, true, "Outro"},
        {"an unchanged text changes nothing", "Intro", "Intro  ", false, false, "Intro"},
        {"a text emptied goes, with an entry", "Intro", "  \n", true, true, nullptr},
        {"a new text left empty goes", "", "\n", true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SongPtr song = songWithTexts({text("t", {0, 0}, c.stored), text("other", {0, 0}, "keep")});
        const FreeTextCommit commit = commitFreeTextEdit(song, u"t"_s, QString::fromUtf8(c.typed));
        EXPECT_EQ(bool(commit.song), c.changes);
        EXPECT_EQ(commit.pushUndo, c.pushUndo);
        // Without a new song the old one remains current, so the checks below read whichever song
        // would be in force after the commit.
        const SongPtr now = commit.song ? commit.song : song;
        const FreeTextPtr t = findFreeText(*now, u"t"_s);
        if (c.result) {
            ASSERT_TRUE(t);
            EXPECT_EQ(t->text, QString::fromUtf8(c.result));
        } else {
            EXPECT_FALSE(t);
        }
        EXPECT_TRUE(findFreeText(*now, u"other"_s));
    }
}

TEST(FreeTexts, EmptyingAChordTextBlockBringsItsChordBack) {
    ChordBar c = chord("Am7");
    // The chord's ctId equals the id of the text block that stands for it, and the chord is hidden
    // in print meanwhile. The two sides have to match for the chord to be found when the text
    // goes.
    c = c.copyWith({.ctId = u"ct1"_s, .hideInPrintMode = true});
    const SongPtr song =
        songWithTexts({text("ct1", {0, 0}, "Am7", {.linkedBarIdx = 1, .isChordTextblock = true})},
                      barsWith(4, {{1, {.chordBars = QList<ChordBar>{c}}}}));
    // Both ways of losing the text, committing blank content and deleting it, must clear the print
    // flag. Otherwise the chord would stay hidden in print with no text left in its place.
    for (const SongPtr& after :
         {commitFreeTextEdit(song, u"ct1"_s, u" "_s).song, deleteFreeText(song, u"ct1"_s)}) {
        ASSERT_TRUE(after);
        EXPECT_TRUE(after->freeTexts.isEmpty());
        EXPECT_FALSE(after->bars[1]->chordBars[0].hideInPrintMode);
    }
}

TEST(FreeTexts, CancelRemovesOnlyANeverCommittedText) {
    // Empty stored content is what marks a text as never committed. Cancelling removes that one,
    // while for "old" it returns null because the stored song already holds the text as it was.
    const SongPtr song = songWithTexts({text("new", {0, 0}, ""), text("old", {0, 0}, "Intro")});
    const SongPtr cancelled = cancelFreeTextEdit(song, u"new"_s);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(findFreeText(*cancelled, u"new"_s));
    EXPECT_TRUE(findFreeText(*cancelled, u"old"_s));
    EXPECT_FALSE(cancelFreeTextEdit(song, u"old"_s));
}

TEST(FreeTexts, MovesKeepTheTextOnThePage) {
    const SongPtr song =
        songWithTexts({text("loose", {100, 400}, "ab"),
                       text("linked", {0, 0}, "ab", {.linkedBarIdx = 1, .linkedOffset = Offset{10, 10}})});
    // Unlinked: position moves, clamped at x 0 and at the page's top.
    SongPtr moved = moveFreeText(song, u"loose"_s, {-150, -500}, defaults, fixedMeasure, 1300, 1000);
    ASSERT_TRUE(moved);
    // (100, 400) plus (-150, -500) is (-50, -100), which the clamp lifts to (0, 17.4).
    EXPECT_EQ(findFreeText(*moved, u"loose"_s)->position, (Offset{0, 17.4}));
    // Linked: only the offset changes, corrected by the clamp (default (150, 300) + offset).
    moved = moveFreeText(song, u"linked"_s, {5, 2000}, defaults, fixedMeasure, 1300, 1000);
    ASSERT_TRUE(moved);
    // The shown place (160, 310) moves to (165, 2310) and is clamped to y 982.6. Taking the
    // default (150, 300) off again leaves the offset (15, 682.6), so the clamp works on the sheet
    // position and not on the offset itself.
    const FreeTextPtr linked = findFreeText(*moved, u"linked"_s);
    EXPECT_EQ(linked->position, (Offset{0, 0}));
    ASSERT_TRUE(linked->linkedOffset);
    EXPECT_NEAR(linked->linkedOffset->dx, 15, 1e-9);
    EXPECT_NEAR(linked->linkedOffset->dy, 1000 - 17.4 - 300, 1e-9);
    EXPECT_FALSE(moveFreeText(song, u"gone"_s, {1, 1}, defaults, fixedMeasure, 1300, 1000));
}

TEST(FreeTexts, ResizeAndDelete) {
    // Two texts share the id "t" on purpose: deleting by id must remove both, not just the first
    // match.
    const SongPtr song =
        songWithTexts({text("t", {0, 0}, "x"), text("t", {5, 5}, "twin"), text("u", {0, 0}, "y")});
    // Texts start out medium, so this asks for the size already set and yields null, as an unknown
    // id does.
    EXPECT_FALSE(resizeFreeText(song, u"t"_s, FreeTextSize::medium));
    EXPECT_FALSE(resizeFreeText(song, u"gone"_s, FreeTextSize::large));
    const SongPtr large = resizeFreeText(song, u"t"_s, FreeTextSize::large);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->freeTexts[0]->size, FreeTextSize::large);
    // This compares pointers: a text that is not resized is carried over as the same object, not
    // as an equal copy.
    EXPECT_EQ(large->freeTexts[2], song->freeTexts[2]);
    const SongPtr deleted = deleteFreeText(song, u"t"_s);
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->freeTexts.size(), 1);
    EXPECT_EQ(deleted->freeTexts[0]->id, u"u"_s);
    EXPECT_FALSE(deleteFreeText(song, u"gone"_s));
}
