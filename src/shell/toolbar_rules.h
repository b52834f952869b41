#pragma once
// The top toolbar's decisions as plain values: the choice tables of its drop-downs and flyouts, how
// a stored value is labelled and how a chosen label is read back, the tempo field's commit rule and
// the state of the global display switches.

#include "model/model_enums.h"
#include "model/song_bounds.h"
#include "settings/app_settings.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace cv {

// The General MIDI programs the instrument picker offers, in its order.
inline constexpr std::array<int, 10> kToolbarInstruments{0, 4, 5, 16, 19, 6, 11, 48, 24, 128};

QStringList barsPerLineChoices();
QStringList gridChoices();
QStringList countInChoices();
// The zoom flyout's percentages after the fit-width label.
QStringList zoomPercentChoices();

// "1/16", "1/8", "1/4", "1/2" or "1/1" for 4, 2, 1, 0.5 and 0.25 subdivisions (within 0.0001);
// "1/8" for anything else.
QString rasterLabelFromSubdivisions(double subdivisions);
// The inverse for the five labels; 2 for any other text.
double subdivisionsFromRasterLabel(const QString& label);

// "½" for exactly 0.5 bars, else the whole bars as decimal text.
QString countInLabel(double bars);
// The bars of a count-in choice; none for a text that is no choice.
std::optional<double> countInFromChoice(const QString& choice);

// The zoom factor in force as a whole percentage, the factor clamped to 0.5 .. 2.0.
int zoomHeaderPercent(double zoom);
// The zoom flyout's label: the fit-width text in fit mode, else the percentage with "%".
QString zoomLabelFor(bool fitMode, double zoom, const QString& fitWidthLabel);
// A percentage label read as a factor ("125%" gives 1.25); none when it holds no integer.
std::optional<double> zoomFromLabel(const QString& label);

// The end of a tempo edit: the value shown afterwards and the tempo to request, if any.
struct TempoCommit {
    int shown = 0;
    std::optional<int> request;
    bool operator==(const TempoCommit&) const = default;
};
// The trimmed text read as a decimal integer and clamped to 20 .. 400; a text that is no integer
// keeps `given`; only a value other than `given` is requested.
TempoCommit commitTempoText(const QString& text, int given);

// The bars-per-line drop-down's choice read as a number; none for a text that is no integer.
std::optional<int> barsPerLineFromChoice(const QString& choice);

// How the five switches of the global display group stand.
struct DisplaySwitchState {
    QString modeLetter;
    bool notationSelected = false;
    bool notationEnabled = true;
    bool chordSelected = false;
    bool chordEnabled = false;
    bool slashesSelected = false;
    bool slashesEnabled = false;
    bool accidentalSelected = false;
    bool operator==(const DisplaySwitchState&) const = default;
};
DisplaySwitchState displaySwitchState(const AppSettings& settings, AutoChordNotesMode songChordNotes,
                                      bool chordNotesFlag);
// Whether the current mode shows notation.
bool notationShown(const AppSettings& settings);

} // namespace cv
