#pragma once
// What the mouse means over a bar's staff: the beat and step under the pointer (hard and soft snapped),
// the pitch a click would place there, which note lies under the pointer, the verdict of a Shift-click
// on a tie or slur, and which single action a click, a double click or a triplet click takes. Plain
// functions of the staff row's geometry and the bar; the click layer item only asks them.

#include "model/bar.h"
#include "settings/app_settings.h"
#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/notes_row.h"
#include "sheet/engrave/resolved_notes.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <optional>
#include <set>
#include <variant>

namespace cv {

// Everything the click layer knows of its bar, in the staff row's coordinates.
struct StaffClickBar {
    BeatSpacing spacing;
    double left = 0;      // x of beat 0
    double pxPerBeat = 0; // per display beat
    double barLength = 4;
    double effectiveSubdivisions = 2; // snapping grid per beat
    double middleY = 0;               // the staff's middle line, or the rhythm line in mode A
    bool modeB = true;
    int barIndex = 0;
    int clefStepOffset = 0;
    int keySharps = 0;
    int keyFlats = 0;
    AccidentalDisplayMode accidentalMode = AccidentalDisplayMode::keyBased;
    AutoChordNotesMode autoChordNotesMode = AutoChordNotesMode::none;
    QList<ChordBar> chordBars;
    QList<Note> notes;
    QList<ResolvedEntry> resolved;     // the row's printed pieces
    QList<StepAtBeat> occupiedSlots;   // pitched pieces: start and drawn step
    std::optional<Note> nextFirstNote; // first note of the following bar
    std::optional<int> selectedNoteIndex;
    std::optional<double> cursorBeat; // the step cursor, when in this bar
    bool cursorHidden = false;
    bool noteEditMode = false;

