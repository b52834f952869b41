/*
 * Turns a short description of one bar into a display list that tests can draw or compare.
 * barCases() supplies the descriptions, notesRowInput() maps one to the input of the notes row,
 * and engraveBar() lays that row out and puts staff lines and a clef on its left. Inputs without a
 * field in BarCase are set by the case's own callback, which runs after the mapping and so has the
 * last word. The metrics reach engraveBar() as an argument, so a caller can pass the shared
 * instance or one it loaded itself.
 */
#pragma once
// Test fixture: one bar's staff row as the notes row lays it out, with a clef at its start so that
// pictures read as music. Shared by the display-list and image tests.

#include "model/pitch.h"
#include "model/song_geometry.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/notes_row.h"

#include <QDir>

#include <functional>

namespace cv::test {

// CV_BUILD_DIR is joined to the literal by the preprocessor, so the build has to define it as a
// quoted string. cleanPath() resolves the ".." in the text alone: "/a/build/../fonts" becomes
// "/a/fonts", whether or not the folder exists.
inline QString fontFolder() {
    return QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts"));
}

// The music font's metrics, read once per test program.
inline const SmuflMetrics& metrics() {
    // Loaded on the first call. As the function is inline, all test files of one program share
    // this object, and the returned reference stays valid until the program ends.
    static const SmuflMetrics m = SmuflMetrics::fromFolder(fontFolder());
    return m;
}

// The defaults give a 4/4 bar in treble clef without a key signature, at screen scale. The cases
// use designated initialisers, which must follow the order of declaration, so moving a field here
// breaks them, while a new field with a default leaves them as they are.
struct BarCase {
    QString name;
    BarPtr bar;
    TimeSig timeSig{4, 4};
    int sharps = 0;
    int flats = 0;
    bool bassClef = false;
    NoteStyle noteStyle = NoteStyle::sebastian;
    bool print = false;
    bool modeB = true;
    bool chordEditing = false;
    AutoChordNotesMode chordNotes = AutoChordNotesMode::none;
    std::optional<TupletBuildUp> buildUp;
    double width = 360;
    double height = 110;
    std::function<void(NotesRowInput&)> adjust; // further display inputs
};

// The bar's input to the notes row, as the bar view would fill it.
inline NotesRowInput notesRowInput(const BarCase& c) {
    // Length in quarter-note beats: 3/4 gives 3 * 4.0 / 4 = 3, and 6/8 gives 6 * 4.0 / 8 = 3 as
    // well. The 4.0 keeps the division in floating point.
    const double length = c.timeSig.num * 4.0 / c.timeSig.den;
    // The bar is dereferenced for its spacing, so a case must have its bar set before it gets
    // here.
    NotesRowInput in{.bar = c.bar,
                     .barLength = length,
                     .beatUnit = beatUnitInBeats(c.timeSig.num, c.timeSig.den),
                     .spacing = barBeatSpacing(*c.bar, false, length),
                     .print = c.print,
                     .modeB = c.modeB,
                     .clefStepOffset = c.bassClef ? kBassClefStepOffset : 0,
                     .keySharps = c.sharps,
                     .keyFlats = c.flats,
                     .autoChordNotesMode = c.chordNotes,
                     .noteStyle = c.noteStyle,
                     .chordEditing = c.chordEditing,
                     .tupletBuildUp = c.buildUp};
    // An empty std::function would throw when called, hence the test. The bar length, beat unit
    // and spacing are already computed from the case, so a callback that changes in.timeSig does
    // not change them.
    if (c.adjust) c.adjust(in);
    return in;
}

// The row drawn right of a clef, so that pictures read as music.
inline DisplayList engraveBar(const BarCase& c, const GlyphMetrics& metrics) {
    // Print is drawn half as large again: the staff space grows from 9 to 13.5 and the room for
    // the clef from 34 to 51.
    const double v = c.print ? 1.5 : 1.0;
    const double clefRoom = 34 * v;
    const double inset = c.print ? 0 : 4;
    // The row gets only the width left beside the clef: 360 - 34 = 326 for a default case. Its
    // middleY then fixes the height of the staff lines and clef below, so the layout has to come
    // first.
    const NotesRowLayout row =
        layoutNotesRow(notesRowInput(c), QSizeF(c.width - clefRoom, c.height), {.metrics = &metrics});

    DisplayList items;
    // In the other mode neither staff nor clef is added, yet the row still moves right by
    // clefRoom.
    if (c.modeB) {
        const Argb staffInk = c.print ? kPrintStaffInk : 0xFF999999;
        const double thickness = c.print ? 1.3 : 1.0;
        // Five lines, two on each side of the middle one. Taking off half the thickness centres
        // each line on its height. On screen they run from x 4 to 38, a little past the row's
        // start at 34; in print they run from 0 to 51, where the row begins.
        for (int k = -2; k <= 2; ++k) {
            items << DrawItem{
                .kind = DrawItem::Kind::rect,
                .color = staffInk,
                .rect = QRectF(inset, row.middleY + k * 9 * v - thickness / 2, clefRoom, thickness)};
        }
        const char32_t clefGlyph = c.bassClef ? smufl::fClef : smufl::gClef;
        // A glyph hangs from its baseline, which a clef places on the line it names: the F line is
        // two steps of 4.5 above the middle, the G line two steps below. The size of 36 is four
        // staff spaces of 9, the em size of SMuFL fonts.
        items << DrawItem{.kind = DrawItem::Kind::glyph,
                          .color = kInk,
                          .text = QString::fromUcs4(&clefGlyph, 1),
                          .family = QStringLiteral("Bravura"),
                          .size = 36 * v,
                          .at = QPointF(inset + 4 * v, row.middleY - (c.bassClef ? 2 : -2) * 4.5 * v)};
    }
    // Only x is shifted, so the row's heights still agree with the staff lines drawn at
    // row.middleY.
    return items << translated(row.items, clefRoom, 0);
}

inline Note n(double start, double length, int pitch, BowToNext bow = BowToNext::none) {
    return Note{.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .bowToNext = bow};
}

// The length is the sounding one, not the written one: each member of a triplet filling one beat
// gets 1/3. The index counts from 0 within the group.
inline Note trip(double start, double sounding, int index, int pitch) {
    return Note{.startBeat = start,
                .lengthBeats = sounding,
                .pitchMidi = pitch,
                .tupletRatio = 3,
                .tupletIndex = index};
}

// The bars the pictures and display lists show.
inline QList<BarCase> barCases() {
    const double t = 1.0 / 3;
    // The display-list test builds the name of the stored file from the case's name, so names must
    // be unique, and renaming a case needs its file renamed too.
    QList<BarCase> cases;
    cases << BarCase{
        .name = QStringLiteral("beamed_eighths"),
        .bar = Bar::make({.notes = {n(0, 0.5, 60), n(0.5, 0.5, 64), n(1, 0.5, 67), n(1.5, 0.5, 72),
                                    n(2, 0.5, 76), n(2.5, 0.5, 74), n(3, 0.5, 72), n(3.5, 0.5, 71)}})};
    cases << BarCase{
        .name = QStringLiteral("sixteenths_and_dots"),
        .bar = Bar::make({.notes = {n(0, 0.75, 69), n(0.75, 0.25, 71), n(1, 0.25, 72), n(1.25, 0.25, 74),
                                    n(1.5, 0.25, 76), n(1.75, 0.25, 77), n(2, 1.5, 79), n(3.5, 0.5, 77)}})};
    // Two groups of different size: three thirds fill beat 1 to 2, and three lengths of 2/3 fill
    // beat 2 to 4.
    cases << BarCase{
        .name = QStringLiteral("triplet"),
        .bar = Bar::make({.notes = {n(0, 1, 67), trip(1, t, 0, 69), trip(1 + t, t, 1, 71),
                                    trip(1 + 2 * t, t, 2, 72), trip(2, 2 * t, 0, 74),
                                    trip(2 + 2 * t, 2 * t, 1, 72), trip(2 + 4 * t, 2 * t, 2, 71)}})};
    // The slur has its target inside the bar, while the tie sits on the last note and has none
    // here.
    cases << BarCase{.name = QStringLiteral("ties_across_the_bar"),
                     .bar = Bar::make({.notes = {n(0, 1, 65, BowToNext::slur), n(1, 2, 67),
                                                 n(3, 1, 72, BowToNext::tie)}})};
    // The treble staff spans MIDI 64 to 77, so two of these notes lie below it and two above.
    cases << BarCase{.name = QStringLiteral("ledger_lines_treble"),
                     .bar = Bar::make({.notes = {n(0, 1, 57), n(1, 1, 60), n(2, 1, 84), n(3, 1, 88)}})};
    // The bass staff spans MIDI 43 to 57, again with two notes on either side.
    cases << BarCase{.name = QStringLiteral("ledger_lines_bass"),
                     .bar = Bar::make({.notes = {n(0, 1, 36), n(1, 1, 40), n(2, 1, 62), n(3, 1, 67)}}),
                     .bassClef = true};
    // Pitches 60 and 62 start together and are a second apart. F sharp in that group is followed
    // by F natural and then F sharp again.
    cases << BarCase{
        .name = QStringLiteral("chord_seconds_and_accidentals"),
        .bar = Bar::make(
            {.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("D7")}},
             .notes = {n(0, 2, 60), n(0, 2, 62), n(0, 2, 66), n(2, 1, 65), n(3, 1, 66)}})};
    // No rests are listed: the notes leave gaps from beat 0 to 0.5, from 1 to 2 and after 2.75.
    cases << BarCase{.name = QStringLiteral("rests_three_four"),
                     .bar = Bar::make({.notes = {n(0.5, 0.5, 72), n(2, 0.75, 71)}}),
                     .timeSig = {4, 3}};
    cases << BarCase{
        .name = QStringLiteral("chord_bows_print"),
        .bar = Bar::make(
            {.chordBars = {ChordBar{.startBeat = 0,
                                    .lengthBeats = 2,
                                    .chord = QStringLiteral("C"),
                                    .bowToNext = BowToNext::tie},
                           ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = QStringLiteral("C")}}}),
        .print = true,
        .chordNotes = AutoChordNotesMode::triad,
        .width = 420,
        .height = 150};
    cases << BarCase{
        .name = QStringLiteral("rhythm_line_mode_a"),
        .bar = Bar::make({.notes = {n(0, 1.5, 60), n(1.5, 0.5, 62), n(2, 0.5, 64), n(2.5, 1.5, 65)}}),
        .modeB = false};
    const std::pair<NoteStyle, const char*> styles[] = {{NoteStyle::ovals, "ovals"},
                                                        {NoteStyle::bravura, "bravura"},
                                                        {NoteStyle::petaluma, "petaluma"},
                                                        {NoteStyle::sebastian, "sebastian"}};
    cases << BarCase{.name = QStringLiteral("time_signature_and_section"),
                     .bar = Bar::make({.notes = {n(0, 1, 74), n(1, 1, 71), n(2, 1, 67)}}),
                     .timeSig = {4, 3},
                     .adjust = [](NotesRowInput& in) {
                         // notesRowInput() uses the case's time signature only for lengths and
                         // beat units, so one that should be passed on as a signature has to be
                         // set here.
                         in.timeSig = TimeSig{4, 3};
                         in.sectionAtLineHead = true;
                     }};
    cases << BarCase{.name = QStringLiteral("time_signature_print_repeats"),
                     .bar = Bar::make({.notes = {n(0, 1.5, 49), n(1.5, 1, 45), n(2.5, 0.5, 47)}}),
                     .timeSig = {8, 6},
                     .bassClef = true,
                     .print = true,
                     .width = 420,
                     .height = 150,
                     .adjust = [](NotesRowInput& in) {
                         in.timeSig = TimeSig{8, 12};
                         in.startBarline = Barline::repeatStart;
                         in.endBarline = Barline::repeatEnd;
                         in.repeatCount = 3;
                         in.lastInLine = true;
                     }};
    // The count is given twice because notesRowInput() does not derive the row's span from the
    // bar.
    cases << BarCase{.name = QStringLiteral("multi_bar_rest"),
                     .bar = Bar::make({.multiRestCount = 8}),
                     .adjust = [](NotesRowInput& in) { in.multiRestSpan = 8; }};
    cases << BarCase{.name = QStringLiteral("cursor_and_selection"),
                     .bar = Bar::make({.chordBars = {ChordBar{
                                           .startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("C")}},
                                       .notes = {n(0, 1, 72), n(1, 1, 76), n(2, 2, 74)}}),
                     .adjust = [](NotesRowInput& in) {
                         in.selectedNoteIndex = 1;
                         in.cursorBeat = 2;
                         in.cursorStep = 2;
                         in.activeTupletRatio = 3;
                     }};
    // The next bar's chord anticipated by a quarter, at this bar's end.
    cases << BarCase{
        .name = QStringLiteral("anticipation"),
        .bar = Bar::make(
            {.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 3, .chord = QStringLiteral("F")}}}),
        .chordNotes = AutoChordNotesMode::triad,
        .adjust = [](NotesRowInput& in) {
            // The two values describe the same reach and have to agree: 0.25 of a whole note is 1
            // beat. The F lasts 3 beats, which leaves the fourth free for it.
            in.trailingPreExtension = ChordBar{
                .startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("G"), .preExtension = 0.25};
            in.trailingPreExtensionBeats = 1;
            in.lastInLine = true;
        }};
    // The same notes in each style, so differences between these lists come from the style alone.
    // With one flat in the key, pitch 70 belongs to the key and 66 does not.
    for (const auto& [style, name] : styles) {
        cases << BarCase{.name = QStringLiteral("style_") + QLatin1String(name),
                         .bar = Bar::make({.notes = {n(0, 1.5, 72), n(1.5, 0.5, 70), n(2, 0.25, 69),
                                                     n(2.25, 0.25, 67), n(2.5, 0.5, 66), n(3, 1, 79)}}),
                         .flats = 1,
                         .noteStyle = style};
    }
    return cases;
}

} // namespace cv::test
