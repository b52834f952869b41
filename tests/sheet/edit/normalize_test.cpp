// The normalisation passes: bows that no longer connect, chord blocks under a pre-extension, and
// multi-bar rests that received content.
#include "sheet/edit/normalize.h"

#include "edit_fixtures.h"
#include "model/song_geometry.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

TEST(Normalize, BowsKeptOrDropped) {
    const BowToNext tie = BowToNext::tie, slur = BowToNext::slur, none = BowToNext::none;
    const struct {
        const char* name;
        QList<Note> first, second;
        std::optional<int> timeSigNum; // of the first bar (x/4)
        BowToNext expected;            // bow of the first bar's last note afterwards
    } rows[] = {
        {"tie across the barline to the same pitch", {note(0, 4, 60, tie)}, {note(0, 1, 60)}, {}, tie},
        {"tie to a different pitch", {note(0, 4, 60, tie)}, {note(0, 1, 62)}, {}, none},
        {"slur to the same pitch", {note(0, 4, 60, slur)}, {note(0, 1, 60)}, {}, none},
        {"slur to a different pitch", {note(0, 4, 60, slur)}, {note(0, 1, 62)}, {}, slur},
        {"next bar lost its first note", {note(0, 4, 60, tie)}, {}, {}, none},
        {"next note starts late", {note(0, 4, 60, tie)}, {note(1, 1, 60)}, {}, none},
        {"tie to a rest", {note(0, 4, 60, tie)}, {rest(0, 1)}, {}, none},
        {"note ends before the bar end", {note(0, 3, 60, tie)}, {note(0, 1, 60)}, {}, none},
        {"pitchless notes keep their tie",
         {Note{.lengthBeats = 4, .bowToNext = tie}},
         {Note{.lengthBeats = 1}},
         {},
         tie},
        // The bar is judged by its own, shortened length.
        {"note ends at the new 3/4 bar end", {note(0, 3, 60, tie)}, {note(0, 1, 60)}, 3, tie},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars{Bar::make({.notes = row.first}), Bar::make({.notes = row.second})};
        if (row.timeSigNum)
            bars[0] = bars[0]->copyWith({.timeSigDenominator = 4, .timeSigNumerator = *row.timeSigNum});
        if (row.timeSigNum) bars[1] = bars[1]->copyWith({.timeSigDenominator = 4, .timeSigNumerator = 4});
        const SongPtr in = songWith(bars);
        const SongPtr out = normalizeSong(*in);
        EXPECT_EQ(out->bars[0]->notes.last().bowToNext, row.expected) << row.name;
        // Handed the song itself, the clean-up gives it back when it drops no bow.
        const SongPtr same = normalizeSong(in);
        EXPECT_EQ(same->bars[0]->notes.last().bowToNext, row.expected) << row.name;
        EXPECT_EQ(same == in, row.expected == row.first.last().bowToNext) << row.name;
    }
}

TEST(Normalize, BowsInsideABar) {
    const QList<Note> notes{note(0, 1, 60, BowToNext::tie), note(1, 1, 60, BowToNext::tie),
                            note(2, 1, 62, BowToNext::slur), note(3.5, 0.5, 64)};
    const SongPtr out = normalizeSong(*songWith({Bar::make({.notes = notes})}));
    const QList<BowToNext> bows{BowToNext::tie, BowToNext::none, BowToNext::none, BowToNext::none};
    for (int i = 0; i < bows.size(); ++i)
        EXPECT_EQ(out->bars[0]->notes[i].bowToNext, bows[i]) << i;
}

TEST(Normalize, UnchangedBarsStayShared) {
    const SongPtr song = songWithBar(8, 3, {.notes = {note(0, 1, 60, BowToNext::tie), note(1, 1, 60)}});
    const SongPtr out = normalizeSong(*song);
    EXPECT_NE(out, song);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out->bars[i], song->bars[i]) << i;
}

TEST(Normalize, ChordBlocksBeforeAPreExtension) {
    const struct {
        const char* name;
        QList<ChordBar> bar3;
        ChordBar firstOfBar4;
        QList<std::pair<double, double>> expected;
    } rows[] = {
        {"block reaching into half a beat is shortened",
         {chordAt("C", 0, 2), chordAt("F", 2, 2)},
         ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G"), .preExtension = 0.125},
         {{0, 2}, {2, 1.5}}},
        {"block starting inside the lead-in goes",
         {chordAt("C", 0, 3.6), chordAt("F", 3.6, 0.4)},
         ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G"), .preExtension = 0.125},
         {{0, 3.5}}},
        {"a block ending exactly at the cut stays",
         {chordAt("C", 0, 3.5)},
         ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G"), .preExtension = 0.125},
         {{0, 3.5}}},
        {"first chord of the next bar not at beat 0",
         {chordAt("C", 0, 4)},
         ChordBar{.startBeat = 1, .lengthBeats = 3, .chord = QStringLiteral("G"), .preExtension = 0.125},
         {{0, 4}}},
        {"no pre-extension", {chordAt("C", 0, 4)}, chordAt("G", 0, 4), {{0, 4}}},
    };
    for (const auto& row : rows) {
        QList<BarPtr> bars = emptyBars(5);
        bars[3] = Bar::make({.chordBars = row.bar3});
        bars[4] = Bar::make({.chordBars = {row.firstOfBar4}});
        const SongPtr song = songWith(bars);
        const QList<BarPtr> out = normalizeForTrailingPreExt(bars, barLengthsOf(*song));
        EXPECT_EQ(spans(out[3]->chordBars), row.expected) << row.name;
        EXPECT_EQ(out[3]->chordBars.first().chord, QStringLiteral("C")) << row.name;
    }
}

