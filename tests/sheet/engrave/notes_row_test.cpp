// The staff row of a bar: the room at its ends, the beat anchors it reports, where notes at the bar's
// start move for their accidentals, and the layers that depend on the editing state.
#include "sheet/engrave/engraved_bar.h"
#include "sheet/engrave/note_glyph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace cv;
using namespace cv::test;

namespace {

// The empty spacing makes display beats equal real beats, so positions grow linearly. Cases that
// need proportional spacing set it afterwards with barBeatSpacing, and the fields not named here
// keep their defaults until a case changes them.
NotesRowInput inputFor(BarPtr bar, double length = 4) {
    return NotesRowInput{.bar = std::move(bar), .barLength = length, .spacing = {}};
}

// With the default width of 300 and room of 4 at each end, a 4-beat bar has 292 / 4 = 73 pixels
// per beat on screen. The height matters to callers that rebuild glyphs for comparison: they must
// pass the same 110.
NotesRowLayout layout(const NotesRowInput& in, QSizeF size = {300, 110}) {
    return layoutNotesRow(in, size, {.metrics = &metrics()});
}

// Whether `run` occurs in `items` as consecutive items.
bool containsRun(const DisplayList& items, const DisplayList& run) {
    // An empty run matches any row, so a negative check made with one would fail instead of
    // passing silently.
    if (run.isEmpty()) return true;
    // When the run is longer than the items, the condition fails at once and no comparison reads
    // past the end.
    for (qsizetype i = 0; i + run.size() <= items.size(); ++i) {
        if (std::equal(run.cbegin(), run.cend(), items.cbegin() + i)) return true;
    }
    return false;
}

// Keeps the order of the anchors, so comparing the result checks order and count together. The x
// values are left out because they need a tolerance.
QList<double> beatsOf(const QList<BeatAnchor>& anchors) {
    QList<double> out;
    for (const BeatAnchor& a : anchors)
        out << a.beat;
    return out;
}

} // namespace

TEST(NotesRow, RoomAtTheEnds) {
    const BarPtr bar = Bar::make();
    struct Case {
        const char* name;
        bool print;
        bool sectionAtLineHead;
        std::optional<TimeSig> timeSig;
        bool leadingRepeat;
        Barline endBarline;
        double left;
        double right;
    };
    // The expected insets come from the layout's own helper. The cases thus check that the inset
    // is added to the other parts of the room, not how large it is.
    const double ts44 = timeSigInsetFor(TimeSig{4, 4}, 1);
    const double ts44print = timeSigInsetFor(TimeSig{4, 4}, 1.5);
    // The room is a sum: the edge of 4, plus 8 for a section at the line's head, the time
    // signature's inset, 16 for a start repeat on the left and 18 for an end repeat on the right.
    // Print multiplies the fixed parts by 1.5, so a start repeat there gives 24 + 6.
    const Case cases[] = {
        {"plain screen", false, false, std::nullopt, false, Barline::normal, 4, 4},
        {"plain print", true, false, std::nullopt, false, Barline::normal, 6, 6},
        {"section and time signature", false, true, TimeSig{4, 4}, false, Barline::normal, 8 + ts44 + 4, 4},
        {"section and time signature in print", true, true, TimeSig{4, 4}, false, Barline::normal,
         12 + ts44print + 6, 6},
        {"start repeat and end repeat", false, false, std::nullopt, true, Barline::repeatEnd, 16 + 4, 18 + 4},
        {"both repeats in print", true, false, std::nullopt, true, Barline::repeatBoth, 24 + 6, 27 + 6},
    };
    for (const Case& c : cases) {
        NotesRowInput in =
            inputFor(Bar::make({.endBarline = c.endBarline, .leadingRepeat = c.leadingRepeat}));
        in.print = c.print;
        in.sectionAtLineHead = c.sectionAtLineHead;
        in.timeSig = c.timeSig;
        // The end barline goes into the input as well as the bar, because the input has a field of
        // its own for it.
        in.endBarline = c.endBarline;
        const NotesRowRoom room = notesRowRoom(in);
        EXPECT_NEAR(room.left, c.left, 1e-9) << c.name;
        EXPECT_NEAR(room.right, c.right, 1e-9) << c.name;
    }
    // The print header draws the start repeat, so the bar after it keeps no room for one.
    NotesRowInput after = inputFor(Bar::make({.leadingRepeat = true}));
    after.afterPrintHeader = true;
    // The same bar without the header flag would have 16 + 4 = 20 on the left.
    EXPECT_EQ(notesRowRoom(after).left, 4);
}

