// German key names and their international display form.
#include "model/key_names.h"

#include <gtest/gtest.h>

using namespace cv;

// Each pair is checked three ways: internationalKeyName converts it, keyDisplayName with true
// gives the same text, and with false it returns the German name untouched. Minor keys have a
// lower-case tonic in German but an upper-case one in the result, while the mode word stays as it
// is.
TEST(KeyNames, EveryKeyOfTheCircleInInternationalForm) {
    // The conversion may run only once per name: "H-Dur" becomes "B-Dur", but "B-Dur" read as
    // German becomes "Bb-Dur".
    const std::pair<const char*, const char*> keys[] = {
        {"Cis-Dur", "C#-Dur"},   {"Fis-Dur", "F#-Dur"},   {"H-Dur", "B-Dur"},      {"E-Dur", "E-Dur"},
        {"A-Dur", "A-Dur"},      {"D-Dur", "D-Dur"},      {"G-Dur", "G-Dur"},      {"C-Dur", "C-Dur"},
        {"F-Dur", "F-Dur"},      {"B-Dur", "Bb-Dur"},     {"Es-Dur", "Eb-Dur"},    {"As-Dur", "Ab-Dur"},
        {"Des-Dur", "Db-Dur"},   {"Ges-Dur", "Gb-Dur"},   {"Ces-Dur", "Cb-Dur"},   {"ais-Moll", "A#-Moll"},
        {"dis-Moll", "D#-Moll"}, {"gis-Moll", "G#-Moll"}, {"cis-Moll", "C#-Moll"}, {"fis-Moll", "F#-Moll"},
        {"h-Moll", "B-Moll"},    {"e-Moll", "E-Moll"},    {"a-Moll", "A-Moll"},    {"d-Moll", "D-Moll"},
        {"g-Moll", "G-Moll"},    {"c-Moll", "C-Moll"},    {"f-Moll", "F-Moll"},    {"b-Moll", "Bb-Moll"},
        {"es-Moll", "Eb-Moll"},  {"as-Moll", "Ab-Moll"},  {"eis-Moll", "E#-Moll"}, {"his-Moll", "B#-Moll"},
        {"Fes-Dur", "Fb-Dur"},
    };
    for (const auto& [german, international] : keys) {
        const QString g = QString::fromUtf8(german);
        EXPECT_EQ(internationalKeyName(g), QString::fromUtf8(international)) << german;
        EXPECT_EQ(keyDisplayName(g, true), QString::fromUtf8(international)) << german;
        EXPECT_EQ(keyDisplayName(g, false), g) << german;
    }
}

// A tonic that is not recognised makes the whole text pass through, so callers get their input
// back and not an empty string.
TEST(KeyNames, UnknownOrOddNamesComeBackUnchanged) {
    for (const char* name : {"Q-Dur", "", "-Dur", "x", "Hes-Dur"}) {
        EXPECT_EQ(internationalKeyName(QString::fromUtf8(name)), QString::fromUtf8(name)) << name;
    }
    EXPECT_EQ(internationalKeyName(QStringLiteral("fis")), QStringLiteral("F#")) << "no mode word";
    // Only the part before the first hyphen is converted; everything from there on is kept, even
    // when it is no valid mode.
    EXPECT_EQ(internationalKeyName(QStringLiteral("as-moll-x")), QStringLiteral("Ab-moll-x"));
}

// Case does not matter on input, so "h" and "H" both give "B"; an unknown word such as "dur" keeps
// its own case.
TEST(KeyNames, Tonics) {
    const std::pair<const char*, const char*> cases[] = {
        {"fis", "F#"}, {"h", "B"}, {"b", "Bb"}, {"H", "B"},    {"Es", "Eb"},
        {"ces", "Cb"}, {"x", "x"}, {"", ""},    {"his", "B#"}, {"dur", "dur"},
    };
    for (const auto& [german, international] : cases) {
        EXPECT_EQ(internationalTonic(QString::fromUtf8(german)), QString::fromUtf8(international)) << german;
    }
}

// The bool is true for minor. The mode word matches in any case, but the tonic keeps the case it
// was written in.
TEST(KeyNames, SplitGermanKeyName) {
    EXPECT_EQ(splitGermanKeyName(QStringLiteral("Fis-DUR")), (GermanKeyName{false, QStringLiteral("Fis")}));
    EXPECT_EQ(splitGermanKeyName(QStringLiteral("es-Moll")), (GermanKeyName{true, QStringLiteral("es")}));
    EXPECT_EQ(splitGermanKeyName(QStringLiteral("h-moll")), (GermanKeyName{true, QStringLiteral("h")}));
    // Splitting is stricter than converting: an empty tonic, a missing or unknown mode, or a third
    // part gives no result.
    for (const char* bad : {"-Dur", "C", "C-major", "", "C-Dur-x", "C-"}) {
        EXPECT_FALSE(splitGermanKeyName(QString::fromUtf8(bad)).has_value()) << bad;
    }
}
