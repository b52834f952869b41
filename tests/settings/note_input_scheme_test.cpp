/*
 * Checks the keyboard schemes for note entry: which key picks which note length, which keys stand
 * for tuplet and dot, which numpad key matches a digit, and what text a key is shown with. The
 * scheme table is compared with note values and grids shared by all rows, so the schemes differ in
 * their keys and not in what the slots mean. Keys are built as combinations, because a modifier is
 * part of what is compared.
 */
#include "settings/note_input_scheme.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

QKeyCombination key(Qt::Key k) {
    return QKeyCombination(k);
}
// A numpad digit has the same Qt::Key as the digit of the main row; the keypad modifier alone
// tells them apart.
QKeyCombination keypad(Qt::Key k) {
    return QKeyCombination(Qt::KeypadModifier, k);
}

} // namespace

TEST(NoteInputScheme, KeymapsMapTheirKeys) {
    struct Case {
        NoteInputScheme scheme;
        std::array<Qt::Key, 5> durations; // whole .. sixteenth
        // The flag beside the key marks a tuplet key that needs the command modifier. It is true
        // for museScore, where plain 3 is already the sixteenth.
        NoteKey tuplet;
    };
    const Case cases[] = {
        {NoteInputScheme::corvantis,
         {Qt::Key_1, Qt::Key_2, Qt::Key_4, Qt::Key_8, Qt::Key_6},
         {key(Qt::Key_3), false}},
        {NoteInputScheme::museScore,
         {Qt::Key_7, Qt::Key_6, Qt::Key_5, Qt::Key_4, Qt::Key_3},
         {key(Qt::Key_3), true}},
        {NoteInputScheme::dorico,
         {Qt::Key_8, Qt::Key_7, Qt::Key_6, Qt::Key_5, Qt::Key_4},
         {key(Qt::Key_Semicolon), false}},
    };
    // The two lists run in opposite directions so that value times grid is always 1: a sixteenth
    // is 0.25 of a beat and puts 4 steps in it.
    const double values[] = {4.0, 2.0, 1.0, 0.5, 0.25};
    const double grids[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.scheme).toStdString());
        const NoteInputKeymap& map = keymapFor(c.scheme);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(map.durations[i].key, key(c.durations[i])) << i;
            EXPECT_EQ(map.durations[i].noteValue, values[i]) << i;
            EXPECT_EQ(map.durations[i].gridPerBeat, grids[i]) << i;
        }
        EXPECT_EQ(map.tupletKey, c.tuplet);
        EXPECT_EQ(map.dotKey, key(Qt::Key_Period));
    }
}

TEST(NoteInputScheme, NumpadTwinOnlyForMainRowDigits) {
    EXPECT_EQ(numpadForDigit(key(Qt::Key_0)), keypad(Qt::Key_0));
    EXPECT_EQ(numpadForDigit(key(Qt::Key_9)), keypad(Qt::Key_9));
    EXPECT_EQ(numpadForDigit(key(Qt::Key_Period)), std::nullopt);
    EXPECT_EQ(numpadForDigit(key(Qt::Key_A)), std::nullopt);
    // A key that is already on the numpad has no further twin, even though its key code is a
    // digit.
    EXPECT_EQ(numpadForDigit(keypad(Qt::Key_5)), std::nullopt);
}

TEST(NoteInputScheme, KeyLabels) {
    const struct {
        Qt::Key key;
        QString label;
    } cases[] = {
        {Qt::Key_Semicolon, ";"},
        {Qt::Key_Period, "."},
        {Qt::Key_Comma, ","},
        {Qt::Key_7, "7"},
        {Qt::Key_A, "A"},
        {Qt::Key_Adiaeresis, QStringLiteral("Ä")},
        {Qt::Key(0x0416), QStringLiteral("Ж")}, // a Cyrillic letter key
        // Keys without a character of their own have the name of Qt's key table.
        {Qt::Key_Escape, "Escape"},
        {Qt::Key_F1, "F1"},
        {Qt::Key_Space, "Space"},
        {Qt::Key_unknown, "?"},
        {Qt::Key(0x01fffff0), "?"}, // a code with no name
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyLabel(key(c.key)), c.label) << std::hex << int(c.key);

    // The caller supplies the modifier's symbol, and it appears just for the tuplet key whose flag
    // is set.
    const QString command = QStringLiteral("⌘");
    EXPECT_EQ(noteKeyLabel(keymapFor(NoteInputScheme::museScore).tupletKey, command), command + "3");
    EXPECT_EQ(noteKeyLabel(keymapFor(NoteInputScheme::corvantis).tupletKey, command), "3");
    EXPECT_EQ(noteKeyLabel(keymapFor(NoteInputScheme::dorico).tupletKey, command), ";");
}
