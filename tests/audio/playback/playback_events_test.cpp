/*
 * Runs buildEvents over small hand-made songs and compares the sample-stamped note events it
 * returns with worked values. The helpers build bars and a scripted random source, then split the
 * result by channel: 0 carries chords, 1 the melody and 9 the clicks. Expected times are frames at
 * 44,100 per second, so a quarter-note beat at 120 bpm is 22,050 frames, counted from the start of
 * playback with any count-in included. Most tests go through build(), whose empty random source
 * leaves onsets on their nominal frames; those about humanising or draw counts pass their own
 * source.
 */
#include "audio/playback/playback_events.h"

#include <QDebug>
#include <cmath>
#include <gtest/gtest.h>

using namespace cv;

namespace {

// Hands out fixed values; when they run out, 0 (no humanising, base velocity).
class FixedRandom final : public RandomSource {
  public:
    QList<double> doubles;
    QList<int> ints;
    int doubleDraws = 0, intDraws = 0;
    // Keeps counting after the scripted values run out, so doubleDraws is the number of requests
    // made, not just of values handed out.
    double nextDouble() override {
        return doubleDraws < doubles.size() ? doubles[doubleDraws++] : (++doubleDraws, 0.0);
    }
    // Checks the bound on each draw: a wider or narrower velocity spread fails in whichever test
    // happens to draw, not only in the one about ranges.
    int nextInt(int bound) override {
        EXPECT_EQ(bound, 6) << "velocity spread is 0..5";
        return intDraws < ints.size() ? ints[intDraws++] : (++intDraws, 0);
    }
};

SeqEvent on(std::int64_t s, int ch, int key, int vel) {
    return {.sample = s, .on = true, .channel = ch, .key = key, .velocity = vel};
}
// Note-offs are expected with velocity 0, so a builder that copied the note-on's velocity into
// them would not match the expected lists.
SeqEvent off(std::int64_t s, int ch, int key) {
    return {.sample = s, .on = false, .channel = ch, .key = key, .velocity = 0};
}

// `pre` is a fraction of a whole note, unlike start and length, which are in beats: 0.125 is an
// eighth, or half a beat.
ChordBar chord(double start, double len, const QString& text, BowToNext bow = BowToNext::none,
               double pre = 0) {
    return {.startBeat = start, .lengthBeats = len, .chord = text, .preExtension = pre, .bowToNext = bow};
}

Note pitch(double start, double len, int midi, BowToNext bow = BowToNext::none) {
    return {.startBeat = start, .lengthBeats = len, .pitchMidi = midi, .bowToNext = bow};
}

BarPtr chordBar(QList<ChordBar> chords) {
    return Bar::make({.chordBars = std::move(chords)});
}

// Each call gets a fresh, empty FixedRandom, so chords start with no delay at velocity 85 and two
// calls with equal arguments can be compared directly. The song is dereferenced and must not be
// null.
QList<SeqEvent> build(const SongPtr& song, PlaybackRequest req = {}) {
    FixedRandom r;
    return buildEvents(*song, req, r);
}

// Keeps the order of the input, which lets tests use first(), last() and indices as positions in
// time.
QList<SeqEvent> onsOf(const QList<SeqEvent>& events, int channel) {
    QList<SeqEvent> out;
    for (const auto& e : events)
        if (e.on && e.channel == channel) out << e;
    return out;
}

QList<SeqEvent> offsOf(const QList<SeqEvent>& events, int channel) {
    QList<SeqEvent> out;
    for (const auto& e : events)
        if (!e.on && e.channel == channel) out << e;
    return out;
}

} // namespace

namespace cv {
// Readable failures: on(sample, channel, key, velocity) / off(...).
void PrintTo(const SeqEvent& e, std::ostream* os) {
    *os << (e.on ? "on(" : "off(") << e.sample << ", ch " << e.channel << ", key " << e.key << ", vel "
        << e.velocity << ")";
}
} // namespace cv