TEST(NotesRow, BeatAnchorsOfTypicalBars) {
    const double inset = 4;
    const double left = 4;
    const double ppb = (300 - left - 4) / 4.0;
    // On screen the row adds an inset of 4 on top of the room at its left end, and 7 leads from a
    // glyph's left to the centre of its head. Beat 0 is thus at 15, and beat 1 without spacing at
    // 73 + 15 = 88.
    const auto x = [&](double displayBeat) { return displayBeat * ppb + inset + left + 7; };
    struct Case {
        const char* name;
        QList<Note> notes;
        bool spaced;
        QList<double> beats;
        QList<double> displayBeats;
    };
    // With spacing, short notes get more than their linear share and long ones less: the half note
    // takes 1.58 display beats instead of 2, each eighth about 0.69 instead of 0.5. The total
    // stays 4, so the bar's end does not move.
    const Case cases[] = {
        {"no notes", {}, false, {0, 4}, {0, 4}},
        {"whole note", {n(0, 4, 60)}, false, {0, 4}, {0, 4}},
        {"half, quarter, two eighths",
         {n(0, 2, 60), n(2, 1, 62), n(3, 0.5, 64), n(3.5, 0.5, 65)},
         true,
         {0, 2, 3, 3.5, 4},
         {0, 1.58084, 2.62380, 3.31190, 4}},
        {"two notes at one start add one anchor",
         {n(0, 1, 60), n(1, 1, 64), n(1, 1, 67), n(2, 2, 60)},
         false,
         {0, 1, 2, 4},
         {0, 1, 2, 4}},
        {"starts within a ten-thousandth of the ends add none",
         {n(0.00005, 3.9999, 60)},
         false,
         {0, 4},
         {0, 4}},
    };
    for (const Case& c : cases) {
        const BarPtr bar = Bar::make({.notes = c.notes});
        NotesRowInput in = inputFor(bar);
        if (c.spaced) in.spacing = barBeatSpacing(*bar, false, 4);
        const NotesRowLayout row = layout(in);
        // This must stop the test on a mismatch, since the loop below indexes the anchors by the
        // expected count.
        ASSERT_EQ(beatsOf(row.beatAnchors), c.beats) << c.name;
        for (qsizetype i = 0; i < c.beats.size(); ++i)
            EXPECT_NEAR(row.beatAnchors[i].x, x(c.displayBeats[i]), 1e-3) << c.name << " anchor " << i;
    }
}

TEST(NotesRow, ATooNarrowRowCollapsesItsBeatsOntoTheStart) {
    NotesRowInput in = inputFor(Bar::make({.notes = {n(0, 1, 60), n(1, 3, 62)}}));
    in.print = true;
    // Print keeps 6 at each end, so a width of 10 leaves -2 for the beats. The scale has to stop
    // at 0, or later beats would stand left of earlier ones.
    const NotesRowLayout row = layout(in, {10, 150});
    EXPECT_EQ(row.pxPerBeat, 0);
    ASSERT_EQ(beatsOf(row.beatAnchors), (QList<double>{0, 1, 2, 4})); // the long note is split at beat 2
    for (const BeatAnchor& a : row.beatAnchors)
        EXPECT_EQ(a.x, 6 + 7); // print: no inset, edge 6
}

