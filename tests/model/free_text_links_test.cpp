// Linked free texts through inserted and deleted bars; chord text links, anchors and pasting.
#include "model/free_text_links.h"

#include "song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Song fixtures and hand-made free texts exercise how text links follow bar edits, how a chord
// block finds its text, and how pasting relinks. Two kinds of link are at work: a text stores its
// own bar and beat, while a chord block claims a text by carrying that text's id in its ctId.
// Cases for shifting need only lists of texts; those for lookup, anchors and pasting need a whole
// song, because both sides of the claim matter there. The helpers build the texts and claimed
// chord blocks, and a fixed time makes new identifiers predictable.
FreeTextPtr linked(const char* id, std::optional<int> bar, bool chordBlock = false,
                   std::optional<double> beat = {}) {
    // The position is not zero, so a shift that rebuilt a text without copying its position would
    // fail the position check of the insert case.
    return FreeTextAnnotation::make({.id = QString::fromUtf8(id),
                                     .position = {5, 6},
                                     .text = QStringLiteral("text"),
                                     .linkedBarIdx = bar,
                                     .linkedBeatPos = beat,
                                     .isChordTextblock = chordBlock});
}

// Reduces texts to their bar links so that one comparison covers values, order and count; an
// unlinked text stays in the list as an empty entry.
QList<std::optional<int>> links(const QList<FreeTextPtr>& texts) {
    QList<std::optional<int>> r;
    for (const auto& t : texts)
        r << t->linkedBarIdx;
    return r;
}

// The ctId claims a text only by equalling that text's id. No text needs to exist for it, which
// some cases use on purpose.
ChordBar linkedChord(const char* text, double start, const char* ctId) {
    ChordBar c = chord(text, start, 2.0);
    c.ctId = QString::fromUtf8(ctId);
    return c;
}

// Passed in place of the real clock, so the expected identifiers can be written out, such as
// 1700000000123456_ct0.
constexpr qint64 now = 1700000000123456;

} // namespace

TEST(FreeTextLinks, InsertedBarsMoveLaterLinks) {
    const QList<FreeTextPtr> texts = {linked("a", 3), linked("b", 7), linked("c", 2),
                                      linked("free", std::nullopt)};
    // Two bars go in at index 3. A link at the insertion point moves too: 3 becomes 5 and 7
    // becomes 9, while 2 and the unlinked text stay.
    const QList<FreeTextPtr> r = shiftLinkedTextsForInsert(texts, 3, 2);
    EXPECT_EQ(links(r), (QList<std::optional<int>>{5, 9, 2, std::nullopt}));
    EXPECT_EQ(r[2], texts[2]) << "unmoved texts are taken unchanged";
    EXPECT_EQ(r[0]->id, QStringLiteral("a"));
    EXPECT_EQ(r[0]->position, (Offset{5, 6}));
    EXPECT_EQ(links(texts)[0], 3) << "the given texts are not changed";
    // Nothing inserted: the same list object (shared data).
    EXPECT_EQ(shiftLinkedTextsForInsert(texts, 3, 0).constData(), texts.constData());
    // A negative count acts like zero. Equal constData pointers show that the list still shares
    // its buffer, which comparing elements could not show.
    EXPECT_EQ(shiftLinkedTextsForInsert(texts, 3, -1).constData(), texts.constData());
}

