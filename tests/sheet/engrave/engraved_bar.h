#pragma once
// Test fixture: engraves one bar's staff row from the engraving passes, in the order the notes row
// runs them (resolve, spell, beam, stems, glyphs, beams, brackets, ties, slurs, chord bows), with a
// clef at its start so that pictures read as music. Shared by the display-list and image tests.

#include "model/pitch.h"
#include "model/song_geometry.h"
#include "sheet/engrave/beams.h"
#include "sheet/engrave/bows.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/note_glyph.h"
#include "sheet/engrave/resolved_notes.h"
#include "sheet/engrave/staff_painters.h"
#include "sheet/engrave/staff_spelling.h"
#include "sheet/engrave/tuplets.h"

#include <QDir>

namespace cv::test {

inline QString fontFolder() {
    return QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts"));
}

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
};

inline DisplayList engraveBar(const BarCase& c, const GlyphMetrics& metrics) {
    const double v = c.print ? 1.5 : 1.0;
    const double length = c.timeSig.num * 4.0 / c.timeSig.den;
    const double unit = beatUnitInBeats(c.timeSig.num, c.timeSig.den);
    const int clef = c.bassClef ? kBassClefStepOffset : 0;
    const double clefRoom = 34 * v;
    const double edge = c.print ? 6 : 4;
    const double inset = c.print ? 0 : 4;
    const double extraShift = c.modeB ? 0 : (c.print ? 20 : 14);

    RowGeometry row;
    row.left = clefRoom + edge;
    row.pxPerBeat = (c.width - row.left - edge) / length;
    row.middleY = c.height / 2 + extraShift;
    row.scale = v;
    row.clefStepOffset = clef;
    row.spacing = barBeatSpacing(*c.bar, false, length);
    row.modeB = c.modeB;
    row.noteStyle = c.noteStyle;

    ResolveInput in{.bar = c.bar.get(),
                    .barLength = length,
                    .beatUnit = unit,
                    .autoChordNotesMode = c.chordNotes,
                    .clefStepOffset = clef};
    const QList<ResolvedEntry> entries = resolveBarNotes(in);
    const StaffSpeller speller({.entries = entries,
                                .chordBars = c.bar->chordBars,
                                .clefStepOffset = clef,
                                .sharps = c.sharps,
                                .flats = c.flats,
                                .modeB = c.modeB});
    const StaffSpelling sp = speller.spell();
    const auto rendered = [&](int k) { return speller.renderedStepOf(k); };

    const QList<QList<int>> groups = beamGroups(entries, unit, length);
    QSet<int> beamed;
    QMap<int, bool> stemDownOf;
    for (const QList<int>& g : groups) {
        for (int k : g) {
            beamed.insert(k);
            if (c.modeB) stemDownOf[k] = stemDownForGroup(g, rendered);
        }
    }
    if (c.modeB) {
        for (int k = 0; k < entries.size(); ++k) {
            if (!beamed.contains(k)) stemDownOf[k] = stemDownForStep(rendered(k));
        }
    }
    const QList<BeamLayout> layouts = computeBeamLayouts(row, groups, sp.stepOf, entries);
    QMap<int, double> stemLengths;
    for (const BeamLayout& l : layouts) {
        for (auto it = l.stemLengths.cbegin(); it != l.stemLengths.cend(); ++it)
            stemLengths[it.key()] = it.value();
    }

    DisplayList items;
    const Argb staffInk = c.print ? kPrintStaffInk : 0xFF999999;
    const double thickness = c.print ? 1.3 : 1.0;
    if (c.modeB) {
        for (int k = -2; k <= 2; ++k) {
            items << DrawItem{.kind = DrawItem::Kind::rect,
                              .color = staffInk,
                              .rect = QRectF(inset, row.middleY + k * 9 * v - thickness / 2,
                                             c.width - 2 * inset, thickness)};
        }
        const char32_t clefGlyph = c.bassClef ? smufl::fClef : smufl::gClef;
        items << DrawItem{.kind = DrawItem::Kind::glyph,
                          .color = kInk,
                          .text = QString::fromUcs4(&clefGlyph, 1),
                          .family = QStringLiteral("Bravura"),
                          .size = 36 * v,
                          .at = QPointF(inset + 4 * v, row.stepY(c.bassClef ? 2 : -2))};
        items << ledgerLineItems(row, entries,
                                 {.color = staffInk, .thickness = thickness, .steps = sp.stepOf});
    } else {
        items << DrawItem{
            .kind = DrawItem::Kind::rect,
            .color = staffInk,
            .rect = QRectF(inset, row.middleY - (thickness - 1) / 2, c.width - 2 * inset, thickness)};
    }

    const GlyphStyle style{.noteStyle = c.noteStyle, .scale = v};
    for (int k = 0; k < entries.size(); ++k) {
        if (sp.chordMembers.contains(k)) continue;
        const Note& n = entries[k].note;
        NoteGlyph g{.value = n.lengthBeats,
                    .dimmed = c.chordEditing,
                    .isRest = n.isRest,
                    .beamed = beamed.contains(k)};
        double x;
        double dy = 0; // the staff step; every glyph also takes the mode-A shift
        if (n.isRest) {
            x = (row.spacing.effBeat(n.startBeat) + row.spacing.effBeat(n.startBeat + n.lengthBeats)) *
                    row.pxPerBeat / 2 +
                row.left - 12;
        } else {
            x = row.spacing.effBeat(n.startBeat) * row.pxPerBeat + row.left;
            g.stemDown = stemDownOf.value(k, false);
            if (stemLengths.contains(k)) g.stemLength = stemLengths.value(k);
            g.chordSteps = sp.chordStepsOf.value(k);
            g.accidental = sp.accidentalOf.value(k);
            g.chordAccidentals = sp.chordAccidentalsOf.value(k);
            g.displaced = sp.baseDisplacedOf.value(k, false);
            g.chordDisplaced = sp.chordDisplacedOf.value(k);
            if (c.modeB)
                dy += sp.stepOf.contains(k) ? -sp.stepOf.value(k) * 4.5 * v : row.noteYFor(n.pitchMidi);
        }
        items << noteGlyphItems(g, style, metrics, QPointF(x, dy + extraShift), c.height);
    }

    const Argb bowInk = withAlpha(kInk, c.chordEditing ? 0.35 : 1.0);
    items << beamItems(beamSegments(layouts, entries, v), bowInk, v);
    items << tupletBracketItems(tupletGroups(row, sp.stepOf, entries, c.buildUp),
                                withAlpha(kInk, c.chordEditing ? 0.45 : 1.0), v);
    items << tieItems(intraBarTies(row, entries, rendered), bowInk, v);
    items << slurItems(intraBarSlurs(row, entries, rendered), bowInk, v);
    const ChordBows chordBows = autoChordBows(row, *c.bar, c.chordNotes, std::nullopt);
    items << tieItems(chordBows.ties, bowInk, v) << slurItems(chordBows.slurs, bowInk, v);
    return items;
}