// The random notes may overlap, share a start or run past the barline: one from 3.75 for 2 beats
// ends at 5.75. The anchors must still begin at 0, end at the bar's length and keep their order,
// with screen and print taking turns.
TEST(NotesRow, BeatAnchorsNeverDecreaseOverRandomBars) {
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> count(0, 9);
    std::uniform_int_distribution<int> sixteenths(0, 15);
    std::uniform_int_distribution<int> lengthIn16(1, 8);
    std::uniform_int_distribution<int> pitch(40, 90);
    // Width 0 is included, so rows whose beats all collapse onto one x are tried as well.
    std::uniform_int_distribution<int> width(0, 500);
    for (int round = 0; round < 300; ++round) {
        QList<Note> notes;
        const int k = count(rng);
        for (int i = 0; i < k; ++i) {
            notes << Note{.startBeat = sixteenths(rng) * 0.25,
                          .lengthBeats = lengthIn16(rng) * 0.25,
                          .isRest = i % 4 == 3,
                          .pitchMidi = pitch(rng)};
        }
        // The notes are drawn in random order but are handed over in order of their starts. Notes
        // with equal starts may come in any order.
        std::sort(notes.begin(), notes.end(),
                  [](const Note& a, const Note& b) { return a.startBeat < b.startBeat; });
        const BarPtr bar = Bar::make({.notes = notes});
        NotesRowInput in = inputFor(bar);
        in.spacing = barBeatSpacing(*bar, false, 4);
        in.print = round % 2 == 1;
        const NotesRowLayout row = layout(in, QSizeF(width(rng), 120));
        ASSERT_GE(row.beatAnchors.size(), 2);
        EXPECT_EQ(row.beatAnchors.first().beat, 0);
        EXPECT_EQ(row.beatAnchors.last().beat, 4);
        for (qsizetype i = 1; i < row.beatAnchors.size(); ++i) {
            // Beats must rise strictly, which rules out two anchors for one beat. The x values may
            // be equal, as they are in a row too narrow for its beats.
            EXPECT_GT(row.beatAnchors[i].beat, row.beatAnchors[i - 1].beat) << "round " << round;
            EXPECT_GE(row.beatAnchors[i].x, row.beatAnchors[i - 1].x) << "round " << round;
        }
        // One glyph place per resolved entry, chord members included.
        EXPECT_EQ(row.glyphLeft.size(), row.resolved.size());
    }
}

TEST(NotesRow, ANoteAtTheBarStartMakesRoomForItsAccidental) {
    struct Case {
        const char* name;
        int pitch;
        std::optional<Barline> startBarline;
        bool leadingRepeat;
        bool afterPrintHeader;
        double shift;
    };
    // Pitch 72 needs no accidental and 73 needs one. The shift depends on what stands at the left:
    // 12 after a plain barline or at the line's start, 18 after a repeat end or final barline. A
    // start repeat already brings enough room, so nothing moves; when the print header draws that
    // repeat, the room is gone and the shift of 12 returns.
    const Case cases[] = {
        {"no accidental", 72, Barline::normal, false, false, 0},
        {"after a normal barline", 73, Barline::normal, false, false, 12},
        {"at the line start", 73, std::nullopt, false, false, 12},
        {"after a repeat end", 73, Barline::repeatEnd, false, false, 18},
        {"after a final barline", 73, Barline::finalDouble, false, false, 18},
        {"with its own start repeat", 73, Barline::repeatStart, false, false, 0},
        {"with a leading repeat", 73, Barline::normal, true, false, 0},
        {"with a leading repeat after a print line start", 73, Barline::normal, true, true, 12},
    };
    for (const Case& c : cases) {
        const BarPtr bar =
            Bar::make({.notes = {n(0, 2, c.pitch), n(2, 2, c.pitch)}, .leadingRepeat = c.leadingRepeat});
        NotesRowInput in = inputFor(bar);
        in.startBarline = c.startBarline;
        in.afterPrintHeader = c.afterPrintHeader;
        // The spacing is left empty, which is why the second note can be expected at exactly 2 *
        // pxPerBeat.
        const NotesRowLayout row = layout(in);
        // Both entries are indexed and dereferenced below, so the test must not go on with fewer.
        ASSERT_EQ(row.glyphLeft.size(), 2) << c.name;
        EXPECT_NEAR(*row.glyphLeft[0] - row.left, c.shift, 1e-9) << c.name;
        // Only the bar's first beat moves.
        EXPECT_NEAR(*row.glyphLeft[1] - row.left, 2 * row.pxPerBeat, 1e-9) << c.name;
        // The first beat's anchor stays where the beat is.
        EXPECT_NEAR(row.beatAnchors[0].x, 4 + row.left + 7, 1e-9) << c.name;
    }
}