TEST(FreeTextLinks, DeletedBars) {
    const QList<FreeTextPtr> texts = {linked("after", 6), linked("in", 4), linked("ct", 3, true, 1.0),
                                      linked("before", 2), linked("free", std::nullopt)};
    // The range 3 to 4 includes both ends, and 8 is the number of bars left afterwards. The link
    // at 6 drops by two to 4; the one at 4 lay in the gap and lands on 3, the bar that closes it.
    const QList<FreeTextPtr> r = shiftLinkedTextsForDelete(texts, 3, 4, 8);
    ASSERT_EQ(r.size(), 4) << "the chord text block in the gap is dropped";
    EXPECT_EQ(links(r), (QList<std::optional<int>>{4, 3, 2, std::nullopt}));
    EXPECT_EQ(r[3], texts[4]);

    // Deleting the last bars: a text in the gap goes to the new last bar, keeping beat and offset.
    const FreeTextPtr last = FreeTextAnnotation::make({.id = QStringLiteral("x"),
                                                       .position = {},
                                                       .linkedBarIdx = 9,
                                                       .linkedBeatPos = 2.5,
                                                       .linkedOffset = Offset{1, 2}});
    // With 8 bars left the gap would close at index 8, which no longer exists, so the link is held
    // at 7.
    const QList<FreeTextPtr> r2 = shiftLinkedTextsForDelete({last}, 8, 9, 8);
    ASSERT_EQ(r2.size(), 1);
    EXPECT_EQ(r2[0]->linkedBarIdx, 7);
    EXPECT_EQ(r2[0]->linkedBeatPos, 2.5);
    EXPECT_EQ(r2[0]->linkedOffset, (Offset{1, 2}));

    // Deleting every bar: never below 0.
    EXPECT_EQ(shiftLinkedTextsForDelete({linked("y", 1)}, 0, 2, 0)[0]->linkedBarIdx, 0);
    // A last bar before the first means an empty range, and the list comes back still shared, even
    // though it holds a chord text block linked to bar 3.
    EXPECT_EQ(shiftLinkedTextsForDelete(texts, 4, 3, 8).constData(), texts.constData());
}

TEST(FreeTextLinks, NewIdentifierSkipsUsedOnes) {
    const QString prefix = QString::number(now) + QStringLiteral("_ct");
    const SongPtr s = songOf(plainBars(1), {.freeTexts = {linked("other", std::nullopt)}});
    EXPECT_EQ(newCtId(*s, 0, now), prefix + QStringLiteral("0"));

    // Counter 0 taken by a text, counter 1 by a chord block.
    QList<BarPtr> bars = {
        Bar::make({.chordBars = {linkedChord("C", 0, (prefix + "1").toUtf8().constData())}})};
    // Texts and chord blocks share one set of identifiers, so both must be searched. Counting from
    // 0 passes 0 (the text) and 1 (the block) and stops at 2.
    const SongPtr used = songOf(bars, {.freeTexts = {linked((prefix + "0").toUtf8().constData(), 0, true)}});
    EXPECT_EQ(newCtId(*used, 0, now), prefix + QStringLiteral("2"));
    // The counter is where the search starts, not a count of used identifiers: 5 is free and is
    // taken at once.
    EXPECT_EQ(newCtId(*used, 5, now), prefix + QStringLiteral("5"));

    // The real clock gives the same form.
    EXPECT_TRUE(newCtId(*s, 3).endsWith(QStringLiteral("_ct3")));
    // Takes the digits before the underscore. A prefix that is no number would convert to 0 and
    // fail here as well.
    EXPECT_GT(newCtId(*s, 3).section(QLatin1Char('_'), 0, 0).toLongLong(), now);
}

TEST(FreeTextLinks, FindingTheChordBlockOfALink) {
    const SongPtr s = songOf({Bar::make({.chordBars = {chord("C")}}),
                              Bar::make({.chordBars = {chord("F", 0), linkedChord("G", 2, "id1")}}),
                              Bar::make({.chordBars = {linkedChord("A", 1, "id1")}})});
    // The reference holds bar index 1, start beat 2.0 and index 1 within the bar, because F comes
    // first there.
    EXPECT_EQ(findCtChord(*s, QStringLiteral("id1")), (CtChordRef{1, 2.0, 1})) << "the first in bar order";
    EXPECT_FALSE(findCtChord(*s, QStringLiteral("nope")));
    EXPECT_FALSE(findCtChord(*songOf({}), QStringLiteral("id1")));
}