TEST(BuildEvents, OneBarWithCountInAndMetronome) {
    // One bar of 4/4 at 120 bpm (22,050 frames a beat) holding C for the whole bar, one bar
    // of count-in, metronome on. Humanising draws 0.5 (132 frames), then velocities +0..+3.
    const auto song = Song::make({.tempoBpm = 120, .bars = {chordBar({chord(0, 4, "C")})}});
    FixedRandom r;
    r.doubles = {0.5};
    // One value per chord key, lowest first: base velocity 85 plus 0, 1, 2 and 3 gives 85 to 88 in
    // the list below.
    r.ints = {0, 1, 2, 3};
    const auto events =
        buildEvents(*song, {.metronome = true, .countInBars = 1, .voicing = ChordVoicingStyle::smooth}, r);

    // Each click lasts 2,205 frames, a tenth of a beat here. The list is in order of time across
    // channels, so the click's note-off at 90,405 comes after the chord's note-ons at 88,332.
    const QList<SeqEvent> expected = {
        on(0, 9, 76, 118),     off(2205, 9, 76), // count-in, accented
        on(22050, 9, 77, 100), off(24255, 9, 77),      on(44100, 9, 77, 100), off(46305, 9, 77),
        on(66150, 9, 77, 100), off(68355, 9, 77),      on(88200, 9, 76, 118), // bar 1, beat 1: accented
        on(88332, 0, 48, 85),  on(88332, 0, 60, 86), // C with its bass, 132 frames late
        on(88332, 0, 64, 87),  on(88332, 0, 67, 88),   off(90405, 9, 76),     on(110250, 9, 77, 100),
        off(112455, 9, 77),    on(132300, 9, 77, 100), off(134505, 9, 77),    on(154350, 9, 77, 100),
        off(156555, 9, 77),    off(176400, 0, 48),     off(176400, 0, 60), // chord ends with the bar
        off(176400, 0, 64),    off(176400, 0, 67),
    };
    EXPECT_EQ(events, expected);
    // One delay is drawn for the whole chord, so its four keys start together; a draw per key
    // would spread them and give 4 here.
    EXPECT_EQ(r.doubleDraws, 1);
    // One velocity draw per chord key; the clicks have fixed velocities and take none.
    EXPECT_EQ(r.intDraws, 4);
}

TEST(BuildEvents, CountInClicksFollowTheFirstBarOfTheOrder) {
    struct Case {
        const char* name;
        int num, den;
        double countInBars;
        QList<std::int64_t> samples;
        QList<bool> accents;
    };
    // Tempo counts quarter notes, and the click follows the signature: 6/8 clicks on dotted
    // quarters (1.5 × 22,050 = 33,075), 3/8 on eighths (11,025) and 2/2 on halves (44,100). Half a
    // bar of 4/4 gives two unaccented clicks, since it holds no first beat of a bar.
    const QList<Case> cases = {
        {"4/4, one bar", 4, 4, 1, {0, 22050, 44100, 66150}, {true, false, false, false}},
        {"4/4, two bars",
         4,
         4,
         2,
         {0, 22050, 44100, 66150, 88200, 110250, 132300, 154350},
         {true, false, false, false, true, false, false, false}},
        {"4/4, half a bar", 4, 4, 0.5, {0, 22050}, {false, false}},
        {"6/8, one bar", 6, 8, 1, {0, 33075}, {true, false}},
        {"3/8, one bar", 3, 8, 1, {0, 11025, 22050}, {true, false, false}},
        {"2/2, one bar", 2, 2, 1, {0, 44100}, {true, false}},
        {"no count-in", 4, 4, 0, {}, {}},
    };
    for (const auto& c : cases) {
        // The bar is empty and the metronome stays off, so channel 9 holds the count-in alone.
        const auto song = Song::make(
            {.tempoBpm = 120, .timeSigNumerator = c.num, .timeSigDenominator = c.den, .bars = {Bar::make()}});
        const auto clicks = onsOf(build(song, {.countInBars = c.countInBars}), 9);
        QList<std::int64_t> samples;
        QList<bool> accents;
        for (const auto& e : clicks) {
            samples << e.sample;
            // An accent needs both the higher-priority key and the louder velocity; a click with
            // just one of them counts as unaccented and fails the comparison.
            accents << (e.key == 76 && e.velocity == 118);
        }
        EXPECT_EQ(samples, c.samples) << c.name;
        EXPECT_EQ(accents, c.accents) << c.name;
    }

    // Starting at bar 1 (3/4) of an order whose first bar is 4/4: the count-in is four beats.
    const auto mixed = Song::make({.tempoBpm = 120,
                                   .bars = {Bar::make(), Bar::make({.timeSigNumerator = 3,
                                                                    .timeSigDenominator = 4,
                                                                    .chordBars = {chord(0, 3, "C")}})}});
    // Beat 4 is where the 3/4 bar begins. A count-in taken from that bar would have three clicks
    // and put the chord at 66,150; four beats put it at 88,200.
    const auto events = build(mixed, {.countInBars = 1, .startBeat = 4});
    EXPECT_EQ(onsOf(events, 9).size(), 4);
    EXPECT_EQ(onsOf(events, 0).first().sample, 88200) << "the start bar sounds right after the count-in";
}

