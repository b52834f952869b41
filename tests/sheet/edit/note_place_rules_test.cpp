// When ties and legato slurs may be set, toggled and kept.
#include "sheet/edit/note_place_rules.h"

#include "model/song_builders.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::rest;

namespace {

// Checks the rules for the tie or slur that leads from a note to the next: when one may be set,
// when the bow key may toggle it, and when an existing one survives. The tests hand the rules a
// barline flag, the optional next note, the note that carries the bow and a bar length of 4 beats.
// Rows are independent of each other and build their notes with pitch 64 and no bow unless they
// say otherwise. Setting is stricter than keeping: a tie between two eighths inside one beat is
// refused as new but stays once it is there.
Note n(double start, double length, std::optional<int> pitch = 64, BowToNext bow = BowToNext::none) {
    return Note{.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .bowToNext = bow};
}

} // namespace

TEST(NotePlaceRules, WhenABowMayBeSet) {
    struct Case {
        const char* what;
        // When true, next lies in the following bar and its startBeat counts from that bar's
        // start.
        bool crosses;
        std::optional<Note> next;
        Note note;
        bool mayBeSet;
    };
    // Only a gap counts against a bow, not an overlap. A note from 0 to 1 reaches a next start of
    // 1.005 but not 1.02. Equal pitches are refused only when both notes fit in one beat: 0 and
    // 0.5 as eighths do, but a quarter from 0.5 runs past it. Across the barline 3.995 to 0.005
    // passes, while an end at 3.98 or a start at 0.02 fails.
    const Case cases[] = {
        {"two eighths of one pitch in one beat", false, n(0.5, 0.5), n(0, 0.5), false},
        {"the same pair across a beat", false, n(1, 0.5), n(0.5, 0.5), true},
        {"a quarter tied to an eighth", false, n(1, 0.5), n(0, 1), true},
        {"an eighth to a quarter", false, n(0.5, 1), n(0, 0.5), true},
        {"another pitch is a slur", false, n(0.5, 0.5, 65), n(0, 0.5), true},
        {"a gap of 0.02", false, n(1.02, 1), n(0, 1), false},
        {"a gap within 0.01", false, n(1.005, 1), n(0, 1), true},
        {"an overlap", false, n(0.5, 1), n(0, 1), true},
        {"from a rest", false, n(1, 1), rest(0, 1), false},
        {"to a rest", false, rest(1, 1), n(0, 1), false},
        {"no next note", false, std::nullopt, n(0, 1), false},
        {"across the barline from 3.995", true, n(0.005, 1), n(3, 0.995), true},
        {"across the barline from 3.98", true, n(0.005, 1), n(3, 0.98), false},
        {"across the barline to a late note", true, n(0.02, 1), n(3, 1), false},
        {"two eighths without pitch in one beat", false, n(0.5, 0.5, std::nullopt), n(0, 0.5, std::nullopt),
         false},
        {"pitch and no pitch", false, n(0.5, 0.5, std::nullopt), n(0, 0.5), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bowMayBeSet(c.crosses, c.next, c.note, 4), c.mayBeSet) << c.what;
}

TEST(NotePlaceRules, WhenTheBowKeyMayToggle) {
    EXPECT_FALSE(bowToggleAllowed(false, n(1, 1), rest(0, 1, BowToNext::tie), 4));      // a rest never
    EXPECT_TRUE(bowToggleAllowed(false, std::nullopt, n(0, 1, 64, BowToNext::tie), 4)); // removing always
    // This note ends at 0.5 and the next starts at 3, a gap that would forbid a new slur but does
    // not stop its removal.
    EXPECT_TRUE(bowToggleAllowed(false, n(3, 1), n(0, 0.5, 64, BowToNext::slur), 4));
    // Without a bow to remove, the answer follows the rules for setting one.
    EXPECT_FALSE(bowToggleAllowed(false, n(0.5, 0.5), n(0, 0.5), 4));
    EXPECT_TRUE(bowToggleAllowed(false, n(1, 0.5), n(0.5, 0.5), 4));
}

TEST(NotePlaceRules, WhenAnExistingBowStays) {
    struct Case {
        const char* what;
        bool crosses;
        std::optional<Note> next;
        Note note;
        bool stays;
    };
    // The kind of bow matters here: a tie needs equal pitches and a slur different ones. Two
    // missing pitches count as equal for a tie.
    const Case cases[] = {
        {"no bow", false, std::nullopt, n(0, 1), true},
        {"a tie to the same pitch", false, n(1, 1), n(0, 1, 64, BowToNext::tie), true},
        {"a tie to another pitch", false, n(1, 1, 67), n(0, 1, 64, BowToNext::tie), false},
        {"a slur to another pitch", false, n(1, 1, 67), n(0, 1, 64, BowToNext::slur), true},
        {"a slur whose next note became the same pitch", false, n(1, 1), n(0, 1, 64, BowToNext::slur), false},
        {"a tie inside one beat is kept", false, n(0.5, 0.5), n(0, 0.5, 64, BowToNext::tie), true},
        {"ties between notes without pitch", false, n(1, 1, std::nullopt),
         n(0, 1, std::nullopt, BowToNext::tie), true},
        {"a tie to a rest", false, rest(1, 1), n(0, 1, 64, BowToNext::tie), false},
        {"a tie with nothing after it", false, std::nullopt, n(0, 1, 64, BowToNext::tie), false},
        {"a tie over a gap", false, n(1.5, 1), n(0, 1, 64, BowToNext::tie), false},
        {"across the barline from 3.995", true, n(0.005, 1), n(3, 0.995, 64, BowToNext::tie), true},
        {"across the barline from 3.98", true, n(0.005, 1), n(3, 0.98, 64, BowToNext::tie), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bowStaysValid(c.crosses, c.next, c.note, 4), c.stays) << c.what;
}