inline Note n(double start, double length, int pitch, BowToNext bow = BowToNext::none) {
    return Note{.startBeat = start, .lengthBeats = length, .pitchMidi = pitch, .bowToNext = bow};
}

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
    QList<BarCase> cases;
    cases << BarCase{
        .name = QStringLiteral("beamed_eighths"),
        .bar = Bar::make({.notes = {n(0, 0.5, 60), n(0.5, 0.5, 64), n(1, 0.5, 67), n(1.5, 0.5, 72),
                                    n(2, 0.5, 76), n(2.5, 0.5, 74), n(3, 0.5, 72), n(3.5, 0.5, 71)}})};
    cases << BarCase{
        .name = QStringLiteral("sixteenths_and_dots"),
        .bar = Bar::make({.notes = {n(0, 0.75, 69), n(0.75, 0.25, 71), n(1, 0.25, 72), n(1.25, 0.25, 74),
                                    n(1.5, 0.25, 76), n(1.75, 0.25, 77), n(2, 1.5, 79), n(3.5, 0.5, 77)}})};
    cases << BarCase{
        .name = QStringLiteral("triplet"),
        .bar = Bar::make({.notes = {n(0, 1, 67), trip(1, t, 0, 69), trip(1 + t, t, 1, 71),
                                    trip(1 + 2 * t, t, 2, 72), trip(2, 2 * t, 0, 74),
                                    trip(2 + 2 * t, 2 * t, 1, 72), trip(2 + 4 * t, 2 * t, 2, 71)}})};
    cases << BarCase{.name = QStringLiteral("ties_across_the_bar"),
                     .bar = Bar::make({.notes = {n(0, 1, 65, BowToNext::slur), n(1, 2, 67),
                                                 n(3, 1, 72, BowToNext::tie)}})};
    cases << BarCase{.name = QStringLiteral("ledger_lines_treble"),
                     .bar = Bar::make({.notes = {n(0, 1, 57), n(1, 1, 60), n(2, 1, 84), n(3, 1, 88)}})};
    cases << BarCase{.name = QStringLiteral("ledger_lines_bass"),
                     .bar = Bar::make({.notes = {n(0, 1, 36), n(1, 1, 40), n(2, 1, 62), n(3, 1, 67)}}),
                     .bassClef = true};
    cases << BarCase{
        .name = QStringLiteral("chord_seconds_and_accidentals"),
        .bar = Bar::make(
            {.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("D7")}},
             .notes = {n(0, 2, 60), n(0, 2, 62), n(0, 2, 66), n(2, 1, 65), n(3, 1, 66)}})};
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