TEST(BuildEvents, MetronomeClicksEveryBeatUnitAccentingEachBar) {
    const auto song = Song::make({.tempoBpm = 120,
                                  .bars = {Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 8}),
                                           Bar::make({.timeSigNumerator = 6, .timeSigDenominator = 8})}});
    const auto clicks = onsOf(build(song, {.metronome = true}), 9);
    QList<std::pair<std::int64_t, int>> got;
    for (const auto& e : clicks)
        got.append({e.sample, e.key});
    // 3/8: three half-beat clicks; 6/8 from beat 1.5: two dotted-quarter clicks.
    const QList<std::pair<std::int64_t, int>> expected = {
        {0, 76}, {11025, 77}, {22050, 77}, {33075, 76}, {66150, 77}};
    EXPECT_EQ(got, expected);

    // The 3/8 bar lasts 1.5 beats, so playback starts exactly on the 6/8 bar. Its first click
    // moves from 33,075 to 0 and keeps the accent, which belongs to the bar and not to the start
    // of playback.
    const auto fromBar1 = onsOf(build(song, {.metronome = true, .startBeat = 1.5}), 9);
    ASSERT_EQ(fromBar1.size(), 2) << "clicks before the start beat are dropped";
    EXPECT_EQ(fromBar1[0].sample, 0);
    EXPECT_EQ(fromBar1[0].key, 76);
}

