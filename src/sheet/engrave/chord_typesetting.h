#pragma once
// How a chord symbol is set as text: the runs of a chord name with their sizes and baseline shifts
// (a raised, smaller accidental after the root, a smaller lowered extension in print, raised
// diminished and half-diminished signs with raised digits), the chart look, the chord fonts of the
// print looks, and the rhythm slashes over a chord block.

#include "sheet/engrave/display_list.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

namespace cv {

struct SplitChord {
    QString accidental; // "♯", "♭" or empty
    QString root;
    QString suffix;
    friend bool operator==(const SplitChord&, const SplitChord&) = default;
};

// Accidental, root and suffix of a display text; a text not starting with A to G is all root.
SplitChord splitChord(const QString& text);

// One run of a chord name. `placed` runs sit on the baseline shifted by `shift` (x right, y down);
// others flow with the text. `scale` magnifies a run about its centre.
struct ChordRun {
    QString text;
    double size = 0;
    QPointF shift;
    bool placed = false;
    double scale = 1;
    QString family; // empty: the style's family
    friend bool operator==(const ChordRun&, const ChordRun&) = default;
};

// The runs of a chord name at font size `size` (13 when the style has none, pass 0); `typeset` in print.
QList<ChordRun> typesetChordName(const QString& displayText, double size, bool typeset);

// The chart-look symbol (print chart bar) at size 60: root, raised accidental, quality sign, lowered rest.
QList<ChordRun> chartChordRuns(const QString& displayText);

enum class PrintLook { off, formal, handwritten };
// The chord-name family of a print look by its position: the second value "Norfolk PlainChords Std", the
// third "PetalumaScript"; empty (the ambient family) with print mode off.
QString chordFontFamily(PrintLook look);
// Chord names: 0xFF1A1A1A in print, 0xFF3D3D3D on screen.
quint32 chordNameColor(bool print);

// Measures a text in a family at a size and weight: width and height.
using RunMeasure = std::function<QSizeF(const QString& text, const QString& family, double size, int weight)>;

// The runs laid out left to right from the baseline's left end; placed runs shifted, scaled runs about
// their centre. Runs without a family take `family`.
DisplayList chordNameItems(const QList<ChordRun>& runs, const QString& family, int weight,
                           QPointF baselineLeft, Argb color, const RunMeasure& measure);
// How far the runs laid out as above advance from the baseline's left end.
double chordRunsAdvance(const QList<ChordRun>& runs, const QString& family, int weight,
                        const RunMeasure& measure);

// Number of rhythm slashes over a chord block: its length rounded, at least one, at most the beats
// of the longest bar (32 whole notes).
inline constexpr double kMaxSlashesPerBlock = 128;
int chordSlashCount(double lengthBeats);
// The slashes over a chord block filling `box`: spaced evenly with 4 of room at each side, italic;
// bold 22 in print, 16 on screen at 85 % opacity.
DisplayList chordSlashItems(double lengthBeats, bool print, const QRectF& box, const RunMeasure& measure);

} // namespace cv
