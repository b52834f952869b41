// Chord tones: pitch classes, root, bass and the flat-or-sharp choice of chord symbols.
#include "model/chord_tones.h"

#include "model/chord_syntax.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::u;

namespace {

// Sets the note-name switch for one scope.
struct NoteNames : ChordSyntax::NotationOverride {
    // The override sets both switches at once, so the half-diminished one is read and handed back
    // unchanged. Otherwise a test of note names would also change the symbol setting.
    explicit NoteNames(bool international)
        : NotationOverride({.internationalNoteNames = international,
                            .halfDiminishedAsSymbol = ChordSyntax::halfDiminishedAsSymbol()}) {}
};

QList<int> transposed(const QList<int>& intervals, int root) {
    QList<int> out;
    for (const int i : intervals)
        out << (i + root) % 12;
    // The tones are compared as ascending pitch classes, and moving a chord can break that order:
    // {0, 4, 7} on 10 gives 10, 2, 5 and must become {2, 5, 10}.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Every reference interval set, on C and moved onto other roots.
TEST(ChordTones, ReferenceIntervalSets) {
    const std::pair<const char*, QList<int>> cases[] = {
        {"", {0, 4, 7}},
        {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},
        {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},
        {"mmaj7", {0, 3, 7, 11}},
        {"m(maj7)", {0, 3, 7, 11}},
        {"dim", {0, 3, 6}},
        {"dim7", {0, 3, 6, 9}},
        {"m7b5", {0, 3, 6, 10}},
        {"aug", {0, 4, 8}},
        {"aug7", {0, 4, 8, 10}},
        {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},
        {"6/9", {0, 2, 4, 7, 9}},
        {"9", {0, 2, 4, 7, 10}},
        {"maj9", {0, 2, 4, 7, 11}},
        {"11", {0, 2, 4, 5, 7, 10}},
        {"13", {0, 2, 4, 5, 7, 9, 10}},
        {"5", {0, 7}},
        {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},
        {"sus", {0, 5, 7}},
        {"7sus4", {0, 5, 7, 10}},
        {"add9", {0, 2, 4, 7}},
        {"add11", {0, 4, 5, 7}},
        {"7b9", {0, 1, 4, 7, 10}},
        {"7#9", {0, 3, 4, 7, 10}},
        {"7#11", {0, 4, 6, 7, 10}},
        {"7b13", {0, 4, 7, 8, 10}},
        {"7b5", {0, 4, 6, 10}},
        {"7#5", {0, 4, 8, 10}},
        {"7no3", {0, 7, 10}},
        {"7no5", {0, 4, 10}},
    };
    // The roots cover natural, sharp and flat names. B at 11 is the hardest on the wrapping, since
    // each interval above 0 passes 12: {0, 4, 7} becomes 11, 3, 6.
    const std::pair<const char*, int> roots[] = {{"C", 0}, {"F#", 6}, {"Bb", 10}, {"B", 11}, {"Ab", 8}};
    for (const auto& [suffix, intervals] : cases) {
        for (const auto& [root, pc] : roots) {
            const QString chord = u(root) + u(suffix);
            EXPECT_EQ(ChordTones::tones(chord), transposed(intervals, pc)) << qPrintable(chord);
            // Sorted tones no longer show which of them is the root, so it is checked on its own.
            EXPECT_EQ(ChordTones::root(chord), pc) << qPrintable(chord);
        }
    }
}

TEST(ChordTones, TonesOfUnusualTexts) {
    // Texts that name no chord give an empty optional, not an empty list. Corvantis is among them
    // although it starts with a note letter.
    for (const char* none : {"", "  ", "N.C.", "nc", "Corvantis", "/", "%", "X7", "7"}) {
        EXPECT_FALSE(ChordTones::tones(u(none)).has_value()) << none;
        EXPECT_FALSE(ChordTones::root(u(none)).has_value()) << none;
    }
    EXPECT_FALSE(ChordTones::bass(u("N.C.")).has_value());
    // Expected tones are sorted, so the root need not come first: h7 is B7, 11, 3, 6, 9, listed as
    // {3, 6, 9, 11}. H# is 11 + 1 = 12, which wraps to 0 and gives the tones of C.
    const std::pair<const char*, QList<int>> cases[] = {
        {"h7", {3, 6, 9, 11}}, // German H read through the canonical form
        {"C/E", {0, 4, 7}},    // the bass is no chord tone
        {"C6/9", {0, 2, 4, 7, 9}},
        {"C/9", {0, 4, 7}},   // "/9" without a 6 is ignored
        {"C(b5)", {0, 4, 7}}, // a group right after the quality is dropped
        {"C7(b9)", {0, 1, 4, 7, 10}},
        {"C7b5no5", {0, 4, 10}}, // the omission also removes the altered fifth
        {"Cm7b5/Bb", {0, 3, 6, 10}},
        {"C(M7)", {0, 4, 7, 11}},
        {"Cm(maj7)9", {0, 2, 3, 7, 11}},
        {"Cdim9", {0, 2, 3, 6, 9}}, // diminished seventh under the ninth
        {"C13b9", {0, 1, 4, 5, 7, 9, 10}},
        {"C7sus2", {0, 2, 7, 10}},
        {"Csus4add9", {0, 2, 5, 7}},
        {"C7omit3", {0, 7, 10}},
        {"C#5", {1, 8}}, // C sharp power chord, not an alteration
        {"CΔ9", {0, 2, 4, 7, 11}},
        {"Co/", {0, 3, 6, 10}},
        {"H#", {0, 4, 7}}, // German H sharp is B sharp
    };
    for (const auto& [chord, expected] : cases) {
        EXPECT_EQ(ChordTones::tones(u(chord)), expected) << chord;
    }
}

TEST(ChordTones, RootParsingAtTheStartOfAText) {
    // The first number is how many characters the root takes up, the second its pitch class. The m
    // of F#m is left over, and cb goes one below 0 to 11.
    EXPECT_EQ(parseRootAt(u"F#m"), (ParsedRootAt{2, 6}));
    EXPECT_EQ(parseRootAt(u"cb"), (ParsedRootAt{2, 11}));
    EXPECT_EQ(parseRootAt(u"E"), (ParsedRootAt{1, 4}));
    EXPECT_FALSE(parseRootAt(u"").has_value());
    // This parser does not know the German H. ChordTones::root reads H7 as 11 because the text is
    // brought into canonical form first.
    EXPECT_FALSE(parseRootAt(u"H").has_value());
}

TEST(ChordTones, RootsAndBasses) {
    // The bass is the root unless a complete note name follows the slash, so C/9, C/Ex and H7/dis
    // fall back to their roots. Without a root there is no bass either: /E gives neither, although
    // E alone would be a note.
    const struct {
        const char* chord;
        std::optional<int> root;
        std::optional<int> bass;
    } cases[] = {
        {"C/E", 0, 4},
        {"C/9", 0, 0},
        {"C/Ex", 0, 0},
        {"Bb", 10, 10},
        {"C6/9", 0, 0},
        {"F#m7/C#", 6, 1},
        {"Ab/Gb", 8, 6},
        {"c/e", 0, 4},
        {"H7/d#", 11, 3},
        {"Dm7/f", 2, 5},
        {"H7/dis", 11, 11}, // German bass names are not read
        {"N.C.", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"/E", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChordTones::root(u(c.chord)), c.root) << c.chord;
        EXPECT_EQ(ChordTones::bass(u(c.chord)), c.bass) << c.chord;
    }
}

// A stored "B" is B natural (typed as H under German names); reading it again must not make it B flat.
TEST(ChordTones, StoredBIsBNaturalUnderGermanNoteNames) {
    // Reading stored texts must not depend on the switch, so both settings expect the same
    // numbers.
    for (const bool international : {false, true}) {
        NoteNames n(international);
        EXPECT_EQ(ChordTones::tones(u("B7")), (QList<int>{3, 6, 9, 11})) << international;
        EXPECT_EQ(ChordTones::root(u("B")), 11) << international;
        EXPECT_EQ(ChordTones::bass(u("Em/B")), 11) << international;
        EXPECT_EQ(ChordTones::bass(u("Em/Bb")), 10) << international;
    }
    NoteNames german(false);
    // The German reading is applied once, when typed text becomes stored text: B7 turns into Bb7,
    // whose root is 10 under either setting.
    const QString typed = ChordSyntax::normalizeTyped(u("B7"));
    EXPECT_EQ(ChordTones::root(typed), 10) << "a typed B is B flat under German names";
}

TEST(ChordTones, PreferFlat) {
    // An alteration outweighs the root: F prefers flats but F7#11 does not, E prefers sharps but
    // E7b9 does not. With both kinds, as in A7#5b9, the flat wins. The quality counts too, G
    // against Gm, and texts without a chord answer flat.
    const std::pair<const char*, bool> cases[] = {
        {"F", true},     {"G", false},    {"Bb7", true},    {"F#m", false},   {"Gm", true},
        {"Caug", false}, {"Ddim", true},  {"E7b9", true},   {"Ab", true},     {"C", true},
        {"", true},      {"D7#9", false}, {"F7#11", false}, {"Gmaj7", false}, {"Am7", true},
        {"B", false},    {"E", false},    {"A7#5b9", true}, {"N.C.", true},   {"/", true},
    };
    for (const auto& [chord, flat] : cases) {
        EXPECT_EQ(ChordTones::preferFlat(u(chord)), flat) << chord;
    }
}