TEST(FreeTextLinks, ChordHasTextBlock) {
    const ChordBar plain = chord("C", 2.0, 2.0);
    // The first two rows bracket the beat tolerance: 0.0004 beats apart still matches, 0.002 does
    // not. The row with the text linked to bar 7 shows that a matching identifier decides alone,
    // without regard to bar, beat or the chord text block flag.
    const struct {
        const char* name;
        QList<FreeTextPtr> texts;
        bool claimedElsewhere;
        ChordBar block;
        bool has;
    } rows[] = {
        {"unclaimed block at the same beat", {linked("t", 1, true, 2.0004)}, false, plain, true},
        {"unclaimed block too far away", {linked("t", 1, true, 2.002)}, false, plain, false},
        {"block claimed by another chord", {linked("t", 1, true, 2.0)}, true, plain, false},
        {"block linked to another bar", {linked("t", 0, true, 2.0)}, false, plain, false},
        {"a free text is no chord text block", {linked("t", 1, false, 2.0)}, false, plain, false},
        {"beat none counts as 0", {linked("t", 1, true)}, false, chord("C", 0.0), true},
        {"by the block's own identifier", {linked("t", 7)}, false, linkedChord("C", 2.0, "t"), true},
        {"an identifier without text", {}, false, linkedChord("C", 2.0, "t"), false},
    };
    for (const auto& r : rows) {
        // The block under test sits in bar 1, so a text linked to bar 0 is in the wrong bar even
        // when its beat matches.
        QList<BarPtr> bars = {Bar::make(), Bar::make({.chordBars = {r.block}})};
        // A chord in bar 0 carrying the text's id owns that text, which must then not be matched
        // by beat to the block in bar 1.
        if (r.claimedElsewhere) bars[0] = Bar::make({.chordBars = {linkedChord("D", 0, "t")}});
        const SongPtr s = songOf(bars, {.freeTexts = r.texts});
        EXPECT_EQ(chordHasCtBox(*s, 1, r.block), r.has) << r.name;
    }
}

TEST(FreeTextLinks, Anchors) {
    // The chord block of "moved" now sits in bar 2 at beat 3.
    const SongPtr s =
        songOf({Bar::make(), Bar::make(), Bar::make({.chordBars = {linkedChord("C", 3.0, "moved")}})});
    // The text still stores bar 0, beat 1.0; the place of the chord block that claims it wins.
    EXPECT_EQ(textAnchor(*s, *linked("moved", 0, true, 1.0)), (TextAnchor{2, 3.0}));
    // No chord carries this id, so the text's own bar and beat are the fallback.
    EXPECT_EQ(textAnchor(*s, *linked("unclaimed", 1, true, 1.5)), (TextAnchor{1, 1.5}));
    EXPECT_EQ(textAnchor(*s, *linked("plain", 1)), (TextAnchor{1, 0.0}));
    EXPECT_FALSE(textAnchor(*s, *linked("free", std::nullopt)));
    // A plain text that happens to share an identifier does not follow the chord block.
    EXPECT_EQ(textAnchor(*s, *linked("moved", 0, false, 1.0)), (TextAnchor{0, 1.0}));
}