TEST(NotesRow, CursorOverlapDotAndTripletBadge) {
    const BarPtr bar = Bar::make({.notes = {n(0, 1, 72), n(1, 1, 74)}});
    struct Case {
        const char* name;
        double beat;
        int step;
        bool modeB;
        bool overlaps;
    };
    // C5 is one step above the middle line (B4) in the treble clef.
    const Case cases[] = {
        {"on the note", 1, 2, true, true},
        {"one step off", 1, 3, true, false},
        {"another beat", 2, 2, true, false},
        {"mode A", 1, 2, false, false},
    };
    for (const Case& c : cases) {
        NotesRowInput in = inputFor(bar);
        in.modeB = c.modeB;
        in.cursorBeat = c.beat;
        in.cursorStep = c.step;
        const NotesRowLayout row = layout(in);
        EXPECT_EQ(row.cursorOverlapsNote, c.overlaps) << c.name;
        // The dot is recognised by shape and colour together, as note heads can be ellipses too in
        // the oval style.
        const bool dot = std::any_of(row.items.cbegin(), row.items.cend(), [&](const DrawItem& i) {
            return i.kind == DrawItem::Kind::ellipse && i.color == in.danger;
        });
        EXPECT_EQ(dot, c.overlaps) << c.name;
    }
    // A ratio of 1 means no tuplet is active and shows no badge.
    for (int ratio : {1, 3}) {
        NotesRowInput in = inputFor(bar);
        in.cursorBeat = 2;
        in.activeTupletRatio = ratio;
        const NotesRowLayout row = layout(in);
        const bool badge = std::any_of(row.items.cbegin(), row.items.cend(), [&](const DrawItem& i) {
            return i.kind == DrawItem::Kind::text && i.text == QLatin1String("3") && i.color == in.accent;
        });
        EXPECT_EQ(badge, ratio == 3) << ratio;
    }
}

TEST(NotesRow, TheNextBarsAnticipationStandsLinearlyBeforeTheBarEnd) {
    struct Case {
        double preExtension;
        double value;
    };
    for (const Case c : {Case{0.25, 1.0}, Case{0.075, 0.25}}) {
        NotesRowInput in = inputFor(Bar::make({.notes = {n(0, 2, 67)}}));
        // Proportional spacing is switched on so that the check means something: the anticipation
        // must ignore it and use plain pixels per beat.
        in.spacing = barBeatSpacing(*in.bar, false, 4);
        in.lastInLine = true;
        in.trailingPreExtension =
            ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = "G", .preExtension = c.preExtension};
        in.trailingPreExtensionBeats = c.preExtension * 4;
        const NotesRowLayout row = layout(in);
        const double a = c.preExtension * 4;
        // The expected items come from the same glyph function the tests elsewhere cover, so what
        // is checked here is the value and the place, not the drawing of the note.
        const DisplayList glyph =
            noteGlyphItems(NoteGlyph{.value = c.value}, {.noteStyle = in.noteStyle}, metrics(),
                           QPointF(row.left + (4 - a) * row.pxPerBeat - 7, 4.5), 110);
        EXPECT_TRUE(containsRun(row.items, glyph)) << c.preExtension << "\n"
                                                   << describe(row.items).toStdString();
    }
}

TEST(NotesRow, ChordsReachingInAreDrawnOnlyOverTheBarsOwnRoom) {
    const ChordBar lead{.startBeat = 0, .lengthBeats = 4, .chord = "C", .preExtension = 0.125};
    // The lead-in lasts 0.125 * 4 = 0.5 beats and lies at negative x, before the row's own start.
    // At 73 pixels per beat its left is -(36.5 + 7 + 4) = -47.5.
    const auto leadGlyph = [&](const NotesRowLayout& row) {
        const double aPx = 0.5 * row.pxPerBeat;
        return noteGlyphItems(NoteGlyph{.value = 0.5}, {}, metrics(), QPointF(-(aPx + 7 + row.left), 4.5),
                              110);
    };
    NotesRowInput empty = inputFor(Bar::make({.chordBars = {lead}}));
    empty.incomingPreExtension = lead;
    const NotesRowLayout withLead = layout(empty);
    EXPECT_TRUE(containsRun(withLead.items, leadGlyph(withLead)));

    // A written note at beat 1 is enough to drop the lead-in, although it does not touch the time
    // before the bar. The positive check above uses the same position formula, which keeps this
    // negative one from passing just because the place was wrong.
    NotesRowInput manual = inputFor(Bar::make({.chordBars = {lead}, .notes = {n(1, 1, 60)}}));
    manual.incomingPreExtension = lead;
    const NotesRowLayout withNotes = layout(manual);
    EXPECT_FALSE(containsRun(withNotes.items, leadGlyph(withNotes)));

    // A chord carried over: drawn as a half note at beat 0 unless a note starts inside its span.
    const ChordContinuation carried{.chord = ChordBar{.startBeat = 2, .lengthBeats = 4, .chord = "F"},
                                    .coveredBeats = 2};
    const auto carriedGlyph = [&](const NotesRowLayout& row) {
        return noteGlyphItems(NoteGlyph{.value = 2}, {}, metrics(), QPointF(row.left, 4.5), 110);
    };
    // The carried chord covers beats 0 to 2. A note that starts exactly at 2 is outside the span
    // and leaves it drawn, whereas one at 1 blocks it.
    NotesRowInput free = inputFor(Bar::make({.notes = {n(2, 2, 60)}}));
    free.incomingContinuation = carried;
    const NotesRowLayout drawn = layout(free);
    EXPECT_TRUE(containsRun(drawn.items, carriedGlyph(drawn)));
    NotesRowInput blocked = inputFor(Bar::make({.notes = {n(1, 3, 60)}}));
    blocked.incomingContinuation = carried;
    const NotesRowLayout notDrawn = layout(blocked);
    EXPECT_FALSE(containsRun(notDrawn.items, carriedGlyph(notDrawn)));
}