TEST(BuildEvents, TieChains) {
    struct Case {
        const char* name;
        QList<BarPtr> bars;
        double startBeat;
        QList<std::pair<std::int64_t, std::int64_t>> chordSpans; // (on, off) of the root key
    };
    constexpr auto tie = BowToNext::tie;
    // A tie joins equal chords when the gap is small: 0.005 beat is bridged, while 0.02 beat (441
    // frames) leaves the second chord at 88,641. The repeat bar takes over the tied C of the bar
    // before it, so that chain runs for 4 + 4 + 2 beats and ends at 220,500. In the last case
    // playback starts at beat 4, inside a chain whose head lies earlier, so the first sound is F
    // at beat 6, 44,100 frames in.
    const QList<Case> cases = {
        {"C tied into C: one chord",
         {chordBar({chord(0, 4, "C", tie)}), chordBar({chord(0, 4, "C")})},
         0,
         {{0, 176400}}},
        {"C tied into C7: two chords",
         {chordBar({chord(0, 4, "C", tie)}), chordBar({chord(0, 4, "C7")})},
         0,
         {{0, 88200}, {88200, 176400}}},
        {"0.005 beat late still continues",
         {chordBar({chord(0, 4, "C", tie)}), chordBar({chord(0.005, 3.995, "C")})},
         0,
         {{0, 176400}}},
        {"0.02 beat late does not",
         {chordBar({chord(0, 4, "C", tie)}), chordBar({chord(0.02, 3.98, "C")})},
         0,
         {{0, 88200}, {88641, 176400}}},
        {"a slur does not join",
         {chordBar({chord(0, 4, "C", BowToNext::slur)}), chordBar({chord(0, 4, "C")})},
         0,
         {{0, 88200}, {88200, 176400}}},
        {"chain of three across a one-bar repeat",
         {chordBar({chord(0, 4, "C", tie)}), Bar::make({.repeatPrevBar = true}),
          chordBar({chord(0, 2, "C"), chord(2, 2, "F")})},
         0,
         {{0, 220500}, {220500, 264600}}},
        {"head before the start beat: the chain never sounds",
         {chordBar({chord(0, 4, "C", tie)}), chordBar({chord(0, 2, "C"), chord(2, 2, "F")})},
         4,
         {{44100, 88200}}},
    };
    for (const auto& c : cases) {
        const auto song = Song::make({.tempoBpm = 120, .bars = c.bars});
        const auto events = build(song, {.startBeat = c.startBeat});
        // One span per chord: its first note-on and the note-off of that key.
        QList<std::pair<std::int64_t, std::int64_t>> spans;
        const auto ons = onsOf(events, 0);
        const auto offs = offsOf(events, 0);
        // Equal counts show that no key is left sounding; the loop then pairs them up.
        ASSERT_EQ(ons.size(), offs.size()) << c.name;
        for (qsizetype i = 0; i < ons.size(); ++i) {
            // The keys of one chord share an onset, so only the first stands for the chord.
            if (i > 0 && ons[i - 1].sample == ons[i].sample) continue;
            // The comparison must be strict. In the slur case key 48 has a note-off at 88,200, the
            // very sample where the second C starts; accepting it would give that chord a span of
            // no length instead of one ending at 176,400.
            const auto end = std::find_if(offs.begin(), offs.end(), [&](const SeqEvent& e) {
                return e.key == ons[i].key && e.sample > ons[i].sample;
            });
            ASSERT_NE(end, offs.end()) << c.name;
            spans.append({ons[i].sample, end->sample});
        }
        EXPECT_EQ(spans, c.chordSpans) << c.name;
    }
}

TEST(BuildEvents, AnticipationMovesOnlyTheNoteOnAndStopsAtTheStart) {
    // Bar 1 opens with F anticipated by an eighth (half a beat).
    const auto song = Song::make(
        {.tempoBpm = 120,
         .bars = {chordBar({chord(0, 4, "C")}), chordBar({chord(0, 4, "F", BowToNext::none, 0.125)})}});
    const auto fromStart = build(song);
    // F is nominally at beat 4, and half a beat earlier is 3.5 × 22,050 = 77,175. Its note-off
    // stays at beat 8, so the chord gets longer rather than moving as a whole.
    EXPECT_EQ(onsOf(fromStart, 0).last().sample, 77175) << "3.5 beats";
    EXPECT_EQ(offsOf(fromStart, 0).last().sample, 176400);

    const auto fromBar1 = build(song, {.startBeat = 4});
    // Unclamped, the anticipated onset would fall 11,025 frames before playback begins.
    EXPECT_EQ(onsOf(fromBar1, 0).first().sample, 0) << "never before the start";
    EXPECT_EQ(offsOf(fromBar1, 0).first().sample, 88200);
}

