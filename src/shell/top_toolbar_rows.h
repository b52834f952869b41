#pragma once
// The top toolbar's row as data: each control's face, the notifiers it is bound to, its rule for what
// it shows and its intent, and the captioned groups the controls stand in.

#include "audio/midi_input.h"
#include "shell/toolbar_rules.h"
#include "shell/top_toolbar.h"
#include "theme/cv_colors.h"
#include "widgets/small_controls.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <array>
#include <cmath>
#include <span>
#include <vector>

namespace cv {

class CvStrings;
struct AppSettings;

inline constexpr std::array kTopMidiModes{MidiInputMode::off, MidiInputMode::audition,
                                          MidiInputMode::stepTime, MidiInputMode::record};

// The notifiers a control's rule reads; a change of one refreshes the controls bound to it. A change
// of the settings the toolbar reads refreshes every control.
enum TtSource : unsigned {
    ttNone = 0,
    ttEngine = 1u << 0,
    ttMidi = 1u << 1,
    ttZoom = 1u << 2,
    ttPrintMode = 1u << 3,
    ttSongInfo = 1u << 4,
    ttChordNotes = 1u << 5,
    ttUndoRedo = 1u << 6,
    ttBarsSelected = 1u << 7,
};

// What a control's rule reads.
struct TopToolView {
    const AppSettings& s;
    const CvStrings& t;
    const TopToolbarInputs& in;
    CvTopToolbar& bar;
    // The display switches' state, worked out once for the five switches.
    DisplaySwitchState display;
};

DisplaySwitchState currentDisplaySwitches(const AppSettings& s, const TopToolbarInputs& in);

// How a control looks when it is made.
struct TopFace {
    TbLook look = TbLook::button;
    const char* label = nullptr;
    double px = 0; // 0: the control's own size
    int weight = -1;
    TbIconPaint (*icon)() = nullptr;
    QSizeF iconBox;
    bool flipped = false;
    int flyoutWidth = 0;
    const char* objectName = nullptr;
    QStringList (*choices)() = nullptr; // a flyout's fixed list
};

// One control of the row: its face, the notifiers it is bound to, its rule for what it shows
// (label, tooltip, enabled, selected) and its intent (a tap, or a choice from its list).
struct TopControlRow {
    TopControl id;
    TopFace face;
    unsigned sources;
    void (*rule)(const TopToolView&, QWidget&);
    void (CvTopToolbar::*tap)() = nullptr;
    void (CvTopToolbar::*select)(const QString&) = nullptr;
};

// A part of a group: a control, empty room, the short separator or the "+" of the display switches.
struct TopPart {
    enum Kind { control, gap, shortSeparator, plus } kind;
    TopControl id = TopControl::count;
    int width = 0;
};

constexpr TopPart part(TopControl id) {
    return {TopPart::control, id, 0};
}
constexpr TopPart gapOf(int width) {
    return {TopPart::gap, TopControl::count, width};
}

// A captioned group of the row and what follows it: a gap of that many pixels, or a separator (-1).
struct TopGroupRow {
    const char* helpId;
    QString (CvStrings::*caption)() const; // none: the fixed caption, or none at all
    const char* fixedCaption;
    std::vector<TopPart> parts;
    int after;
};

constexpr int kSeparatorAfter = -1;
constexpr int kNothingAfter = 0;

// The rules and the layout of the row, as data; a friend of the toolbar for its intents.
struct TopToolRules {
    // One row per control, in the order of TopControl.
    static std::span<const TopControlRow> controlRows();
    static std::span<const TopGroupRow> groupRows();

  private:
    static const TopControlRow controls[];
    static const TopGroupRow groups[];
};

} // namespace cv
