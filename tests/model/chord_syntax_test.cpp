// Chord symbol syntax: canonical form of typed and stored texts, validity, display form.
#include "model/chord_syntax.h"

#include "support/utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace cv;
using cv::test::u;

namespace {

// Sets both process-wide switches for one scope.
struct Switches : ChordSyntax::NotationOverride {
    Switches(bool international, bool symbol)
        : NotationOverride({.internationalNoteNames = international, .halfDiminishedAsSymbol = symbol}) {}
};

struct NormalizeCase {
    const char* input;
    const char* canonical;   // normalize, and normalizeTyped with international names
    const char* typedGerman; // normalizeTyped with German note names
};

// One row or more per rewriting rule, in rule order.
const NormalizeCase kNormalizeCases[] = {
    {"", "", ""},
    {" \t ", "", ""},
    {"n . c", "N.C.", "N.C."},
    {"N.C.", "N.C.", "N.C."},
    {"nc", "N.C.", "N.C."},
    {"N. C.", "N.C.", "N.C."},
    {"n.C", "N.C.", "N.C."},
    {"Corv antis", "Corvantis", "Corvantis"},
    {"corvantis", "Cdimrvantis", "Cdimrvantis"}, // not the token: its "o" reads as diminished
    {"%", "%", "%"},
    {"/", "/", "/"},
    // BB as B flat in both readings
    {"BB7", "Bb7", "Bb7"},
    {"C/BB", "C/Bb", "C/Bb"},
    // a typed B: the note B internationally, B flat in German
    {"B7", "B7", "Bb7"},
    {"B", "B", "Bb"},
    {"Bb7", "Bb7", "Bb7"},
    {"B#m", "B#m", "B#m"},
    {"b7", "B7", "B7"}, // lower case is not read as German B
    {"C/B", "C/B", "C/Bb"},
    {"C/Bb", "C/Bb", "C/Bb"},
    {"Bo/", "Bm7b5", "Bbm7b5"},
    // German H
    {"Hb7", "Bb7", "Bb7"},
    {"hb", "Bb", "Bb"},
    {"H7", "B7", "B7"},
    {"h7", "B7", "B7"},
    {"C/hb", "C/Bb", "C/Bb"},
    {"C/H", "C/B", "C/B"},
    {"C/h", "C/B", "C/B"},
    // o/ and o
    {"Co/", "Cm7b5", "Cm7b5"},
    {"Co/E", "Cdim/E", "Cdim/E"},
    {"Co7", "Cdim7", "Cdim7"},
    {"F#o", "F#dim", "F#dim"},
    {"Comit3", "Comit3", "Comit3"},
    // ø, Δ, °, +
    {"Cø", "Cm7b5", "Cm7b5"},
    {"Cø9", "Cm9b5", "Cm9b5"},
    {"CΔ", "Cmaj7", "Cmaj7"},
    {"CΔ9", "Cmaj9", "Cmaj9"},
    {"C°7", "Cdim7", "Cdim7"},
    {"C+", "Caug", "Caug"},
    {"C+7", "Caug7", "Caug7"},
    {"Eb+", "Ebaug", "Ebaug"},
    // word forms, any letter case
    {"Cminor", "Cm", "Cm"},
    {"CMINOR7", "Cm7", "Cm7"},
    {"Cmajor7", "Cmaj7", "Cmaj7"},
    {"Cdiminished", "Cdim", "Cdim"},
    {"Caugmented", "Caug", "Caug"},
    {"cMIN7", "Cm7", "Cm7"},
    {"CDIM7", "Cdim7", "Cdim7"},
    {"CAug", "Caug", "Caug"},
    {"CSUS4", "Csus4", "Csus4"},
    {"CMAJ7", "Cmaj7", "Cmaj7"},
    {"CADD9", "Cadd9", "Cadd9"},
    {"C7OMIT3", "C7omit3", "C7omit3"},
    // M and j as major seventh, - as minor
    {"CM7", "Cmaj7", "Cmaj7"},
    {"CmM7", "Cmmaj7", "Cmmaj7"},
    {"CM", "CM", "CM"},
    {"Cj", "Cmaj7", "Cmaj7"},
    {"Cj9", "Cmaj9", "Cmaj9"},
    {"Cmj7", "Cmmaj7", "Cmmaj7"},
    {"C-7", "Cm7", "Cm7"},
    {"B-", "Bm", "Bbm"},
    // first letter and bass letters upper case
    {"c/e", "C/E", "C/E"},
    {"Dm 7 / f", "Dm7/F", "Dm7/F"},
    {"f#m7/c#", "F#m7/C#", "F#m7/C#"},
    // JavaScript white space: no-break, em and line separator spaces go; a long s is no "s"
    {"C\xC2\xA0"
     "7",
     "C7", "C7"},
    {"C\xE2\x80\x83"
     "7",
     "C7", "C7"},
    {"C7\xE2\x80\xA8", "C7", "C7"},
    {"C\xC5\xBFus4", "C\xC5\xBFus4", "C\xC5\xBFus4"},
    // U+0085 is no JavaScript white space, not even at either end
    {"\xC2\x85"
     "C7",
     "\xC2\x85"
     "C7",
     "\xC2\x85"
     "C7"},
    {"C7\xC2\x85", "C7\xC2\x85", "C7\xC2\x85"},
};

} // namespace

