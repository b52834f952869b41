// The song header's key choices and the tempo a typed text gives.
#include "dialogs/header_keys.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// Name and signature are set independently, so a test can pair a name with a signature that does
// not belong to it.
SongPtr songInKey(const QString& name, int sharps = 0, int flats = 0) {
    return Song::make({.keySigSharps = sharps, .keySigFlats = flats, .keyName = name});
}

} // namespace

TEST(HeaderKeys, MinorIsReadFromTheNameInAnyCase) {
    EXPECT_TRUE(keyNameIsMinor(QStringLiteral("fis-Moll")));
    EXPECT_TRUE(keyNameIsMinor(QStringLiteral("Fis-MOLL")));
    EXPECT_FALSE(keyNameIsMinor(QStringLiteral("C-Dur")));
}

TEST(HeaderKeys, MatchingPrefersMajorNamesAndFallsBackToCMajor) {
    EXPECT_EQ(matchedHeaderKey(QStringLiteral("Fis-Dur")), 6);
    // The result is a row index in headerKeyTable. No major name matches here, so the minor names
    // are tried, and c-Moll is found in row 10, the row with three flats.
    EXPECT_EQ(matchedHeaderKey(QStringLiteral("c-Moll")), 10);
    EXPECT_EQ(matchedHeaderKey(QStringLiteral("Gis-Dur")), 0);
    EXPECT_EQ(matchedHeaderKey(QStringLiteral("c-moll")), 0); // exact comparison, case included
    EXPECT_EQ(headerKeyTable()[10].flats, 3);
}

TEST(HeaderKeys, SwitchingTheModeMovesToTheRelativeKeyAndKeepsTheSignature) {
    const SongPtr d = songInKey(QStringLiteral("D-Dur"), 2);
    const SongPtr b = songWithKeyMode(*d, true);
    EXPECT_EQ(b->keyName, QStringLiteral("h-Moll"));
    EXPECT_EQ(b->keySigSharps, 2);
    EXPECT_EQ(b->keySigFlats, 0);
    EXPECT_EQ(songWithKeyMode(*songInKey(QStringLiteral("e-Moll"), 1), false)->keyName,
              QStringLiteral("G-Dur"));
    // A key outside the table counts as C major.
    const SongPtr odd = songWithKeyMode(*songInKey(QStringLiteral("Gis-Dur"), 8), true);
    EXPECT_EQ(odd->keyName, QStringLiteral("a-Moll"));
    // The signature comes from the matched row and not from the song: the 8 sharps passed in are
    // dropped along with the unknown name.
    EXPECT_EQ(odd->keySigSharps, 0);
}

TEST(HeaderKeys, ChoosingAKeySetsItsNameAndSignature) {
    const SongPtr c = songInKey(QStringLiteral("C-Dur"));
    const SongPtr es = songWithHeaderKey(*c, QStringLiteral("Es-Dur"), false);
    EXPECT_EQ(es->keyName, QStringLiteral("Es-Dur"));
    EXPECT_EQ(es->keySigFlats, 3);
    EXPECT_EQ(es->keySigSharps, 0);
    // The last argument selects the list in which the name is looked up, true for minor.
    const SongPtr fis = songWithHeaderKey(*c, QStringLiteral("fis-Moll"), true);
    EXPECT_EQ(fis->keySigSharps, 3);
    // A name of the other mode is no entry of this list: C major (or A minor).
    EXPECT_EQ(songWithHeaderKey(*c, QStringLiteral("Es-Dur"), true)->keyName, QStringLiteral("a-Moll"));
}

TEST(HeaderKeys, TypedTempoIsAnIntegerKeptBetween20And400) {
    struct Case {
        const char* text;
        int current, value;
    };
    // Text that reads as an integer is clamped: 19 gives 20, 401 gives 400, and 0 and -5 count as
    // numbers and give 20. Text that does not, such as 12.5 or a number too large for an int,
    // leaves the current tempo of 80.
    for (const Case c : {Case{"19", 120, 20}, Case{"401", 120, 400}, Case{"0", 120, 20}, Case{"-5", 120, 20},
                         Case{"abc", 96, 96}, Case{"", 96, 96}, Case{" 120 ", 120, 120}, Case{"12.5", 80, 80},
                         Case{"99999999999999999999999", 80, 80}, Case{"132", 120, 132}}) {
        EXPECT_EQ(headerTempoFromText(QString::fromUtf8(c.text), c.current), c.value) << c.text;
    }
}
