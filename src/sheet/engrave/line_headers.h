#pragma once
// The start of a line: the print header with clef, key signature, time signature (first line) and the
// start repeat, and the content of the screen header: clef, time signature, key signature and key text.

#include "sheet/engrave/display_list.h"
#include "sheet/engrave/glyph_metrics.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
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
    DisplayList items; // staff lines, clef, key signature, time signature, start repeat
};

PrintHeaderLayout printHeaderLayout(const PrintHeaderInput& in, double width, const GlyphMetrics& metrics);

// The screen header's content: a row of the clef and the time signature, the key signature, and the
// key text, centred in a column; in its own coordinates from (0, 0).
struct HeadBarInput {
    bool bassClef = false;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    int sharps = 0;
    int flats = 0;
    QString keyText;
    Argb color = kInk;
};
struct HeadBarContent {
    QSizeF size;
    DisplayList items;
};
// Measures a text of the interface font at a size and weight: width and height.
using UiTextMeasure = std::function<QSizeF(const QString& text, double size, int weight)>;
HeadBarContent headBarContent(const HeadBarInput& in, const GlyphMetrics& metrics,
                              const UiTextMeasure& measure);

// The key line of the screen header: label, the count of sharps or flats, and a transposition badge.
QString headBarKeyText(const QString& keyLabel, int sharps, int flats,
                       const std::optional<QString>& transposeBadge);

} // namespace cv