TEST(ChordSyntax, NormalizeTableUnderBothNoteNameSwitches) {
    for (const bool symbol : {false, true}) {
        for (const NormalizeCase& c : kNormalizeCases) {
            SCOPED_TRACE(testing::Message() << "input '" << c.input << "' symbol " << symbol);
            {
                Switches s(true, symbol);
                EXPECT_EQ(ChordSyntax::normalize(u(c.input)), u(c.canonical));
                EXPECT_EQ(ChordSyntax::normalizeTyped(u(c.input)), u(c.canonical));
            }
            {
                Switches s(false, symbol);
                EXPECT_EQ(ChordSyntax::normalize(u(c.input)), u(c.canonical)) << "stored texts read alike";
                EXPECT_EQ(ChordSyntax::normalizeTyped(u(c.input)), u(c.typedGerman));
            }
            // A notation handed in wins over the process-wide one.
            Switches s(true, symbol);
            EXPECT_EQ(ChordSyntax::normalizeTyped(u(c.input), {.internationalNoteNames = false}),
                      u(c.typedGerman));
        }
    }
}

// A stored chord text must read back as itself: under German names, a stored "B7" (typed as H7) must stay
// B natural when playback, export or transposition normalise it again.
TEST(ChordSyntax, NormalizingAStoredTextKeepsIt) {
    for (const bool international : {false, true}) {
        Switches s(international, true);
        for (const NormalizeCase& c : kNormalizeCases) {
            for (const QString& stored :
                 {ChordSyntax::normalize(u(c.input)), ChordSyntax::normalizeTyped(u(c.input))}) {
                EXPECT_EQ(ChordSyntax::normalize(stored), stored) << qPrintable(stored);
            }
        }
        EXPECT_EQ(ChordSyntax::normalize(ChordSyntax::normalizeTyped(QStringLiteral("H7"))),
                  QStringLiteral("B7"));
        EXPECT_EQ(ChordSyntax::normalize(QStringLiteral("Em7/B")), QStringLiteral("Em7/B"));
    }
}

TEST(ChordSyntax, IsValidTable) {
    const char* valid[] = {"C",          "Cm",     "Cmaj7",     "Cm(maj7)",   "C7b9#11", "C7(b9)",  "C6/9",
                           "C7sus4",     "Cadd9",  "C7no3",     "Bbm7b5/Ab",  "Cmmaj7",  "CmM7",    "N.C.",
                           "n.c.",       "/",      "Corvantis", "Corv antis", "H7",      "B7",      "Hb",
                           "c/e",        "Cø",     "Co/",       "C+7",        "CΔ9",     "Cmaj",    "Csus",
                           "Csus2",      "C5",     "C13",       "C7b9b13",    "C9sus4",  "Cm7(b5)", "C(add9)",
                           "C7omit5no3", "Cadd11", "F#m7/C#",   "Dm 7 / f"};
    const char* invalid[] = {"",      "   ",   "CM",    "C7b6", "X7",           "corvantis",
                             "%",     "C/X",   "C#b",   "C69",  "C7/",          "Cmaj7(",
                             "Cadd6", "C7no7", "Csus3", "H#x",  "C\xC5\xBFus4", "C7\xC2\x85"};
    for (const bool international : {false, true}) {
        for (const bool symbol : {false, true}) {
            Switches s(international, symbol);
            for (const char* t : valid)
                EXPECT_TRUE(ChordSyntax::isValid(u(t))) << t;
            for (const char* t : invalid)
                EXPECT_FALSE(ChordSyntax::isValid(u(t))) << t;
        }
    }
}