TEST(BuildEvents, HumanisingStaysInRangeAndNeverReachesTheNoteOff) {
    // 100 frames of chord at 120 bpm.
    const double len = 100.0 / 22050.0;
    const auto song =
        Song::make({.tempoBpm = 120, .bars = {chordBar({chord(0, len, "C"), chord(2, 2, "F")})}});
    struct Case {
        double u;
        std::int64_t shortOn; // the 100-frame chord
        std::int64_t longOn;  // F at beat 2 (44,100)
    };
    // The delays match u × 264.6 frames (6 ms), rounded: 0.3 gives 79 and 0.374 gives 99, still
    // inside the 100-frame chord. At 0.378 the delay is 100, which would land on the note-off, so
    // the short chord falls back to its nominal start while F, with room to spare, is still moved.
    for (const auto c : {Case{0.0, 0, 44100}, Case{0.3, 79, 44179}, Case{0.374, 99, 44199},
                         Case{0.378, 0, 44200}, Case{0.9999, 0, 44365}}) {
        FixedRandom r;
        // One value per chord, so both get the same u and differ only in their length.
        r.doubles = {c.u, c.u};
        const auto ons = onsOf(buildEvents(*song, {}, r), 0);
        // Four keys per chord put the short chord at indices 0 to 3 and F at 4 to 7.
        ASSERT_EQ(ons.size(), 8);
        EXPECT_EQ(ons[0].sample, c.shortOn) << "u = " << c.u;
        EXPECT_EQ(ons[4].sample, c.longOn) << "u = " << c.u;
    }

    // With the real generator: every note-on within 0..265 frames late and before its note-off,
    // velocities 85..90.
    SystemRandomSource random;
    // At 97 bpm the short chord lasts about 124 frames, less than the largest delay, so random
    // draws exercise the fallback as well as the ordinary case.
    const auto many = Song::make(
        {.tempoBpm = 97, .bars = QList<BarPtr>(50, chordBar({chord(0, len, "Cmaj7"), chord(1, 3, "G")}))});
    const auto events = buildEvents(*many, {}, random);
    const auto nominal = build(many); // no humanising
    ASSERT_EQ(events.size(), nominal.size());
    QList<SeqEvent> ons = onsOf(events, 0), nominalOns = onsOf(nominal, 0), offs = offsOf(events, 0);
    // Pairing by index works because the chords lie much further apart than 265 frames, so delays
    // cannot change their order.
    for (qsizetype i = 0; i < ons.size(); ++i) {
        const auto late = ons[i].sample - nominalOns[i].sample;
        EXPECT_GE(late, 0);
        EXPECT_LE(late, 265);
        EXPECT_GE(ons[i].velocity, 85);
        EXPECT_LE(ons[i].velocity, 90);
    }
    EXPECT_EQ(offs, offsOf(nominal, 0)) << "note-offs are not humanised";
}