    // x of a beat: beat 0 of the beat area plus its display beats.
    double xOf(double beat) const { return left + spacing.effBeat(beat) * pxPerBeat; }
};

// The triplet under way on the page, when it is in this bar.
struct TripletUnderWay {
    double startBeat = 0;
    double span = 0; // written value of one member
    std::set<int> filledSlots;
    bool resumed = false;
    std::optional<int> nextSlot() const;
    double slotBeat(int slot) const { return startBeat + slot * span * 2.0 / 3.0; }
};

// The beat under x for hit tests, never past the bar's end.
double rawBeatFromX(const StaffClickBar& b, double x);
// The beat a click at x places a note on: the head centre (12.5 right of the pointer's glyph box)
// snapped to the grid, kept within [0, max(0, barLength - grid)].
double snapBeat(const StaffClickBar& b, double x);
// The preview's beat: gliding with the pointer, leaning 15 % towards the grid.
double softSnapBeat(const StaffClickBar& b, double x);
int staffStep(const StaffClickBar& b, double y);        // nearest step, within -10 … 12
double softStaffStep(const StaffClickBar& b, double y); // leaning 60 % towards the nearest step

// The chord block sounding at a beat that spells a click there: none for N.C. (the search stops there).
const ChordBar* spellingChordAt(const StaffClickBar& b, double beat);

// The pitch under the pointer and how the preview shows it.
struct DiatonicPreview {
    std::optional<int> pitch;
    std::optional<QChar> accidental;
    bool isChordTone = false;
    friend bool operator==(const DiatonicPreview&, const DiatonicPreview&) = default;
};
DiatonicPreview diatonicPreview(const StaffClickBar& b, QPointF pointer);

// y of a pitch's head in the row: the middle line in mode A, a step under it without a pitch.
double noteHeadYInLayer(int clefStepOffset, bool modeB, std::optional<int> pitch, double middleY,
                        std::optional<int> overrideStep = std::nullopt, double vScale = 1);
// y of a note as it is spelt on the staff (forced accidentals, key or chord spelling).
double spelledNoteHeadY(const StaffClickBar& b, const Note& note);

// Index of the note (rests too) covering a beat, else a triplet member within 0.1 beat, else -1.
int hitTestNote(const StaffClickBar& b, double beat);
// Whether the pointer's step is on note i's head (a chord in one slot: any of its heads).
bool pointerOnNote(const StaffClickBar& b, int i, QPointF pointer);
// Where a bow leaving the note starts: its last printed piece.
double tieSourceAnchorBeat(const StaffClickBar& b, const Note& note);
// The note a Shift+Enter of the step cursor would tie.
std::optional<int> kompassTargetNoteIdx(const StaffClickBar& b);
// Note edit mode with the step cursor here or parked: the keyboard moves the previews.
bool keyboardDrivesKompass(const StaffClickBar& b);
// A chord block at the beat that has automatic notes (not N.C., "/" or empty): its index, else -1.
int autoChordIdxAtBeat(const StaffClickBar& b, double beat);
// The automatic root note of a chord, when its root can be read.
std::optional<int> autoRootPitch(const QString& chord, int clefStepOffset);

// What a Shift-click on a note would do to its bow.
enum class TieFeedback { ok, alreadyTied, noSuccessor, successorIsRest, inBeamGroup, pitchMismatch };
QString tieFeedbackName(TieFeedback f);
TieFeedback tieVerdict(const Note& n, const std::optional<Note>& following,
                       const std::optional<Note>& nextFirstNote);

// The arc a Shift-click would set or remove, from head centre to head centre.
struct TieArcPreview {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    TieFeedback verdict = TieFeedback::ok;
    friend bool operator==(const TieArcPreview&, const TieArcPreview&) = default;
};
// The Shift preview at a pointer: the arc (none over a rest, empty staff without chord, or a chord
// without readable root) and whether the hint shows.
struct ShiftPreview {
    std::optional<TieArcPreview> arc;
    bool hint = false;
};
ShiftPreview shiftPreviewAt(const StaffClickBar& b, QPointF pointer);

// The modifier keys as the layer last saw them.
struct StaffModifiers {
    bool option = false;
    bool shift = false;
    bool shiftConsumed = false; // a Shift-click toggled a bow since Shift went down
};

// What one click asks of the page.
struct ClickNothing {};
struct ClickTripletTap {};
struct ClickToggleTie {
    double beat = 0;
};
struct ClickRemoveAt {
    double beat = 0;
};
struct ClickAddNote {
    Note note;
};
struct ClickNoteTap {
    int index = 0;
};
using ClickAction =
    std::variant<ClickNothing, ClickTripletTap, ClickToggleTie, ClickRemoveAt, ClickAddNote, ClickNoteTap>;

struct ClickSettings {
    double activeNoteValue = 1;
    int activeTupletRatio = 1;
    bool tripletHere = false; // a triplet is under way in this bar
    bool canTapNote = false;  // the page takes note taps (note edit mode)
};
// The first step of a click at `pointer` that applies. A toggled bow consumes the Shift press.
ClickAction clickAction(const StaffClickBar& b, std::optional<QPointF> pointer, const StaffModifiers& mods,
                        const ClickSettings& settings);

// A click of triplet entry: the member to add, and what happens to the build-up afterwards.
struct TripletStep {
    std::optional<Note> add;
    enum class BuildUp { keep, startHere, addSlot, finish } buildUp = BuildUp::keep;
    int slot = 0;
    double span = 0;
    double start = 0;
    bool resetOtherBar = false; // a triplet of another bar is dropped first
};
TripletStep tripletTap(const StaffClickBar& b, QPointF pointer, double activeNoteValue,
                       const std::optional<TripletUnderWay>& here, bool activeElsewhere);
// The beats to remove, last slot first, when an unfinished triplet is rolled back (none when resumed).
QList<double> tripletRollbackBeats(const TripletUnderWay& t);
// A triplet under way here goes when triplet entry ended or the note value changed.
bool tripletNeedsRollback(const TripletUnderWay& t, int activeTupletRatio, double activeNoteValue);

// A double click: open note edit mode on a note, or place a note there.
struct DoubleTapNote {
    int index = 0;
};
struct DoubleTapAuto {
    double beat = 0;
    int step = 0;
};
using DoubleTapAction = std::variant<ClickNothing, DoubleTapNote, DoubleTapAuto>;
DoubleTapAction doubleTapAction(const StaffClickBar& b, QPointF at);

// The note under the pointer to report (mode B, on a head), and the pitch while Command is held.
std::optional<int> hoverNoteAt(const StaffClickBar& b, std::optional<QPointF> pointer);
std::optional<int> hoverPitchAt(const StaffClickBar& b, std::optional<QPointF> pointer, bool commandHeld);

} // namespace cv