TEST(FreeTextLinks, PastedChordBlocksGetLinksOfTheirOwn) {
    const FreeTextPtr source = FreeTextAnnotation::make({.id = QStringLiteral("src"),
                                                         .position = {40, 50},
                                                         .text = QStringLiteral("Cmaj7 (opt.)"),
                                                         .size = FreeTextSize::large,
                                                         .linkedBarIdx = 0,
                                                         .linkedBeatPos = 0.0,
                                                         .linkedOffset = Offset{3, 4},
                                                         .isChordTextblock = true});
    // Its chord block sits in bar 2, which the paste replaces, so nothing claims this text
    // afterwards.
    const FreeTextPtr overwritten = linked("gone", 2, true, 0.0);
    const SongPtr before = songOf({Bar::make({.chordBars = {linkedChord("Cmaj7", 0, "src")}}), Bar::make(),
                                   Bar::make({.chordBars = {linkedChord("F", 0, "gone")}})},
                                  {.freeTexts = {source, overwritten}});
    // Bar 0 copied over bar 2, plus a block whose source text is unknown.
    QList<BarPtr> pastedBars = before->bars;
    // The pasted copy still carries "src", so two blocks claim one text until the links are
    // renewed.
    pastedBars[2] =
        Bar::make({.chordBars = {linkedChord("Cmaj7", 0, "src"), linkedChord("G7", 2, "unknown")}});
    // Index 99 lies beyond the three bars and must be passed over; the size check on the texts
    // would show an extra entry.
    const auto [bars, texts] = ctLinksAfterPaste(pastedBars, {2, 99}, *before, now);

    const QString prefix = QString::number(now) + QStringLiteral("_ct");
    EXPECT_EQ(bars[0], before->bars[0]) << "the source bar keeps its block and link";
    // Both blocks are given the same time, so only the counter, running on across the paste, keeps
    // their identifiers apart.
    EXPECT_EQ(bars[2]->chordBars[0].ctId, prefix + QStringLiteral("0"));
    EXPECT_EQ(bars[2]->chordBars[1].ctId, prefix + QStringLiteral("1"));
    EXPECT_EQ(bars[2]->chordBars[1].chord, QStringLiteral("G7"));

    ASSERT_EQ(texts.size(), 3) << "source kept, overwritten block's text dropped, two new ones";
    EXPECT_EQ(texts[0], source);
    // Text, size and offset come from the source, while id, bar and beat come from the pasted
    // block. The position is reset to zero instead of keeping 40, 50.
    const FreeTextAnnotation& copy = *texts[1];
    EXPECT_EQ(copy.id, prefix + QStringLiteral("0"));
    EXPECT_EQ(copy.text, QStringLiteral("Cmaj7 (opt.)"));
    EXPECT_EQ(copy.size, FreeTextSize::large);
    EXPECT_EQ(copy.linkedOffset, (Offset{3, 4}));
    EXPECT_EQ(copy.position, (Offset{0, 0}));
    EXPECT_EQ(copy.linkedBarIdx, 2);
    EXPECT_EQ(copy.linkedBeatPos, 0.0);
    EXPECT_TRUE(copy.isChordTextblock);
    // Without a source the size is medium and there is no offset, but the beat is still that of
    // its block, 2.0.
    const FreeTextAnnotation& fresh = *texts[2];
    EXPECT_EQ(fresh.text, QStringLiteral("G7")) << "no source text: the chord text";
    EXPECT_EQ(fresh.size, FreeTextSize::medium);
    EXPECT_FALSE(fresh.linkedOffset);
    EXPECT_EQ(fresh.linkedBeatPos, 2.0);
}

TEST(FreeTextLinks, EmptySongAndOutOfRangeIndexes) {
    const SongPtr s = songOf({});
    EXPECT_EQ(newCtId(*s, 0, now), QString::number(now) + QStringLiteral("_ct0"));
    EXPECT_FALSE(chordHasCtBox(*s, 0, chord("C")));
    // A negative index must be refused before any bar is looked up, even for a block that carries
    // an identifier.
    EXPECT_FALSE(chordHasCtBox(*s, -1, linkedChord("C", 0, "t")));
    EXPECT_FALSE(textAnchor(*s, *linked("free", std::nullopt)));
    // With no bars, 0 is out of range just like -1 and 3, so nothing is relinked and no text is
    // created.
    const auto [bars, texts] = ctLinksAfterPaste({}, {0, -1, 3}, *s, now);
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(shiftLinkedTextsForInsert({}, 0, 2).isEmpty());
    EXPECT_TRUE(shiftLinkedTextsForDelete({}, 0, 3, 0).isEmpty());
}