TEST(BuildEvents, MelodyMergesTiesAcrossBarsAndIsNotHumanised) {
    // The last note has neither a pitch nor a rest mark, and no event is expected for it.
    const auto song =
        Song::make({.tempoBpm = 120,
                    .bars = {Bar::make({.notes = {pitch(0, 2, 64),
                                                  {.startBeat = 2, .lengthBeats = 1, .isRest = true},
                                                  pitch(3, 1, 67, BowToNext::tie)}}),
                             Bar::make({.notes = {pitch(0, 1, 67),
                                                  pitch(1, 1, 69, BowToNext::slur),
                                                  pitch(2, 1, 69),
                                                  {.startBeat = 3, .lengthBeats = 1}}})}});
    FixedRandom r;
    // Would delay an onset by 238 frames if the melody used it, so the times below would show it
    // as well as the draw count.
    r.doubles = {0.9};
    const auto events = buildEvents(*song, {}, r);
    const QList<SeqEvent> expected = {
        on(0, 1, 64, 105),  off(44100, 1, 64),      on(66150, 1, 67, 105), // tied into bar 1: one note
        off(110250, 1, 67), on(110250, 1, 69, 105),                        // slurred notes stay two
        off(132300, 1, 69), on(132300, 1, 69, 105), // note-off first at a shared sample
        off(154350, 1, 69),
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(r.doubleDraws, 0) << "melody draws no humanising";
    EXPECT_TRUE(build(song, {.muteMelody = true}).isEmpty());
}

TEST(BuildEvents, OrderRepeatsHiddenBarsAndStartBeat) {
    const auto song =
        Song::make({.tempoBpm = 120,
                    .bars = {chordBar({chord(0, 4, "C")}), Bar::make({.hidden = true}),
                             Bar::make({.chordBars = {chord(0, 4, "F")}, .notes = {pitch(0, 1, 72)}})}});
    // Below key 60 there is just the bass, 48 for C and 53 for F, which leaves one entry per chord
    // and tells the two apart.
    auto chordStarts = [](const QList<SeqEvent>& ev) {
        QList<std::pair<std::int64_t, int>> out;
        for (const auto& e : onsOf(ev, 0))
            if (e.key < 60) out.append({e.sample, e.key});
        return out;
    };
    using Starts = QList<std::pair<std::int64_t, int>>;
    EXPECT_EQ(chordStarts(build(song)), (Starts{{0, 48}, {176400, 53}}))
        << "written order: the hidden bar takes its time";
    EXPECT_EQ(chordStarts(build(song, {.order = QList<int>{0, 2, 0, 2}})),
              (Starts{{0, 48}, {88200, 53}, {176400, 48}, {264600, 53}}));
    // The start beat counts along the played order, not the written bars: beat 8 skips the first
    // two entries, and the remaining C and F start from 0.
    EXPECT_EQ(chordStarts(build(song, {.order = QList<int>{0, 2, 0, 2}, .startBeat = 8})),
              (Starts{{0, 48}, {88200, 53}}));
    // Bad indices take no time either, or F would start later than 0.
    EXPECT_EQ(chordStarts(build(song, {.order = QList<int>{7, -1, 2}})), (Starts{{0, 53}}))
        << "bad indices are left out";
    // The melody follows the order too: bar 2 played alone puts its note at 0 instead of at beat
    // 8.
    EXPECT_EQ(onsOf(build(song, {.order = QList<int>{2}}), 1).first().sample, 0);
}

TEST(BuildEvents, NothingToPlayGivesAnEmptyList) {
    // Covers each way a block can be silent: a no-chord mark, an empty name, an unreadable name, a
    // rest and a note without pitch.
    const auto song = Song::make(
        {.bars = {Bar::make({.chordBars = {chord(0, 2, "N.C."), chord(2, 1, ""), chord(3, 1, "xyz")},
                             .notes = {{.startBeat = 0, .lengthBeats = 4, .isRest = true},
                                       {.startBeat = 0, .lengthBeats = 1}}})}});
    EXPECT_TRUE(build(song).isEmpty());
    EXPECT_TRUE(build(Song::make()).isEmpty());
    // Four clicks, each with a note-on and a note-off.
    EXPECT_EQ(build(song, {.metronome = true}).size(), 8) << "but the metronome still clicks";
}

TEST(BuildEvents, DegenerateValuesAreGuarded) {
    // Tempo 0 has no meaning: it plays at the default 120 bpm (22,050 frames a beat), as both
    // exports write it, instead of dividing by zero.
    const auto noTempo = Song::make({.tempoBpm = 0, .bars = {chordBar({chord(0, 1, "C")})}});
    const auto events = build(noTempo);
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().sample, 22050);

    // Zero-length blocks and notes would end before they start: left out rather than held forever.
    const auto zero = Song::make({.bars = {Bar::make({.chordBars = {chord(0, 0, "C"), chord(0, 4, "F")},
                                                      .notes = {pitch(1, 0, 60)}})}});
    const auto z = build(zero);
    // Four note-ons are F's alone, and the first key, 53, is its bass; a surviving C would add its
    // own and start at 48.
    EXPECT_EQ(onsOf(z, 0).size(), 4);
    EXPECT_EQ(onsOf(z, 0).first().key, 53);
    EXPECT_TRUE(onsOf(z, 1).isEmpty());

    // A count-in that is negative or not a number counts as none: nothing before the first frame.
    const auto bar = Song::make({.tempoBpm = 120, .bars = {chordBar({chord(0, 4, "C")})}});
    const auto plain = build(bar, {.metronome = true});
    // NaN compares false with everything, so a plain "less than zero" test would let it through;
    // it needs its own case beside the negatives.
    for (const double countIn : {-1.0, -0.5, std::nan("")}) {
        EXPECT_EQ(build(bar, {.metronome = true, .countInBars = countIn}), plain) << "count-in " << countIn;
    }

    // A time signature with denominator 0 has no finite length: no clicks, nothing undefined.
    const auto broken =
        Song::make({.timeSigNumerator = 4, .timeSigDenominator = 0, .bars = {chordBar({chord(0, 1, "C")})}});
    const auto b = build(broken, {.metronome = true, .countInBars = 1});
    EXPECT_TRUE(onsOf(b, 9).isEmpty());
    // The chord still sounds: an unusable signature silences the clicks and the count-in, not the
    // music.
    EXPECT_EQ(onsOf(b, 0).size(), 4);
}
