/*
 * Checks how chords given as pitch classes from 0 to 11 become MIDI keys. voiceChord places one
 * chord in a block, smooth or rich style, optionally close to the previous voicing and with a bass
 * note put in front. songChordVoicings applies it along a song, handing each voicing on to the
 * next chord, and returns one row per bar with one entry per chord slot. Slots without a chord
 * stay empty and do not break the chain.
 */
#include "audio/playback/chord_voicing.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

using Keys = QList<int>;
constexpr auto block = ChordVoicingStyle::block;
constexpr auto smooth = ChordVoicingStyle::smooth;
constexpr auto rich = ChordVoicingStyle::rich;

const Keys C = {0, 4, 7};
// The classes are listed in ascending order, not from the root, so block style puts this chord at
// 60, 65, 69 with its root in the middle.
const Keys F = {0, 5, 9};
const Keys G7 = {2, 5, 7, 11};

ChordBar chordBlock(double start, double len, const QString& text) {
    return {.startBeat = start, .lengthBeats = len, .chord = text};
}

} // namespace

TEST(VoiceChord, CFAndG7InEveryStyleWithAndWithoutBass) {
    struct Case {
        const char* name;
        ChordVoicingStyle style;
        Keys tones;
        std::optional<int> bass;
        std::optional<Keys> prev;
        Keys keys;
    };
    const Keys afterC = {60, 64, 67};
    // Block adds 60 to each class, and the bass adds 48, so class 7 gives 55. Smooth may move
    // tones by an octave to stay near the previous chord: G7 after C takes 59 instead of 71. Rich
    // then lowers the second note from the top by an octave: 59, 62, 65, 67 becomes 53, 59, 62,
    // 67.
    const QList<Case> cases = {
        {"block C", block, C, {}, {}, {60, 64, 67}},
        {"block F", block, F, {}, {}, {60, 65, 69}},
        {"block G7", block, G7, {}, {}, {62, 65, 67, 71}},
        {"block G7 / bass G", block, G7, 7, {}, {55, 62, 65, 67, 71}},
        {"block ignores the previous chord", block, F, {}, afterC, {60, 65, 69}},
        {"smooth C", smooth, C, {}, {}, {60, 64, 67}},
        {"smooth C / bass C", smooth, C, 0, {}, {48, 60, 64, 67}},
        {"smooth F after C", smooth, F, {}, afterC, {60, 65, 69}},
        {"smooth F after C / bass F", smooth, F, 5, afterC, {53, 60, 65, 69}},
        {"smooth G7 after C", smooth, G7, {}, afterC, {59, 62, 65, 67}},
        {"smooth G7 after C / bass G", smooth, G7, 7, afterC, {55, 59, 62, 65, 67}},
        {"rich C", rich, C, {}, {}, {52, 60, 67}},
        {"rich F after C", rich, F, {}, afterC, {53, 60, 69}},
        {"rich G7 after C", rich, G7, {}, afterC, {53, 59, 62, 67}},
        {"rich G7 after C / bass G: the bass stays first", rich, G7, 7, afterC, {55, 53, 59, 62, 67}},
        {"rich C / bass E: bass and dropped E both stay", rich, C, 4, {}, {52, 52, 60, 67}},
    };
    for (const auto& c : cases) {
        const ChordVoicing v = voiceChord(c.style, c.tones, c.bass, c.prev);
        EXPECT_EQ(v.keys, c.keys) << c.name;
        // The bass is taken off by place, not by value: in the last case it equals a chord tone,
        // and only the first 52 may go.
        EXPECT_EQ(v.upper, c.bass ? c.keys.mid(1) : c.keys) << c.name;
    }
}

TEST(VoiceChord, EdgeCases) {
    struct Case {
        const char* name;
        ChordVoicingStyle style;
        Keys tones;
        std::optional<Keys> prev;
        Keys upper;
    };
    // A single class has no neighbours to set its octave: 9 goes up to 69, while 10 drops to 58.
    // Smooth and rich voice a repeated class once and accept any order, but block keeps every tone
    // it is given. With two notes rich lowers nothing.
    const QList<Case> cases = {
        {"one class C", smooth, {0}, {}, {60}},
        {"one class A", smooth, {9}, {}, {69}},
        {"one class B flat sits below middle C", smooth, {10}, {}, {58}},
        {"one class B", rich, {11}, {}, {59}},
        {"duplicates voiced once (smooth)", smooth, {0, 0, 4, 7, 7}, {}, {60, 64, 67}},
        {"duplicates voiced once (rich)", rich, {7, 0, 4, 0}, {}, {52, 60, 67}},
        {"duplicates kept in block", block, {0, 0, 4}, {}, {60, 60, 64}},
        {"rich leaves two notes unchanged", rich, {0, 7}, {}, {60, 67}},
        {"equal cost: lower rotation wins", smooth, {0, 11}, Keys{60, 64, 67}, {60, 71}},
        {"empty previous voicing counts as none", smooth, G7, Keys{}, {59, 62, 65, 67}},
        {"no tones", smooth, {}, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(voiceChord(c.style, c.tones, std::nullopt, c.prev).upper, c.upper) << c.name;

    EXPECT_EQ(voiceChord(smooth, {}, 2).keys, (Keys{50})) << "a bass without tones still sounds";
}

TEST(SongChordVoicings, LeadsAcrossBarsAndNoChordSlots) {
    // The second and fourth bars of this song test the chain: one has only a no-chord slot, the
    // other has an empty text between two chords. Upper and lower case of "N.C." count alike.
    const auto song = Song::make(
        {.bars = {
             Bar::make({.chordBars = {chordBlock(0, 2, "C"), chordBlock(2, 2, "N.C.")}}),
             Bar::make({.chordBars = {chordBlock(0, 4, "n.c.")}}),
             Bar::make({.repeatPrevBar = true}),
             Bar::make({.chordBars = {chordBlock(0, 2, "F"), chordBlock(2, 2, ""), chordBlock(2, 2, "G7")}}),
         }});
    using Row = QList<std::optional<Keys>>;
    const auto smoothRows = songChordVoicings(*song, smooth);
    ASSERT_EQ(smoothRows.size(), 4);
    EXPECT_EQ(smoothRows[0], (Row{Keys{60, 64, 67}, std::nullopt}));
    EXPECT_EQ(smoothRows[1], (Row{std::nullopt}));
    EXPECT_EQ(smoothRows[2], Row{}) << "a one-bar repeat has no slots of its own";
    // F leads from C across the no-chord bar; G7 leads from F, not from C.
    EXPECT_EQ(smoothRows[3],
              (Row{Keys{60, 65, 69}, std::nullopt, voiceChord(smooth, G7, {}, Keys{60, 65, 69}).upper}));

    const auto richRows = songChordVoicings(*song, rich);
    EXPECT_EQ(richRows[0][0], (Keys{52, 60, 67}));
    // The carried voicing is the dropped one.
    EXPECT_EQ(richRows[3][0], voiceChord(rich, F, {}, Keys{52, 60, 67}).upper);

    // Block voicings do not depend on the previous chord, and here no slot gets an entry at all.
    for (const auto& row : songChordVoicings(*song, block)) {
        for (const auto& entry : row)
            EXPECT_EQ(entry, std::nullopt);
    }
}