TEST(NotesRow, DiatonicPeekColoursNotesOfTheKeyAndHidesTheSelectionColour) {
    // G major: F♯ belongs to the key, F natural does not; C is a tone of the C chord.
    const BarPtr bar = Bar::make({.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 4, .chord = "C"}},
                                  .notes = {n(0, 1, 66), n(1, 1, 65), n(2, 2, 72)}});
    // Collects the colours in drawing order, which is compared with the order of the notes. Both
    // head shapes are needed because the last note is a half; accidentals have other code points
    // and are passed over. value(0) gives 0 for an empty text instead of reading past its end.
    const auto headColours = [](const NotesRowLayout& row) {
        QList<Argb> colours;
        for (const DrawItem& i : row.items) {
            if (i.kind == DrawItem::Kind::glyph && i.text.toUcs4().value(0) == smufl::noteheadBlack)
                colours << i.color;
            if (i.kind == DrawItem::Kind::glyph && i.text.toUcs4().value(0) == smufl::noteheadHalf)
                colours << i.color;
        }
        return colours;
    };
    NotesRowInput in = inputFor(bar);
    in.keySharps = 1;
    in.selectedNoteIndex = 2;
    // Outside the peek, green appears on the selected note when it is a chord tone. The F sharp is
    // in the key but stays in ink, since the key counts during the peek alone.
    EXPECT_EQ(headColours(layout(in)), (QList<Argb>{kInk, kInk, kChordToneGreen}));
    in.diatonicPeek = true;
    EXPECT_EQ(headColours(layout(in)), (QList<Argb>{kChordToneGreen, kInk, kChordToneGreen}));
    in.selectedNoteIndex = 1; // F natural: not a chord tone, not in the key
    EXPECT_EQ(headColours(layout(in)), (QList<Argb>{kChordToneGreen, kInk, kChordToneGreen}));
    in.diatonicPeek = false;
    in.selectedNoteIndex = 7; // outside the bar's notes: no selection
    EXPECT_EQ(headColours(layout(in)), (QList<Argb>{kInk, kInk, kInk}));
}

TEST(NotesRow, TimeSignatureAndMultiBarRestInTheMusicFontsDigits) {
    NotesRowInput in = inputFor(Bar::make());
    // The lower number comes first in TimeSig: this is 12 over 8. The bar length stays at the
    // helper's 4, and the last anchor follows that length, not the time signature.
    in.timeSig = TimeSig{8, 12};
    in.multiRestSpan = 12;
    const NotesRowLayout row = layout(in);
    EXPECT_TRUE(row.resolved.isEmpty()); // a multi-bar rest draws no notes
    QStringList petaluma;
    // Texts are gathered in drawing order, so the signature has to be drawn before the count of
    // the rest.
    for (const DrawItem& i : row.items) {
        if (i.family == QLatin1String("Petaluma")) petaluma << i.text;
    }
    // 12 over 8 with its slash, then the count 12.
    EXPECT_EQ(petaluma, (QStringList{u"\uE081"_qs, u"\uE082"_qs, u"\uE088"_qs, u"\uE08E"_qs, u"\uE081"_qs,
                                     u"\uE082"_qs}));
    EXPECT_EQ(beatsOf(row.beatAnchors), (QList<double>{0, 4}));
}

