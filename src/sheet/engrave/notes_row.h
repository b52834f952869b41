#pragma once
// The staff row of one bar: where every note, rest, accidental and chord head goes, and the layers
// that draw them bottom to top (time signature, staff or rhythm line with ledger lines and slashes,
// multi-bar rest, lead-in and carried-over glyphs, notes and rests, beams, triplet brackets, the
// selected-note mark, the step cursor, ties, slurs, chord bows and, in print, the barlines). Nothing
// is kept between runs: a layout is a function of the inputs and the row's size. It also answers the
// bar's beat anchors (beat to x), which the page keeps for its step cursor.

#include "model/bar.h"
#include "model/song_bar_table.h"
#include "settings/app_settings.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/engrave/barlines.h"
#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/display_list.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/note_glyph.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/tuplets.h"

#include <QHash>
#include <QList>
#include <QSizeF>
#include <optional>

namespace cv {

// Every display input of a bar's staff row; the bar view fills it from the bar's key and the settings.
// The vertical scale of the notation in print (1 on screen).
inline constexpr double kPrintScale = 1.5;

struct NotesRowInput {
    BarPtr bar;
    int barIndex = 0;
    double barLength = 4;
    double beatUnit = 1;
    std::optional<TimeSig> timeSig; // shown at the bar's start
    BeatSpacing spacing;
    bool print = false; // vertical scale 1.5, print inks and barlines
    bool modeB = true;  // a five-line staff, else the single rhythm line
    bool showNotation = true;
    int clefStepOffset = 0; // 12 in the bass clef
    int keySharps = 0;
    int keyFlats = 0;
    AutoChordNotesMode autoChordNotesMode = AutoChordNotesMode::none;
    std::optional<QList<QList<int>>> voicings; // one pitch list per chord block

    // Position in the line and the barlines around the bar.
    bool afterPrintHeader = false;
    bool sectionAtLineHead = false;
    bool firstInLine = false;
    // In print, a line's first bar without a print header: where the line's bar number, which stands
    // over the bar's start, ends (from the bar's left edge).
    std::optional<double> lineNumberRight;
    bool lastInLine = false;
    bool previousHidden = false;
    Barline endBarline = Barline::normal; // effective: a double bar before a section
    std::optional<Barline> startBarline;  // the bar before's end barline, or the line's start
    int repeatCount = 2;
    std::optional<int> multiRestSpan; // bars of the multi-bar rest this bar heads

    // Settings.
    NoteStyle noteStyle = NoteStyle::sebastian;
    AccidentalDisplayMode accidentalMode = AccidentalDisplayMode::keyBased;
    bool syncopationSingleGlyph = true;
    bool slashesActive = false;
    double gridStep = 0.5; // 1 / subdivisions per beat, kept within 0.25 … 2
    double activeNoteValue = 1;
    int activeTupletRatio = 1;

    // Editing state.
    bool chordEditing = false;  // drawn dimmed
    bool chordResizing = false; // a chord block of the bar is being resized
    bool diatonicPeek = false;
    std::optional<int> selectedNoteIndex; // in bar.notes
    std::optional<double> cursorBeat;
    std::optional<int> cursorStep;
    std::optional<int> cursorAccidental;
    std::optional<TupletBuildUp> tupletBuildUp;

    // Chords reaching in from neighbours.
    std::optional<ChordBar> incomingPreExtension; // this bar's first block, anticipated before the line
    std::optional<ChordBar> trailingPreExtension; // the next bar's first block, anticipated into this one
    double trailingPreExtensionBeats = 0;         // the live value while it is dragged
    std::optional<ChordContinuation> incomingContinuation;
    QList<int> continuationVoicing; // the carried-over block's explicit pitches

    // Scheme colours.
    Argb accent = 0xFF3B82F6;
    Argb danger = 0xFFDC2626;

