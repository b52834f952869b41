// A bar's content resolved into printable pieces: filled gaps, tied pieces, triplets and chord rhythm.
#include "sheet/engrave/resolved_notes.h"

#include "model/song_geometry.h"

#include <gtest/gtest.h>

#include <random>

using namespace cv;

namespace {

Note rest(double start, double length) {
    return Note{.startBeat = start, .lengthBeats = length, .isRest = true};
}
Note pitchNote(double start, double length, std::optional<int> pitch = 60, BowToNext bow = BowToNext::none) {
    return Note{.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .bowToNext = bow};
}
Note triplet(double start, double soundingLength, int index, bool isRest = false) {
    return Note{.startBeat = start,
                .lengthBeats = soundingLength,
                .isRest = isRest,
                .pitchMidi = isRest ? std::nullopt : std::optional<int>(67),
                .tupletRatio = 3,
                .tupletIndex = index};
}
ChordBar chordBlock(const char* text, double start, double length) {
    return ChordBar{.startBeat = start, .lengthBeats = length, .chord = QString::fromUtf8(text)};
}

QList<ResolvedEntry> resolve(const BarPtr& bar, int num = 4, int den = 4, ResolveInput in = {}) {
    in.bar = bar.get();
    in.barLength = num * 4.0 / den;
    in.beatUnit = beatUnitInBeats(num, den);
    return resolveBarNotes(in);
}

QList<ResolvedEntry> plain(const QList<Note>& notes, const QList<bool>& ties = {}) {
    QList<ResolvedEntry> out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        out << ResolvedEntry{notes[i], ties.value(i, false)};
    return out;
}

void expectNear(const QList<ResolvedEntry>& got, const QList<ResolvedEntry>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        Note g = got[i].note;
        const Note& w = want[i].note;
        EXPECT_NEAR(g.startBeat, w.startBeat, 1e-9) << i;
        EXPECT_NEAR(g.lengthBeats, w.lengthBeats, 1e-9) << i;
        g.startBeat = w.startBeat;
        g.lengthBeats = w.lengthBeats;
        EXPECT_EQ(g, w) << i << ": " << got[i].note.debugText().toStdString();
        EXPECT_EQ(got[i].tieToNext, want[i].tieToNext) << i;
    }
}

} // namespace