// The result is the larger of the given subdivision and what the shortest length needs. A length
// of 0.25 needs 1 / 0.25 = 4 clicks per beat, which beats the 2 passed in; 0 as the second
// argument adds no demand.
TEST(NotesRow, ClickGridFollowsTheShortestNote) {
    EXPECT_EQ(effectiveSubdivisionsPerBeat({}, 0, 2), 2);
    EXPECT_EQ(effectiveSubdivisionsPerBeat({}, 0.5, 1), 2);
    EXPECT_EQ(effectiveSubdivisionsPerBeat({1, 0.25, 2}, 1, 2), 4);
    EXPECT_EQ(effectiveSubdivisionsPerBeat({0, 0.00005}, 0, 3), 3); // lengths of nothing are ignored
}

namespace {

// The ink boxes of a row's time-signature glyphs (SMuFL's time-signature range), of its barlines and of
// its other music glyphs, in the row's coordinates.
struct RowInk {
    QRectF timeSig;
    QRectF startBarlines;
    QList<QRectF> otherGlyphs;
};
// Sorts the drawn items by what they are, so the checks can compare ink edges rather than glyph
// origins. Uniting with a default rectangle gives the other one unchanged, so a field stays empty
// when nothing of its sort was drawn.
RowInk inkOf(const DisplayList& items) {
    RowInk ink;
    for (const DrawItem& i : items) {
        if (i.kind == DrawItem::Kind::rect && i.color == kBarlineInk) {
            // Barlines from 20 on are dropped, as the one at the bar's end would stretch the box
            // across the whole row.
            if (i.rect.left() < 20) ink.startBarlines |= i.rect; // the row's left end
            continue;
        }
        if (i.kind != DrawItem::Kind::glyph || i.text.isEmpty()) continue;
        const char32_t glyph = i.text.toUcs4().first();
        const std::optional<QRectF> box = metrics().bounds(i.family, glyph, i.size);
        // Without known bounds there is no ink to measure, so the glyph is left out of all boxes.
        if (!box) continue;
        QRectF placed;
        if (i.rotation != 0 || i.stretch != 1) {
            // Turned or stretched glyphs have their ink centre on `at`: stretched upright, then
            // turned clockwise.
            const double a = i.rotation * std::numbers::pi / 180;
            const double w = box->width() / 2, h = box->height() / 2 * i.stretch;
            // The box around a turned glyph is found from its four turned corners. With half sizes
            // 2 and 4 and a turn of 90 degrees the result is 8 wide and 4 high.
            for (const QPointF c : {QPointF(-w, -h), QPointF(w, -h), QPointF(-w, h), QPointF(w, h)}) {
                const QPointF p(c.x() * std::cos(a) - c.y() * std::sin(a),
                                c.x() * std::sin(a) + c.y() * std::cos(a));
                // The tiny size is needed because QRectF ignores a null rectangle when uniting; a
                // corner of size 0 would vanish and the box would stay empty.
                placed |= QRectF(i.at + p, QSizeF(0.001, 0.001));
            }
        } else {
            placed = box->translated(i.at);
        }
        if (glyph >= 0xE080 && glyph <= 0xE09F) {
            ink.timeSig |= placed;
        } else {
            ink.otherGlyphs << placed;
        }
    }
    return ink;
}

} // namespace

