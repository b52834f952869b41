#pragma once
// The start of a line: the print header with clef, key signature, time signature (first line) and the
// start repeat, and the pieces of the screen header that are not interaction: key-signature glyphs and
// the key text.

#include "sheet/engrave/display_list.h"

#include <QList>
#include <QString>
#include <optional>

namespace cv {

// Staff steps of the key-signature glyphs in writing order; more than seven are clamped to seven, and a
// key with sharps draws no flats.
QList<int> keySignatureSteps(bool bassClef, int sharps, int flats);
// Columns of a key signature drawn without a staff: [count] up to one, else 3 first for an odd count, then
// 2s.
QList<int> modeAColumns(int count);

struct PrintHeaderInput {
    double height = 160;
    bool staff = true;
    bool bassClef = false;
    int sharps = 0;
    int flats = 0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    bool showTimeSig = true;
    bool startsWithRepeat = false;
};

struct PrintHeaderLayout {
    double middleY = 0;    // the staff's middle line
    double keySigEnd = 40; // x where the key signature ends
    double timeSigX = 49;  // x of the time signature
    double timeSigY = 0;   // top of the time signature
    double timeSigDigitSize = 0;
    DisplayList items; // staff lines, clef, key signature, start repeat
};

PrintHeaderLayout printHeaderLayout(const PrintHeaderInput& in, double width);

// The key line of the screen header: label, the count of sharps or flats, and a transposition badge.
QString headBarKeyText(const QString& keyLabel, int sharps, int flats,
                       const std::optional<QString>& transposeBadge);

} // namespace cv