TEST(ResolvedNotes, EmptyBarsRestByMeter) {
    struct Case {
        int num;
        int den;
        QList<Note> rests;
    };
    const Case cases[] = {
        {4, 4, {rest(0, 4)}},
        {3, 4, {rest(0, 2), rest(2, 1)}},
        {5, 4, {rest(0, 4), rest(4, 1)}},
        {2, 2, {rest(0, 4)}},
        {6, 8, {rest(0, 3)}},
        {12, 8, {rest(0, 6)}},
        {3, 8, {rest(0, 1.5)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve(Bar::make(), c.num, c.den), plain(c.rests)) << c.num << "/" << c.den;
}

TEST(ResolvedNotes, TiesAndSlursOfSplitNotes) {
    // A half note from beat 1 in 4/4 splits at the middle; only its last piece keeps the slur.
    const BarPtr slurred = Bar::make({.notes = {pitchNote(1, 2, 64, BowToNext::slur)}});
    expectNear(resolve(slurred), {{rest(0, 1), false},
                                  {pitchNote(1, 1, 64), true},
                                  {pitchNote(2, 1, 64, BowToNext::slur), false},
                                  {rest(3, 1), false}});
    // A tie to the next bar stays on the last piece; the stored tie never travels in bowToNext.
    const BarPtr tied = Bar::make({.notes = {pitchNote(0, 2.5, 62, BowToNext::tie), pitchNote(2.5, 1.5)}});
    expectNear(resolve(tied),
               {{pitchNote(0, 2, 62), true}, {pitchNote(2, 0.5, 62), true}, {pitchNote(2.5, 1.5), false}});
    // A note that runs past the bar's end is cut there and tied across the barline.
    const BarPtr over = Bar::make({.notes = {pitchNote(3, 2)}});
    expectNear(resolve(over), {{rest(0, 2), false}, {rest(2, 1), false}, {pitchNote(3, 1), true}});
    // Written rests keep their place and are never merged with generated ones.
    const BarPtr written = Bar::make({.notes = {rest(1, 1), pitchNote(3, 1)}});
    expectNear(resolve(written),
               {{rest(0, 1), false}, {rest(1, 1), false}, {rest(2, 1), false}, {pitchNote(3, 1), false}});
}

TEST(ResolvedNotes, TripletsAreCompletedWithTripletRests) {
    const double third = 1.0 / 3;
    // The first member is missing: a triplet rest takes its slot.
    const BarPtr missingFirst = Bar::make(
        {.notes = {pitchNote(0, 1), triplet(1 + third, third, 1), triplet(1 + 2 * third, third, 2)}});
    expectNear(resolve(missingFirst), {{pitchNote(0, 1), false},
                                       {triplet(1, 0.5, 0, true), false},
                                       {triplet(1 + third, 0.5, 1), false},
                                       {triplet(1 + 2 * third, 0.5, 2), false},
                                       {rest(2, 2), false}});
    // The last members are missing at the bar's end: filled while they fit.
    const BarPtr missingLast = Bar::make({.notes = {pitchNote(0, 3), triplet(3, third, 0)}});
    expectNear(resolve(missingLast), {{pitchNote(0, 3), false},
                                      {triplet(3, 0.5, 0), false},
                                      {triplet(3 + third, 0.5, 1, true), false},
                                      {triplet(3 + 2 * third, 0.5, 2, true), false}});
    // A quarter-note triplet member that does not fit before the usable end is not added.
    ResolveInput in;
    in.trailingPreExtensionBeats = 0.5;
    const BarPtr noRoom = Bar::make({.notes = {pitchNote(0, 2), triplet(2, 2 * third, 0)}});
    expectNear(resolve(noRoom, 4, 4, in),
               {{pitchNote(0, 2), false},
                {triplet(2, 1, 0), false},
                {triplet(2 + 2 * third, 1, 1, true), false},
                {rest(2 + 4 * third, 0.25), false}}); // no value fits the sliver: a sixteenth
}

TEST(ResolvedNotes, UsableEndAndIncomingContinuation) {
    ResolveInput in;
    in.trailingPreExtensionBeats = 1;
    const BarPtr bar = Bar::make({.notes = {pitchNote(0, 1), pitchNote(3.5, 0.5)}});
    expectNear(resolve(bar, 4, 4, in), {{pitchNote(0, 1), false}, {rest(1, 1), false}, {rest(2, 1), false}});

    ResolveInput cont;
    cont.incomingContinuation = 2;
    const BarPtr late = Bar::make({.notes = {pitchNote(3, 1)}});
    expectNear(resolve(late, 4, 4, cont), {{rest(2, 1), false}, {pitchNote(3, 1), false}});
}

TEST(ResolvedNotes, ChordBlocksBecomeRhythmNotesInBarsWithoutNotes) {
    ResolveInput triad;
    triad.autoChordNotesMode = AutoChordNotesMode::triad;
    const BarPtr cg = Bar::make({.chordBars = {chordBlock("C", 0, 2), chordBlock("G", 2, 2)}});
    expectNear(resolve(cg, 4, 4, triad),
               plain({pitchNote(0, 2, 60), pitchNote(0, 2, 64), pitchNote(0, 2, 67), pitchNote(2, 2, 74),
                      pitchNote(2, 2, 67), pitchNote(2, 2, 71)}));
    // Without a chord-notes mode each block shows one note without pitch.
    expectNear(resolve(cg), plain({pitchNote(0, 2, std::nullopt), pitchNote(2, 2, std::nullopt)}));
    // N.C. and slash blocks rest; adjacent generated rests merge before splitting; an untyped slot shows
    // nothing.
    const BarPtr nc =
        Bar::make({.chordBars = {chordBlock("N.C.", 0, 1), chordBlock("n.c.", 1, 1), chordBlock("/", 2, 2)}});
    expectNear(resolve(nc), plain({rest(0, 4)}));
    const BarPtr untyped = Bar::make({.chordBars = {chordBlock("", 0, 2), chordBlock("C", 3, 1)}});
    expectNear(resolve(untyped), plain({rest(2, 1), pitchNote(3, 1, std::nullopt)}));
    // While a block is resized its length snaps to a standard value on the grid.
    ResolveInput resizing;
    resizing.chordResizing = true;
    resizing.gridStep = 0.5;
    const BarPtr odd = Bar::make({.chordBars = {chordBlock("C", 0, 1.3)}});
    expectNear(resolve(odd, 4, 4, resizing),
               plain({pitchNote(0, 1.5, std::nullopt), rest(1.5, 0.5), rest(2, 2)}));
    // Explicit voicings replace the chord tones.
    ResolveInput voiced = triad;
    voiced.voicings = QList<QList<int>>{{48, 55}};
    const BarPtr c = Bar::make({.chordBars = {chordBlock("C", 0, 4)}});
    expectNear(resolve(c, 4, 4, voiced), plain({pitchNote(0, 4, 48), pitchNote(0, 4, 55)}));
}

// Random bars of non-overlapping notes and rests on the sixteenth grid resolve into contiguous pieces
// that cover the whole bar exactly.
TEST(ResolvedNotes, PiecesCoverTheBar) {
    std::mt19937 rng(3);
    const std::pair<int, int> meters[] = {{4, 4}, {3, 4}, {5, 4}, {2, 2}, {3, 8}, {6, 8}, {12, 8}};
    for (const auto& [num, den] : meters) {
        const int sixteenths = num * 16 / den;
        for (int round = 0; round < 200; ++round) {
            QList<Note> notes;
            int at = 0;
            while (at < sixteenths) {
                at += std::uniform_int_distribution<int>(0, 3)(rng);
                if (at >= sixteenths) break;
                const int len = std::uniform_int_distribution<int>(1, std::min(12, sixteenths - at))(rng);
                const bool isRest = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
                notes << Note{.startBeat = at / 4.0,
                              .lengthBeats = len / 4.0,
                              .isRest = isRest,
                              .pitchMidi = isRest ? std::nullopt : std::optional<int>(60 + at % 12)};
                at += len;
            }
            ResolveInput in;
            in.syncopationSingleGlyph = round % 2 == 0;
            const QList<ResolvedEntry> entries = resolve(Bar::make({.notes = notes}), num, den, in);
            double end = 0;
            for (const ResolvedEntry& e : entries) {
                EXPECT_EQ(e.note.startBeat, end);
                end += e.note.lengthBeats;
                if (e.note.isRest) {
                    EXPECT_FALSE(e.tieToNext);
                }
            }
            EXPECT_EQ(end, num * 4.0 / den) << num << "/" << den << " round " << round;
        }
    }
}

// A note claiming a place far into its triplet fills no triplet rests before it (one per missing
// place would be a million here): the gap is one plain rest.
TEST(ResolvedNotes, APlaceNoTripletHasFillsNoTripletRests) {
    Note far = triplet(1, 1e-6, 1000000);
    const QList<ResolvedEntry> got = resolve(Bar::make({.notes = {far}}));
    ASSERT_FALSE(got.isEmpty());
    EXPECT_LT(got.size(), 10);
    EXPECT_EQ(got[0].note, rest(0, 1));
}

TEST(ResolvedNotes, AOneBarRepeatShowsNoRhythmOrRestUnderItsSignButItsOwnNotes) {
    struct Case {
        const char* name;
        Bar bar;
        QList<Note> expected;
    };
    const Case cases[] = {
        {"empty repeat bar", Bar{.repeatPrevBar = true}, {}},
        {"repeat bar still holding chords",
         Bar{.repeatPrevBar = true, .chordBars = {chordBlock("C", 0, 4)}},
         {}},
        {"repeat bar with a melody of its own",
         Bar{.repeatPrevBar = true, .notes = {pitchNote(0, 2), pitchNote(3, 1)}},
         {pitchNote(0, 2), rest(2, 1), pitchNote(3, 1)}},
        {"an ordinary empty bar rests", Bar{}, {rest(0, 4)}},
    };
    for (const Case& c : cases) {
        Bar bar = c.bar;
        EXPECT_EQ(resolve(Bar::make(std::move(bar))), plain(c.expected)) << c.name;
    }
}