// In print a time signature at a line's start stands after the line's start barline (a double one
// before a section) and after the line's bar number, which stands over the bar's start; the notes
// follow it. Elsewhere it keeps its place.
TEST(NotesRow, APrintedTimeSignatureStandsClearOfTheBarlineTheBarNumberAndTheNotes) {
    struct Case {
        const char* name;
        bool firstInLine;
        bool sectionAtLineHead;
        std::optional<double> lineNumberRight;
    };
    // The optional number is the x where the bar number's ink ends. With 24 the signature may
    // start at 25.5 at the earliest, while without a number the barline alone sets the limit.
    const Case cases[] = {
        {"line start with a number", true, false, 19.0},
        {"line start with a three-digit number", true, false, 24.0},
        {"section at the line's head", true, true, 18.0},
        {"line start without a number over it", true, false, std::nullopt},
        {"inside a line", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesRowInput in = inputFor(Bar::make({.notes = {n(0, 3, 67)}}), 3);
        in.print = true;
        in.modeB = false;
        // This is 3 over 4, matching the bar length of 3 passed to the helper.
        in.timeSig = TimeSig{4, 3};
        in.firstInLine = c.firstInLine;
        in.sectionAtLineHead = c.sectionAtLineHead;
        in.lineNumberRight = c.lineNumberRight;
        const RowInk ink = inkOf(layout(in, {300, 160}).items);
        // An empty box would have its left edge at 0 and make the gaps below meaningless.
        ASSERT_FALSE(ink.timeSig.isEmpty());
        // A visible gap after the barline at the bar's start (the previous bar's ends at 0) and after
        // the bar number.
        const double barlineRight = ink.startBarlines.isEmpty() ? 0 : ink.startBarlines.right();
        EXPECT_GE(ink.timeSig.left(), barlineRight + 1.5) << "after the start barline";
        if (c.lineNumberRight) {
            EXPECT_GE(ink.timeSig.left(), *c.lineNumberRight + 1.5) << "after the bar number";
        }
        ASSERT_FALSE(ink.otherGlyphs.isEmpty());
        // Every other music glyph is checked, so an accidental or dot placed too far left would
        // fail as well as a head.
        for (const QRectF& g : ink.otherGlyphs)
            EXPECT_GE(g.left(), ink.timeSig.right() + 2) << "the notes after the time signature";
    }
    // On screen the number has a strip of its own above the bars: the time signature keeps its place.
    NotesRowInput screen = inputFor(Bar::make(), 3);
    screen.timeSig = TimeSig{4, 3};
    screen.firstInLine = true;
    EXPECT_EQ(printTimeSigShift(screen), 0);
}

// In print a line's first bar without a time signature starts its notes after the line's bar number,
// which stands over the bar's start at the height of the notes; a bar without a number over it keeps
// its notes where they were, and so does the screen, where the number has a strip of its own.
TEST(NotesRow, PrintedNotesAtALinesStartStandClearOfTheBarNumber) {
    struct Case {
        const char* name;
        bool print;
        bool sectionAtLineHead;
        std::optional<double> lineNumberRight;
    };
    const Case cases[] = {
        {"a one-digit number", true, false, 12.0},
        {"a three-digit number", true, false, 24.0},
        {"section at the line's head", true, true, 18.0},
        {"no number over the bar", true, false, std::nullopt},
        {"on screen", false, false, 12.0},
    };
    NotesRowInput plain = inputFor(Bar::make({.notes = {n(0, 4, 67)}}), 4);
    plain.print = true;
    plain.modeB = false;
    plain.firstInLine = true;
    // The usual place is measured from the layout, not written down as a number, so it follows
    // changes to the edge or the font. The pitch needs no accidental, which makes the first glyph
    // the note head.
    const double usualLeft = inkOf(layout(plain, {300, 160}).items).otherGlyphs.first().left();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesRowInput in = plain;
        in.print = c.print;
        in.sectionAtLineHead = c.sectionAtLineHead;
        in.lineNumberRight = c.lineNumberRight;
        const RowInk ink = inkOf(layout(in, {300, 160}).items);
        ASSERT_FALSE(ink.otherGlyphs.isEmpty());
        const double noteLeft = ink.otherGlyphs.first().left();
        // The two limits form a window: for a number ending at 12 the note must begin between 13.5
        // and 18. The upper one keeps the shift from growing into a wasteful gap.
        if (c.print && c.lineNumberRight) {
            EXPECT_GE(noteLeft, *c.lineNumberRight + 1.5) << "the note after the bar number";
            EXPECT_LE(noteLeft, *c.lineNumberRight + 6) << "and close to it";
        } else if (c.print) {
            EXPECT_DOUBLE_EQ(noteLeft, usualLeft);
        } else {
            // The measured usual place belongs to print, so on screen the shift itself is checked
            // instead. It must be 0 even though a number's right edge is given.
            EXPECT_EQ(printLineNumberShift(in), 0);
        }
    }
}