TEST(Normalize, PreExtensionPassSharesAnUnchangedList) {
    const QList<BarPtr> bars = emptyBars(4);
    const SongPtr song = songWith(bars);
    const QList<BarPtr> out = normalizeForTrailingPreExt(bars, barLengthsOf(*song));
    EXPECT_EQ(out.constData(), bars.constData());
}

TEST(Normalize, MultiRestWithContentLosesItsCount) {
    QList<BarPtr> bars = emptyBars(6);
    bars[1] = Bar::make({.multiRestCount = 3});
    bars[2] = Bar::make({.chordBars = {chordAt("C", 0, 4)}});
    bars[4] = Bar::make({.multiRestCount = 2});
    const SongPtr out = normalizeSong(*songWith(bars));
    EXPECT_FALSE(out->bars[1]->multiRestCount.has_value());
    EXPECT_EQ(out->bars[4]->multiRestCount, 2);
}

namespace {
// What the passes may change of a bar, for comparing bars that are not the same objects.
auto cleanedParts(const BarPtr& bar) {
    return std::tuple(bar->notes, bar->chordBars, bar->multiRestCount);
}

// A clean song with something for every pass: a tie from bar 1 into bar 2, a block in bar 4 that
// stops where bar 5's lead-in starts, a rest of 6 bars at bar 6 that the rest over bars 8 to 10 cuts
// short, and chords in bar 11.
SongPtr cleanSongForEdits() {
    QList<BarPtr> bars = emptyBars(14);
    bars[1] = Bar::make({.notes = {note(0, 2, 60), note(2, 2, 60, BowToNext::tie)}});
    bars[2] = Bar::make({.notes = {note(0, 4, 60)}});
    bars[4] = Bar::make({.chordBars = {chordAt("C", 0, 3.5)}});
    bars[5] = Bar::make(
        {.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("G"), .preExtension = 0.125}}});
    bars[6] = Bar::make({.multiRestCount = 6});
    bars[8] = Bar::make({.multiRestCount = 3});
    bars[11] = Bar::make({.chordBars = {chordAt("F", 0, 4)}});
    return songWith(bars);
}
} // namespace

// An edited song cleaned up around the bars that differ from a clean song before it comes out as the
// whole clean-up makes it, whatever the edit reaches. A result called clean needs no more clean-up;
// one clean-up does not always settle a song: a rest that goes lets the rest it cut short reach on.
TEST(Normalize, AnEditCleanedUpAroundItsBarsEqualsTheWholeCleanUp) {
    const auto withBar = [](int bar, Bar::Changes change) {
        return [bar, change](const Song& s) {
            QList<BarPtr> bars = s.bars;
            bars[bar] = bars[bar]->copyWith(change);
            return s.copyWith({.bars = bars});
        };
    };
    const struct {
        const char* name;
        std::function<SongPtr(const Song&)> edit;
        bool settles; // whether a second clean-up of the result changes nothing
    } rows[] = {
        {"lyrics", withBar(12, {.lyrics = QStringLiteral("la")}), true},
        {"the note a tie leads to", withBar(2, {.notes = QList{note(0, 4, 62)}}), true},
        {"the tied note itself", withBar(1, {.notes = QList{note(0, 2, 60), note(2, 1, 60, BowToNext::tie)}}),
         true},
        {"a longer lead-in after a block",
         withBar(5, {.chordBars = QList{ChordBar{
                         .lengthBeats = 4, .chord = QStringLiteral("G"), .preExtension = 0.25}}}),
         true},
        {"a block written under the next lead-in", withBar(4, {.chordBars = QList{chordAt("C", 0, 4)}}),
         true},
        {"a chord in a bar a rest covers", withBar(10, {.chordBars = QList{chordAt("D", 0, 4)}}), false},
        {"a time signature bars before the lead-in",
         withBar(0, {.timeSigDenominator = 4, .timeSigNumerator = 3}), true},
        {"the song's time signature", [](const Song& s) { return s.copyWith({.timeSigNumerator = 5}); },
         true},
        {"a rest reaching over chords", withBar(8, {.multiRestCount = 4}), false},
        {"a new rest over a bar with chords", withBar(3, {.multiRestCount = 2}), true},
        {"a bar with chords inserted under a rest",
         [](const Song& s) {
             QList<BarPtr> bars = s.bars;
             bars.insert(9, Bar::make({.chordBars = {chordAt("E", 0, 4)}}));
             return s.copyWith({.bars = bars});
         },
         false},
    };
    const SongPtr before = cleanSongForEdits();
    ASSERT_EQ(normalizeSong(before), before);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const SongPtr edited = row.edit(*before);
        const SongPtr whole = normalizeSong(edited);
        const NormalizedSong local = normalizeEditedSong(edited, before);
        ASSERT_EQ(local.song->bars.size(), whole->bars.size());
        for (int i = 0; i < whole->bars.size(); ++i)
            EXPECT_EQ(cleanedParts(local.song->bars[i]), cleanedParts(whole->bars[i])) << "bar " << i;
        EXPECT_EQ(local.song == edited, whole == edited);
        EXPECT_EQ(normalizeSong(local.song) == local.song, row.settles);
        EXPECT_TRUE(row.settles || !local.clean) << "a result called clean needs no more clean-up";
    }
}