TEST(ChordSyntax, ToDisplayTable) {
    struct Case {
        const char* stored;
        bool symbol;
        bool parens;
        const char* shown;
    };
    const Case cases[] = {
        {"", true, true, ""},
        {"Cdim7", true, false, "C°7"},
        {"Cdim7", false, false, "Cdim7"},
        {"Cdim", true, true, "C°"},
        {"Cm7b5", true, false, "Cø"},
        {"Cm7b5", false, false, "Cm7b5"},
        {"Cm7b5", false, true, "Cm7(b5)"},
        {"Cm7b5", true, true, "Cø"},
        {"Cm9b5", true, false, "Cø9"},
        {"Cm11b5", true, false, "Cø11"},
        {"Ebm7b5/Bb", true, true, "Ebø/Bb"},
        {"Ebm7b5/Bb", false, true, "Ebm7(b5)/Bb"},
        {"C7b9#11", false, true, "C7(b9#11)"},
        {"C7b9#11", false, false, "C7b9#11"},
        {"C7(b9)", true, true, "C7(b9)"},
        {"C7(b9)#11", false, true, "C7(b9#11)"},
        {"Bb7#9", false, true, "Bb7(#9)"},
        {"Cmaj7#11/E", true, true, "Cmaj7(#11)/E"},
        {"C7sus4b9", false, true, "C7sus4(b9)"},
        {"Cmaj7", true, true, "Cmaj7"},
        {"N.C.", true, true, "N.C."},
        {"/", true, true, "/"},
        {"Corvantis", true, true, "Corvantis"},
        {"7b9", false, true, "7b9"}, // no note letter first: unchanged
    };
    for (const bool international : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.stored << " symbol " << c.symbol << " parens " << c.parens);
            {
                Switches s(international, c.symbol);
                EXPECT_EQ(ChordSyntax::toDisplay(u(c.stored), c.parens), u(c.shown));
            }
            // A notation handed in wins over the process-wide one.
            Switches other(international, !c.symbol);
            const ChordNotation given{.internationalNoteNames = international,
                                      .halfDiminishedAsSymbol = c.symbol};
            EXPECT_EQ(ChordSyntax::toDisplay(u(c.stored), given, c.parens), u(c.shown));
        }
    }
}

TEST(ChordSyntax, NotationOverridesNestAndPutBackWhatWasInForce) {
    const ChordNotation start = ChordSyntax::notation();
    {
        ChordSyntax::NotationOverride outer(
            {.internationalNoteNames = false, .halfDiminishedAsSymbol = true});
        {
            ChordSyntax::NotationOverride inner(
                {.internationalNoteNames = true, .halfDiminishedAsSymbol = false});
            EXPECT_EQ(ChordSyntax::toDisplay(QStringLiteral("Cm7b5")), QStringLiteral("Cm7b5"));
            ChordSyntax::setInternationalNoteNames(false); // a write inside an override ends with it
            EXPECT_EQ(ChordSyntax::notation(),
                      (ChordNotation{.internationalNoteNames = false, .halfDiminishedAsSymbol = false}))
                << "one switch set, the other kept";
        }
        EXPECT_EQ(ChordSyntax::notation(),
                  (ChordNotation{.internationalNoteNames = false, .halfDiminishedAsSymbol = true}));
        EXPECT_EQ(ChordSyntax::normalizeTyped(QStringLiteral("B")), QStringLiteral("Bb"));
    }
    EXPECT_EQ(ChordSyntax::notation(), start);
}

// Settings change both switches together on other threads than the readers'; a reader must never
// see one switch of the new notation and one of the old.
TEST(ChordSyntax, NotationIsReadAsOneSnapshotWhileAnotherThreadWritesIt) {
    ChordSyntax::NotationOverride keep(ChordSyntax::notation());
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (bool on = false; !stop.load(); on = !on)
            ChordSyntax::setNotation({.internationalNoteNames = on, .halfDiminishedAsSymbol = on});
    });
    int torn = 0;
    for (int i = 0; i < 200000; ++i) {
        const ChordNotation n = ChordSyntax::notation();
        if (n.internationalNoteNames != n.halfDiminishedAsSymbol) ++torn;
    }
    stop.store(true);
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST(ChordSyntax, MalformedTextNeitherCrashesNorValidates) {
    const QString loneSurrogate = QStringLiteral("C7") + QChar(0xD800);
    EXPECT_FALSE(ChordSyntax::isValid(loneSurrogate));
    EXPECT_FALSE(ChordSyntax::normalize(loneSurrogate).isEmpty());
    const QString longText(100000, QLatin1Char('o'));
    EXPECT_FALSE(ChordSyntax::isValid(QStringLiteral("C") + longText));
}