    double scale() const { return print ? kPrintScale : 1.0; }
};

struct BeatAnchor {
    double beat = 0;
    double x = 0; // head centre in the bar view's coordinates
    friend bool operator==(const BeatAnchor&, const BeatAnchor&) = default;
};

struct StepAtBeat {
    double beat = 0;
    int step = 0;
    friend bool operator==(const StepAtBeat&, const StepAtBeat&) = default;
};

// Room at the row's two ends: `left` is the x of beat 0, `right` what is kept after the last beat.
struct NotesRowRoom {
    double left = 0;
    double right = 0;
};
NotesRowRoom notesRowRoom(const NotesRowInput& in);

// One drawn note or rest of the row (a chord's members are drawn with their first entry): where its
// glyph stands and what it draws when it is not selected.
struct NotesRowGlyph {
    double startBeat = 0;
    NoteGlyph glyph;
    QPointF at; // the glyph box's top-left corner
    DisplayList items;
};

struct NotesRowLayout {
    QSizeF size;
    // The music's layers, bottom to top, in the row's coordinates: what lies under the notes (time
    // signature, staff, multi-bar rest, carried-over and anticipated chords), the notes and rests,
    // beams and triplet brackets, and what lies over them (ties, slurs, bows, print barlines). The
    // selection and the step cursor go between the beams and the upper layer.
    DisplayList under;
    QList<NotesRowGlyph> glyphs;
    DisplayList beams;
    DisplayList over;
    bool peek = false; // the notes show the diatonic peek's colours, which the selection keeps
    DisplayList items; // every layer with the marks of the input (layoutNotesRow only)
    QList<BeatAnchor> beatAnchors;
    // What the staff click layer works with.
    double left = 0;
    double right = 0;
    double pxPerBeat = 0;
    double middleY = 0;
    double extraShift = 0;
    QList<ResolvedEntry> resolved;
    QList<StepAtBeat> steps;                // pitched resolved entries: start and drawn step
    QList<std::optional<double>> glyphLeft; // per resolved entry: its glyph box's left x, none when
                                            // drawn as part of another entry's chord
    bool cursorOverlapsNote = false;
};

struct NotesRowServices {
    const GlyphMetrics* metrics = nullptr;
    TextMeasure measure; // repeat counts and the small triplet badge
};

// The selection and the step cursor of a row: all a cursor step or a note selection changes.
struct NotesRowMarks {
    std::optional<int> selectedNoteIndex; // in bar.notes
    std::optional<double> cursorBeat;
    std::optional<int> cursorStep;
    std::optional<int> cursorAccidental;
    friend bool operator==(const NotesRowMarks&, const NotesRowMarks&) = default;
};
NotesRowMarks notesRowMarksOf(const NotesRowInput& in);

// What the marks draw over a laid-out row: the selected note's glyphs in place of the plain ones (by
// index into the layout's glyphs), and the move mark and the step cursor.
struct NotesRowOverlay {
    QHash<int, DisplayList> glyphs;
    DisplayList marks;
    bool cursorOverlapsNote = false;
};

// The row's music alone: every layer but the marks; the input's marks are not read.
NotesRowLayout layoutNotesRowMusic(const NotesRowInput& in, QSizeF size, const NotesRowServices& services);
// The marks over a row laid out by layoutNotesRowMusic from the same input.
NotesRowOverlay layoutNotesRowMarks(const NotesRowInput& in, const NotesRowMarks& marks,
                                    const NotesRowLayout& music, const NotesRowServices& services);
// Every layer bottom to top, the overlay's in their place.
DisplayList composedNotesRow(const NotesRowLayout& music, const NotesRowOverlay& overlay);
// The music with the input's marks, composed into `items`.
NotesRowLayout layoutNotesRow(const NotesRowInput& in, QSizeF size, const NotesRowServices& services);
// In print, how much further right than its usual place a time signature at the bar's start stands,
// to keep clear of the barline the bar draws at its start and of the line's bar number over it.
double printTimeSigShift(const NotesRowInput& in);
// In print, how much further right than their usual place the notes of a line's first bar without a
// time signature stand, to keep clear of the line's bar number over the bar's start.
double printLineNumberShift(const NotesRowInput& in);

// How far the middle line stands below the middle of the row: a mode A rhythm line sits low, under
// the chord names.
inline double notesRowLineShift(bool modeB, bool print) {
    return modeB ? 0 : (print ? 20 : 14);
}

// The click grid of a bar: subdivisions per beat raised by the note value in use and by the shortest
// untupled note of the bar.
double effectiveSubdivisionsPerBeat(const QList<double>& lengths, double activeNoteValue,
                                    double subdivisionsPerBeat);

// A four-way move icon in a 16-pixel box at `topLeft`.
DisplayList moveIconItems(QPointF topLeft, Argb color);
// The small dot that marks a taken slot: a 6 × 6 circle at `topLeft`.
DrawItem overlapDotItem(QPointF topLeft, Argb color);

} // namespace cv
