/*
 * Lays out the notes row of one bar in two passes. The music pass resolves the bar's notes, spells
 * them, sets stems and beams, and fills separate layers: what lies under the notes, the note
 * glyphs, the beams, and what lies over them. The marks pass reads that result and adds the
 * selection and the step cursor, with highlighted glyphs that stand in for plain ones. The music
 * pass does not read the selection or the cursor, so one music layout can serve changing marks. A
 * last step joins the layers in drawing order.
 */
#include "sheet/engrave/notes_row.h"

#include "model/auto_chord_notes.h"
#include "model/bar_rules.h"
#include "model/beat_tolerance.h"
#include "model/chord_tones.h"
#include "model/pitch.h"
#include "sheet/engrave/beams.h"
#include "sheet/engrave/bows.h"
#include "sheet/engrave/note_glyph.h"
#include "sheet/engrave/note_values.h"
#include "sheet/engrave/row_geometry.h"
#include "sheet/engrave/staff_painters.h"
#include "sheet/engrave/staff_spelling.h"
#include "sheet/engrave/time_signature.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

bool drawsStartRepeat(const NotesRowInput& in) {
    // The bar is read without a check, so the room and shift functions that reach this need a bar
    // in the input.
    return (in.bar->leadingRepeat || opensRepeat(in.startBarline)) && !in.afterPrintHeader;
}

bool drawsEndRepeat(const NotesRowInput& in) {
    return closesRepeat(in.endBarline);
}

// The first chord block sounding at a beat, in the bar's order.
const ChordBar* blockAt(const QList<ChordBar>& blocks, double beat, bool skipEmptyAndNoChord) {
    for (const ChordBar& c : blocks) {
        // The tolerance moves both ends down, so a beat on the border of two blocks finds the
        // later one.
        if (!(c.startBeat - kBeatEps <= beat && beat < c.startBeat + c.lengthBeats - kBeatEps)) continue;
        if (skipEmptyAndNoChord && (c.chord.trimmed().isEmpty() || c.isNoChord())) continue;
        // The pointer leads into the caller's list and is good only while that list lives and
        // stays unchanged.
        return &c;
    }
    return nullptr;
}

// Tones and flat preference of a block: none and flats without a block or for N.C.
struct BlockSpelling {
    std::optional<QList<int>> tones;
    bool preferFlat = true;
};
BlockSpelling spellingOf(const ChordBar* c) {
    if (!c || c->isNoChord()) return {};
    return {ChordTones::tones(c->chord), ChordTones::preferFlat(c->chord)};
}

int pc(int pitch) {
    // The remainder of a negative number is negative in C++; adding 12 brings it back into 0 to
    // 11, so -1 gives 11.
    return ((pitch % 12) + 12) % 12;
}

} // namespace

double printTimeSigShift(const NotesRowInput& in) {
    if (!in.print || !in.timeSig) return 0;
    const double s = in.scale();
    // The time signature stands this far after what is drawn before it.
    const double gap = 3 * s;
    const QSet<PrintBarlinePart> parts =
        printBarlineParts(in.endBarline, in.afterPrintHeader, in.firstInLine, in.lastInLine, in.modeB,
                          in.previousHidden, in.sectionAtLineHead);
    // Without a barline of its own the bar follows the previous bar's, which ends at this bar's left.
    double clear = gap;
    if (parts.contains(PrintBarlinePart::leftSectionDouble)) {
        clear = 5 * s + gap;
    } else if (parts.contains(PrintBarlinePart::leftLineStart) ||
               parts.contains(PrintBarlinePart::leftAfterHidden)) {
        clear = 1.5 * s + gap;
    }
    // A bar number that reaches further right than the barline pieces decides the distance
    // instead.
    if (in.lineNumberRight) clear = std::max(clear, *in.lineNumberRight + gap);
    const double ownRoom = (in.sectionAtLineHead ? 8 : 0) + (drawsStartRepeat(in) ? 16 : 0);
    // This is where the time signature would stand without a shift: layoutNotesRowMusic draws it 3
    // scaled units left of its inset, and notesRowRoom adds the same own room and a print edge of
    // 6. The three must change together.
    const double usual = ownRoom * s + 6 - 3 * s;
    // At a line start with scale 1.5 and no other room, clear is 2.25 + 4.5 = 6.75 and usual is 6
    // - 4.5 = 1.5, so the shift is 5.25.
    return std::max(0.0, clear - usual);
}

double printLineNumberShift(const NotesRowInput& in) {
    // A bar with a time signature is left to printTimeSigShift, which already counts the bar
    // number, so the two shifts do not add up.
    if (!in.print || in.timeSig || !in.lineNumberRight) return 0;
    const double s = in.scale();
    // The first note stands where a time signature would, and as far after the bar number.
    const double ownRoom = (in.sectionAtLineHead ? 8 : 0) + (drawsStartRepeat(in) ? 16 : 0);
    const double usual = ownRoom * s + 6 - 3 * s;
    // With scale 1.5, no own room and a number ending at 10, the shift is 10 + 4.5 - 1.5 = 13.
    return std::max(0.0, *in.lineNumberRight + 3 * s - usual);
}

NotesRowRoom notesRowRoom(const NotesRowInput& in) {
    const double s = in.scale();
    const double edge = in.print ? 6 : 4;
    const double ownRoom = (in.sectionAtLineHead ? 8 : 0) + (drawsStartRepeat(in) ? 16 : 0);
    // The left room is a sum: section and repeat signs, time signature, edge, and the shift for
    // whichever print case applies. Beat 0 starts after it, so a change here moves every beat of
    // the row.
    return {.left = ownRoom * s + timeSigInsetFor(in.timeSig, s) + edge + printTimeSigShift(in) +
                    printLineNumberShift(in),
            .right = edge + (drawsEndRepeat(in) ? 18 : 0) * s};
}

// Finds the finest grid needed by taking the largest count, not a common multiple. Two per beat
// with a length of 0.25 gives 4. Lengths within the tolerance of zero are skipped, as their
// reciprocal would be huge or infinite.
double effectiveSubdivisionsPerBeat(const QList<double>& lengths, double activeNoteValue,
                                    double subdivisionsPerBeat) {
    double result = subdivisionsPerBeat;
    if (activeNoteValue > kBeatEps) result = std::max(result, 1 / activeNoteValue);
    for (double l : lengths) {
        if (l > kBeatEps) result = std::max(result, 1 / l);
    }
    return result;
}

DisplayList moveIconItems(QPointF topLeft, Argb color) {
    // A cross of two bars with an arrowhead at each of its four ends.
    const double c = 8;
    DisplayList items{
        DrawItem{.kind = DrawItem::Kind::rect, .color = color, .rect = QRectF(c - 0.75, 3, 1.5, 10)},
        DrawItem{.kind = DrawItem::Kind::rect, .color = color, .rect = QRectF(3, c - 0.75, 10, 1.5)},
    };
    const QList<QList<QPointF>> heads{
        {{c, 0}, {c - 3.5, 4}, {c + 3.5, 4}},
        {{c, 16}, {c - 3.5, 12}, {c + 3.5, 12}},
        {{0, c}, {4, c - 3.5}, {4, c + 3.5}},
        {{16, c}, {12, c - 3.5}, {12, c + 3.5}},
    };
    for (const QList<QPointF>& h : heads)
        items << DrawItem{.kind = DrawItem::Kind::polygon, .color = color, .points = h};
    return translated(items, topLeft.x(), topLeft.y());
}

DrawItem overlapDotItem(QPointF topLeft, Argb color) {
    return DrawItem{.kind = DrawItem::Kind::ellipse, .color = color, .rect = QRectF(topLeft, QSizeF(6, 6))};
}

namespace {

// Resolved spelling of a pitch under a block, as the row spells it.
StaffPosition notesRowSpellAt(const NotesRowInput& in, int pitch, const BlockSpelling& b) {
    // Both passes must spell alike, or the cursor's overlap test and the move mark would use
    // another staff step than the drawn head. The key-based way also needs the chord's tones; the
    // other goes by the flat preference alone.
    return in.accidentalMode == AccidentalDisplayMode::keyBased
               ? keyAwareStaffPosition(pitch, b.tones, b.preferFlat, in.keyFlats, in.clefStepOffset)
               : staffPositionForChordTone(pitch, b.preferFlat, in.clefStepOffset);
}

} // namespace

NotesRowLayout layoutNotesRowMusic(const NotesRowInput& in, QSizeF size, const NotesRowServices& services) {
    NotesRowLayout out;
    out.size = size;
    // Without a bar or metrics the result holds the size and nothing to draw.
    if (!in.bar || !services.metrics) return out;
    const Bar& bar = *in.bar;
    const GlyphMetrics& metrics = *services.metrics;
    // Without a measuring service the width is estimated at 0.6 of the font size per character.
    const TextMeasure measure =
        services.measure ? services.measure : [](const QString& text, double size, int) {
            return QSizeF(0.6 * size * text.size(), size);
        };
    const double W = size.width();
    const double H = size.height();
    const double s = in.scale();
    const double L = in.barLength;
    const double inset = in.print ? 0 : 4;
    const NotesRowRoom room = notesRowRoom(in);
    const double left = room.left;

    // Geometry.
    const double beatWidth = W - left - room.right;
    // A row too narrow for its side rooms, or a bar without length, gets 0 pixels per beat, so its
    // beats fall together instead of running backwards or dividing by zero.
    const double pxPerBeat = beatWidth > 0 && L > 0 ? beatWidth / L : 0;
    const double extraShift = notesRowLineShift(in.modeB, in.print);
    const double middleY = H / 2 + extraShift;
    out.left = left;
    out.right = room.right;
    out.pxPerBeat = pxPerBeat;
    out.middleY = middleY;
    out.extraShift = extraShift;

    // The beam, ledger line, tie, slur and bracket functions take their positions from this copy,
    // so it has to agree with the local values used for the heads.
    RowGeometry row;
    row.left = left;
    row.pxPerBeat = pxPerBeat;
    row.middleY = middleY;
    row.scale = s;
    row.clefStepOffset = in.clefStepOffset;
    row.spacing = in.spacing;
    row.modeB = in.modeB;
    row.noteStyle = in.noteStyle;

    // Resolution.
    QList<ResolvedEntry> entries;
    // With notation hidden or a multi-bar rest the entries stay empty, and the steps below that
    // loop over them add nothing.
    if (in.showNotation && !in.multiRestSpan) {
        std::optional<double> continuationBeats;
        if (in.incomingContinuation) continuationBeats = in.incomingContinuation->coveredBeats;
        entries = resolveBarNotes({.bar = &bar,
                                   .barLength = L,
                                   .beatUnit = in.beatUnit,
                                   .trailingPreExtensionBeats = in.trailingPreExtensionBeats,
                                   .incomingContinuation = continuationBeats,
                                   .syncopationSingleGlyph = in.syncopationSingleGlyph,
                                   .autoChordNotesMode = in.autoChordNotesMode,
                                   .clefStepOffset = in.clefStepOffset,
                                   .voicings = in.voicings,
                                   .gridStep = in.gridStep,
                                   .chordResizing = in.chordResizing});
    }
    out.resolved = entries;

    // Beat anchors: 0, the bar length and every entry start strictly inside; x never decreases.
    QList<double> beats{0, L};
    for (const ResolvedEntry& e : entries) {
        const double b = e.note.startBeat;
        if (b > kBeatEps && b < L - kBeatEps) beats << b;
    }
    // Sorting comes first because unique removes only neighbours; the notes of a chord share a
    // start beat and leave one anchor.
    std::sort(beats.begin(), beats.end());
    beats.erase(std::unique(beats.begin(), beats.end()), beats.end());
    for (double b : beats) {
        double x = in.spacing.effBeat(b) * pxPerBeat + inset + left + 7;
        // Spacing may place a later beat further left than the one before; holding x at the last
        // value keeps the anchors in order. The 7 is the head centre inside its glyph box.
        if (!out.beatAnchors.isEmpty()) x = std::max(x, out.beatAnchors.last().x);
        out.beatAnchors << BeatAnchor{b, x};
    }

    // Diatonic peek.
    const bool keyBased = in.accidentalMode == AccidentalDisplayMode::keyBased;
    const bool peek = in.diatonicPeek && in.modeB && !bar.notes.isEmpty();
    out.peek = peek;
    const std::optional<QList<int>> keyScale =
        keyBased ? std::optional<QList<int>>(keyPitchClasses(in.keySharps, in.keyFlats)) : std::nullopt;

    // Beam groups.
    const QList<QList<int>> groups = beamGroups(entries, in.beatUnit, L);
    QSet<int> beamed;
    for (const QList<int>& g : groups) {
        for (int k : g)
            beamed.insert(k);
    }

    // Staff ink.
    const Argb staffInk = in.chordEditing ? withAlpha(0xFF999999, 0.35)
                          : in.print      ? kPrintStaffInk
                                          : 0xFF999999;
    const double thickness = in.print ? 1.3 : 1.0;

    // Chords carried over the bar line.
    const double contBeats = in.incomingContinuation ? in.incomingContinuation->coveredBeats : 0;
    // The held chord ends where the next bar's anticipated chord begins. With 4 beats covered, a
    // bar of 4 and 0.5 taken at the end, 3.5 remain, which is later drawn as a note of 3.
    const double contValue = std::min(contBeats, L - in.trailingPreExtensionBeats);
    const bool drawContinuation =
        in.incomingContinuation && !in.incomingContinuation->chord.chord.isEmpty() &&
        std::none_of(bar.notes.cbegin(), bar.notes.cend(),
                     [&](const Note& n) { return !n.isRest && n.startBeat < contBeats - kBeatEps; }) &&
        in.showNotation && contValue > kBeatEps;
    // The factor 4 turns the anticipation into beats, so 0.125 is half a beat.
    const double leadBeats = in.incomingPreExtension ? in.incomingPreExtension->preExtension * 4 : 0;
    const bool drawLeadIn = in.incomingPreExtension && !in.incomingPreExtension->chord.isEmpty() &&
                            bar.notes.isEmpty() && in.showNotation && leadBeats > kBeatEps;
    const double leadPx = leadBeats * pxPerBeat;

    // Spelling and stems.
    const StaffSpeller speller({.entries = entries,
                                .chordBars = bar.chordBars,
                                .clefStepOffset = in.clefStepOffset,
                                .sharps = in.keySharps,
                                .flats = in.keyFlats,
                                .mode = in.accidentalMode,
                                .modeB = in.modeB});
    const auto rendered = [&](int k) { return speller.renderedStepOf(k); };
    for (int k = 0; k < entries.size(); ++k) {
        const Note& n = entries[k].note;
        // Only pitched notes leave a step, so this list is no index for the entries.
        if (!n.isRest && n.pitchMidi) out.steps << StepAtBeat{n.startBeat, rendered(k)};
    }
    QMap<int, bool> stemDownOf;
    if (in.modeB) {
        for (const QList<int>& g : groups) {
            // Notes under one beam share a direction, decided from the whole group. The loop after
            // this gives the remaining entries a direction from their own step. Outside staff mode
            // the map stays empty and stems point up.
            const bool down = stemDownForGroup(g, rendered);
            for (int k : g)
                stemDownOf[k] = down;
        }
        for (int k = 0; k < entries.size(); ++k) {
            if (!beamed.contains(k)) stemDownOf[k] = stemDownForStep(rendered(k));
        }
    }
    const StaffSpelling sp = speller.spell();

    const bool ownStartRepeat = (bar.leadingRepeat || opensRepeat(in.startBarline)) && !in.afterPrintHeader;
    // Makes room at the start of the bar for accidentals, which stand left of their head. It is
    // 12, or 18 after a closing repeat or final double line, and 0 where a start repeat has
    // already widened the left room.
    const auto accBarStartShift = [&](int k) -> double {
        if (entries[k].note.startBeat >= kBeatEps) return 0;
        // A chord is drawn as one glyph, so an accidental on a member shifts the base entry with
        // all its heads.
        const QList<AccidentalGlyph> chordAcc = sp.chordAccidentalsOf.value(k);
        const bool shows =
            sp.accidentalOf.value(k).has_value() ||
            std::any_of(chordAcc.cbegin(), chordAcc.cend(), [](const auto& a) { return a.has_value(); });
        if (!shows || ownStartRepeat) return 0;
        return in.startBarline == Barline::repeatEnd || in.startBarline == Barline::finalDouble ? 18 : 12;
    };

    // Stem lengths of beamed notes.
    const QList<BeamLayout> layouts = computeBeamLayouts(row, groups, sp.stepOf, entries, accBarStartShift);
    QMap<int, double> stemLengths;
    for (const BeamLayout& l : layouts) {
        for (auto it = l.stemLengths.cbegin(); it != l.stemLengths.cend(); ++it)
            stemLengths[it.key()] = it.value();
    }

    // Heads at beat 0 that an anticipated chord repeats before the line.
    QList<ResolvedEntry> leadHeads;
    // The keys are positions in leadHeads, not in the entries.
    QMap<int, int> leadHeadSteps;
    if (in.modeB && drawLeadIn) {
        for (int k = 0; k < entries.size(); ++k) {
            const Note& n = entries[k].note;
            if (n.isRest || !n.pitchMidi || n.startBeat >= kBeatEps) continue;
            // The step is stored before the append, while the size is still the index the new head
            // will get.
            if (sp.stepOf.contains(k)) leadHeadSteps[leadHeads.size()] = sp.stepOf.value(k);
            leadHeads << entries[k];
        }
    }

    const GlyphStyle style{.noteStyle = in.noteStyle, .scale = s, .accent = in.accent};
    // Vertical placement of a glyph: the mode-A shift, and on the staff its step (its pitch's, else one
    // step below the middle line).
    const auto shiftForStaff = [&](double shift, bool isRest, std::optional<int> step,
                                   std::optional<int> pitch) {
        if (!in.modeB || isRest) return shift;
        // Up is negative. At scale 1 a step of 2 moves the glyph 9 up, which is the distance
        // between two staff lines.
        if (step) return shift - *step * 4.5 * s;
        if (pitch) return shift - staffStepFromMidi(*pitch, in.clefStepOffset) * 4.5 * s;
        return shift + 4.5 * s;
    };
    const auto glyphAt = [&](const NoteGlyph& g, double x, double dy) {
        // The glyph box is as high as the row, so its head lies at half the height and dy alone
        // moves it to its step.
        return noteGlyphItems(g, style, metrics, QPointF(x, dy), H);
    };
    DisplayList items;

    // 1. Time signature.
    if (in.timeSig) {
        const double d = timeSigDigitSize(s);
        // The origin takes the inset off again and a further 3 scaled units; the print shifts rely
        // on this distance.
        items << timeSignatureItems(
            in.timeSig->num, in.timeSig->den, d,
            QPointF(left - timeSigInsetFor(in.timeSig, s) - 3 * s, middleY - 1.32 * d - s), kInk,
            QStringLiteral("Petaluma"), metrics);
    }

    // 2. Staff with ledger lines and slashes, or the rhythm line.
    if (in.modeB) {
        for (int k = -2; k <= 2; ++k) {
            items << DrawItem{
                .kind = DrawItem::Kind::rect,
                .color = staffInk,
                .rect = QRectF(inset, middleY + k * 9 * s - thickness / 2, W - 2 * inset, thickness)};
        }
        items << ledgerLineItems(
            row, entries,
            {.color = staffInk, .thickness = thickness, .xShift = accBarStartShift, .steps = sp.stepOf});
        if (!leadHeads.isEmpty()) {
            items << ledgerLineItems(row, leadHeads,
                                     {.color = staffInk,
                                      .thickness = thickness,
                                      .steps = leadHeadSteps,
                                      .fixedX = -leadPx - left});
        }
        if (bar.effectiveSlashes(in.slashesActive)) items << staffSlashItems(row, bar.chordBars, in.print);
    } else {
        items << DrawItem{.kind = DrawItem::Kind::rect,
                          .color = staffInk,
                          .rect = QRectF(inset, middleY - (thickness - 1) / 2, W - 2 * inset, thickness)};
    }

    // 3. Multi-bar rest with its count.
    if (in.multiRestSpan) {
        items << multiRestItems(W, middleY, s, kInk, left);
        const double d = timeSigDigitSize(s);
        const QSizeF e = digitRowExtent(*in.multiRestSpan, d);
        // The count is centred over the full row width, not over the beat area, and its foot
        // stands 18 scaled units above the middle line.
        items << digitRowItems(*in.multiRestSpan, d, QPointF((W - e.width()) / 2, middleY - 18 * s - d), kInk,
                               QStringLiteral("Petaluma"), metrics);
    }

    // 4. The chord carried over from an earlier bar.
    if (drawContinuation) {
        // A held length need not be a standard value, so the longest one that fits is shown,
        // without a tied remainder.
        NoteGlyph g{.value = floorToStandardNoteValue(contValue), .dimmed = in.chordEditing};
        double dy = shiftForStaff(extraShift, false, std::nullopt, std::nullopt);
        if (in.modeB) {
            QList<int> pitches;
            for (const auto& p :
                 autoChordStackPitches(in.incomingContinuation->chord.chord, in.clefStepOffset,
                                       in.autoChordNotesMode, in.continuationVoicing)) {
                // Entries of the stack without a pitch are dropped. If none is left, the glyph
                // stays a single head one step below the middle line.
                if (p) pitches << *p;
            }
            if (!pitches.isEmpty()) {
                const QString chord = in.incomingContinuation->chord.chord;
                // The lowest pitch becomes the base head, and the others are given as steps above
                // it, because noteGlyphItems measures chord heads from the base.
                const int lowest = *std::min_element(pitches.cbegin(), pitches.cend());
                const StaffPosition base = speller.posOfCont(lowest, chord);
                g.stemDown = stemDownForStep(base.step);
                g.accidental = base.glyph;
                for (int p : pitches) {
                    // This skips the base, and also a second copy of the same pitch.
                    if (p == lowest) continue;
                    const StaffPosition pos = speller.posOfCont(p, chord);
                    g.chordSteps << pos.step - base.step;
                    g.chordAccidentals << pos.glyph;
                }
                dy = shiftForStaff(extraShift, false, base.step, lowest);
            }
        }
        items << glyphAt(g, left, dy);
    }

    // 5. The anticipated chord, left of the row.
    if (drawLeadIn) {
        NoteGlyph g{.value = floorToStandardNoteValue(leadBeats), .dimmed = in.chordEditing};
        double dy = shiftForStaff(extraShift, false, std::nullopt, std::nullopt);
        if (in.modeB) {
            // Looks for the first pitched entry at beat 0 that is not a member of another chord.
            // That is the base whose glyph carries the whole chord, so the search stops there.
            for (int k = 0; k < entries.size(); ++k) {
                const Note& n = entries[k].note;
                if (sp.chordMembers.contains(k) || n.isRest || !n.pitchMidi || n.startBeat >= kBeatEps)
                    continue;
                g.stemDown = stemDownOf.value(k, false);
                g.chordSteps = sp.chordStepsOf.value(k);
                g.accidental = sp.accidentalOf.value(k);
                g.chordAccidentals = sp.chordAccidentalsOf.value(k);
                g.displaced = sp.baseDisplacedOf.value(k, false);
                g.chordDisplaced = sp.chordDisplacedOf.value(k);
                dy = shiftForStaff(extraShift, false,
                                   sp.stepOf.contains(k) ? std::optional<int>(sp.stepOf.value(k))
                                                         : std::nullopt,
                                   n.pitchMidi);
                break;
            }
        }
        // The x is negative and lies left of the row. The head centre, 7 into the box, comes to
        // -(leadPx + left), which matches the fixed x of the ledger lines.
        items << glyphAt(g, -(leadPx + 7 + left), dy);
    }

    // 6. The next bar's anticipated chord at this bar's end (linear in beats).
    if (in.trailingPreExtension && in.trailingPreExtensionBeats > 0) {
        const double a = in.trailingPreExtension->preExtension * 4;
        const NoteGlyph g{.value = floorToStandardNoteValue(a), .dimmed = in.chordEditing};
        // Taking 7 off puts the head centre on the beat itself. With left 4, 20 pixels per beat, a
        // bar of 4 and 0.5 beats ahead, the box starts at 67 and the head lies at 74.
        items << glyphAt(g, left + (L - a) * pxPerBeat - 7,
                         shiftForStaff(extraShift, false, std::nullopt, std::nullopt));
    }

    // 7. Notes and rests, one entry per resolved entry.
    out.under = std::move(items);
    // A moved-from list has no promised content, so it is cleared before the next layer is
    // collected.
    items.clear();
    for (int k = 0; k < entries.size(); ++k) {
        const Note& n = entries[k].note;
        if (sp.chordMembers.contains(k)) {
            // The heads of members are drawn with their base. The empty entry keeps glyphLeft in
            // step with the entries, while out.glyphs holds no place for members.
            out.glyphLeft << std::nullopt;
            continue;
        }
        NoteGlyph g{.value = n.lengthBeats,
                    .dimmed = in.chordEditing,
                    .isRest = n.isRest,
                    .beamed = beamed.contains(k)};
        double x;
        double dy;
        if (n.isRest) {
            // A rest is centred between its start and its end as spaced, and 12 is half the glyph
            // box. An evenly spaced rest of 2 at beat 0 with 20 pixels per beat has its box at
            // left + 8.
            x = (in.spacing.effBeat(n.startBeat) + in.spacing.effBeat(n.startBeat + n.lengthBeats)) *
                    pxPerBeat / 2 +
                left - 12;
            dy = shiftForStaff(extraShift, true, std::nullopt, std::nullopt);
        } else {
            x = in.spacing.effBeat(n.startBeat) * pxPerBeat + left + accBarStartShift(k);
            g.stemDown = stemDownOf.value(k, false);
            // Without a beam the length stays unset, and noteGlyphItems picks its default and may
            // shorten it.
            if (stemLengths.contains(k)) g.stemLength = stemLengths.value(k);
            g.chordSteps = sp.chordStepsOf.value(k);
            g.accidental = sp.accidentalOf.value(k);
            g.chordAccidentals = sp.chordAccidentalsOf.value(k);
            g.displaced = sp.baseDisplacedOf.value(k, false);
            g.chordDisplaced = sp.chordDisplacedOf.value(k);
            // The green of the peek is stored in the glyph, and the marks pass leaves it alone
            // when it highlights the note.
            if (peek && speller.isDiatonicNote(n, keyScale) == true) g.color = kChordToneGreen;
            dy = shiftForStaff(extraShift, false,
                               sp.stepOf.contains(k) ? std::optional<int>(sp.stepOf.value(k)) : std::nullopt,
                               n.pitchMidi);
        }
        out.glyphLeft << x;
        // The glyph and its place are kept beside the finished items so that layoutNotesRowMarks
        // can draw the same note again with a highlight.
        out.glyphs << NotesRowGlyph{
            .startBeat = n.startBeat, .glyph = g, .at = QPointF(x, dy), .items = glyphAt(g, x, dy)};
    }

    // 8. Beams; 9. triplet brackets.
    const Argb bowInk = withAlpha(kInk, in.chordEditing ? 0.35 : 1.0);
    // Segments are built from the same layouts that set the stem lengths, so that beams meet the
    // stem ends.
    items << beamItems(beamSegments(layouts, entries, s), bowInk, s);
    items << tupletBracketItems(tupletGroups(row, sp.stepOf, entries, in.tupletBuildUp),
                                withAlpha(kInk, in.chordEditing ? 0.45 : 1.0), s);

    out.beams = std::move(items);
    items.clear();

    // 12. Ties; 13. slurs; 14. bows between automatic chord notes.
    items << tieItems(intraBarTies(row, entries, rendered), bowInk, s);
    items << slurItems(intraBarSlurs(row, entries, rendered), bowInk, s);
    if (in.showNotation) {
        // The bows of automatic chord notes are worked out from the bar and not from the entries,
        // so hidden notation needs its own check here.
        const ChordBows bows = autoChordBows(row, bar, in.autoChordNotesMode, in.voicings);
        items << tieItems(bows.ties, bowInk, s) << slurItems(bows.slurs, bowInk, s);
    }

    // 16. Print barline pieces; 17. special barlines.
    if (in.print) {
        items << printBarlinePartItems(printBarlineParts(in.endBarline, in.afterPrintHeader, in.firstInLine,
                                                         in.lastInLine, in.modeB, in.previousHidden,
                                                         in.sectionAtLineHead),
                                       W, middleY, s, inset);
        // A bar with a normal end and no start repeat to draw is served by the printed pieces
        // alone. After a print header the start repeat does not count, in line with drawStart
        // below.
        const bool plain =
            in.endBarline == Barline::normal && (!opensRepeat(in.startBarline) || in.afterPrintHeader);
        if (!plain) {
            items << barlineItems({.firstInLine = in.firstInLine,
                                   .lastInLine = in.lastInLine,
                                   .endBarline = in.endBarline,
                                   .startBarline = in.startBarline.value_or(Barline::normal),
                                   .color = kBarlineInk,
                                   .scale = s,
                                   .drawStart = !in.afterPrintHeader,
                                   .repeatCount = in.repeatCount,
                                   .top = middleY - barlineHalfHeight(s),
                                   .bottom = middleY + barlineHalfHeight(s),
                                   .edgeLine = true},
                                  W, H, measure);
        }
    }
    out.over = std::move(items);
    items.clear();
    return out;
}

// The music layout must come from the same input: its size, left room, pixels per beat, middle
// line, glyphs and peek flag are used here without being worked out again.
NotesRowOverlay layoutNotesRowMarks(const NotesRowInput& in, const NotesRowMarks& marks,
                                    const NotesRowLayout& music, const NotesRowServices& services) {
    NotesRowOverlay out;
    if (!in.bar || !services.metrics) return out;
    const Bar& bar = *in.bar;
    const GlyphMetrics& metrics = *services.metrics;
    const TextMeasure measure =
        services.measure ? services.measure : [](const QString& text, double size, int) {
            return QSizeF(0.6 * size * text.size(), size);
        };
    const double H = music.size.height();
    const double s = in.scale();
    const double left = music.left;
    const double pxPerBeat = music.pxPerBeat;
    const double middleY = music.middleY;
    const bool keyBased = in.accidentalMode == AccidentalDisplayMode::keyBased;
    const auto spellAt = [&](int pitch, const BlockSpelling& b) { return notesRowSpellAt(in, pitch, b); };
    const GlyphStyle style{.noteStyle = in.noteStyle, .scale = s, .accent = in.accent};
    const auto shiftForStaff = [&](double shift, std::optional<int> step) {
        if (!in.modeB) return shift;
        // A missing step counts as the middle line.
        return shift - step.value_or(0) * 4.5 * s;
    };
    const auto glyphAt = [&](const NoteGlyph& g, double x, double dy) {
        return noteGlyphItems(g, style, metrics, QPointF(x, dy), H);
    };

    // The selected note of the bar and its colour.
    const Note* selected = nullptr;
    // An index below zero or past the end, such as one left over after notes were removed, selects
    // nothing.
    if (marks.selectedNoteIndex && *marks.selectedNoteIndex >= 0 &&
        *marks.selectedNoteIndex < bar.notes.size())
        selected = &bar.notes[*marks.selectedNoteIndex];
    std::optional<Argb> selectionColor;
    if (selected && in.modeB && !selected->isRest && selected->pitchMidi) {
        const ChordBar* c = blockAt(bar.chordBars, selected->startBeat, false);
        const std::optional<QList<int>> tones = c ? ChordTones::tones(c->chord) : std::nullopt;
        // A selected note outside the chord, or one without a block, keeps no colour and falls
        // back to plain ink.
        if (tones && tones->contains(pc(*selected->pitchMidi))) selectionColor = kChordToneGreen;
    }

    // 7. The selected note's heads, drawn in the notes' layer in place of the plain ones.
    if (selected) {
        for (int i = 0; i < music.glyphs.size(); ++i) {
            const NotesRowGlyph& plain = music.glyphs[i];
            // Glyphs are matched by beat, since the resolved entries need not line up with the
            // bar's own notes. The loop goes on after a match, so each glyph starting at that beat
            // is highlighted.
            if (std::abs(plain.startBeat - selected->startBeat) >= kBeatEps) continue;
            NoteGlyph g = plain.glyph;
            g.highlighted = true;
            if (!g.isRest && !music.peek) g.color = selectionColor;
            // The key is the glyph's position in the music layout, which composedNotesRow uses to
            // swap it in.
            out.glyphs.insert(i, glyphAt(g, plain.at.x(), plain.at.y()));
        }
    }

    // 10. The selected note's move mark.
    if (selected) {
        int step = 0;
        if (in.modeB && !selected->isRest && selected->pitchMidi) {
            step =
                spellAt(*selected->pitchMidi, spellingOf(blockAt(bar.chordBars, selected->startBeat, false)))
                    .step;
        }
        // Taking 8 off centres the 16 high icon on the head's step.
        const QPointF mark(left + in.spacing.x(selected->startBeat, pxPerBeat) + 17,
                           middleY - 8 - 4.5 * s * step);
        out.marks << inRole(moveIconItems(mark, in.accent), InkRole::accent, in.accent);
    }
    // The selection marks are complete at this point; what follows needs a cursor beat.
    if (!marks.cursorBeat) return out;

    // Does the cursor stand on a note of the bar?
    if (in.modeB && marks.cursorStep) {
        for (const Note& n : bar.notes) {
            if (n.isRest || !n.pitchMidi || std::abs(n.startBeat - *marks.cursorBeat) >= kBeatEps) continue;
            const int step =
                n.forcedAcc
                    ? staffStepFromMidi(*n.pitchMidi - *n.forcedAcc, in.clefStepOffset)
                    : spellAt(*n.pitchMidi, spellingOf(blockAt(bar.chordBars, n.startBeat, true))).step;
            if (step == *marks.cursorStep) {
                out.cursorOverlapsNote = true;
                break;
            }
        }
    }

    // 11. The step cursor: its ghost note, the triplet badge, the move mark and the taken-slot dot.
    NoteGlyph ghost{.value = in.activeNoteValue, .dimmed = true};
    if (!in.modeB) {
        ghost.color = withAlpha(in.accent, 0.45);
    } else {
        const BlockSpelling b = spellingOf(blockAt(bar.chordBars, *marks.cursorBeat, false));
        // Without key-based accidentals an empty key is passed on, so the step is read from the
        // chord alone.
        const int sharps = keyBased ? in.keySharps : 0;
        const int flats = keyBased ? in.keyFlats : 0;
        const int step = marks.cursorStep.value_or(0);
        const StaffPitch sp =
            pitchForStaffStepInChord(step, b.tones, in.clefStepOffset, flats, sharps, b.preferFlat);
        int pitch = sp.pitch;
        if (marks.cursorAccidental) {
            const int a = *marks.cursorAccidental;
            // A chosen accidental overrules chord and key: the pitch is the step's natural pitch
            // plus the offset, and 0 still shows a natural sign.
            pitch = midiFromStaffStep(step, in.clefStepOffset) + a;
            ghost.accidental = a == 0 ? kNaturalGlyph : a < 0 ? kFlatGlyph : kSharpGlyph;
        } else {
            ghost.accidental =
                keyBased ? keyAwareStaffPosition(pitch, b.tones, b.preferFlat, in.keyFlats, in.clefStepOffset)
                               .glyph
                         : sp.glyph;
        }
        // The colour is decided last because the chosen accidental may have moved the pitch into
        // the chord or out of it.
        ghost.color = b.tones && b.tones->contains(pc(pitch)) ? kChordToneGreen : withAlpha(kInk, 0.4);
    }
    DisplayList& items = out.marks;
    const double c = in.spacing.x(*marks.cursorBeat, pxPerBeat);
    const double dy = shiftForStaff(0, marks.cursorStep.value_or(0));
    const QPointF box(c + left + 5.5, dy);
    const DisplayList ghostItems =
        scaledAbout(glyphAt(ghost, box.x(), box.y()), box + QPointF(12, H / 2), 1.08);
    // On the staff the ghost keeps its green or grey, which tells whether the pitch is in the
    // chord; on the rhythm line it takes the accent role.
    items << (in.modeB ? ghostItems : inRole(ghostItems, InkRole::accent, in.accent));
    if (in.activeTupletRatio == 3) {
        const QString three = QStringLiteral("3");
        const QSizeF m = measure(three, 11, 700);
        items << DrawItem{.kind = DrawItem::Kind::text,
                          .color = in.accent,
                          .role = InkRole::accent,
                          .text = three,
                          .size = 11,
                          .weight = 700,
                          .at = QPointF(c + left - 1 + m.width() / 2, 2 + 5.5)};
    }
    const double markY = in.modeB ? middleY - 8 - 4.5 * s * marks.cursorStep.value_or(0) : middleY - 8;
    items << inRole(moveIconItems(QPointF(c + left + 22.5, markY), in.accent), InkRole::accent, in.accent);
    if (out.cursorOverlapsNote) {
        DrawItem dot = overlapDotItem(
            QPointF(c + left + 9.5, middleY - 43.5 - 4.5 * s * marks.cursorStep.value_or(0)), in.danger);
        dot.role = InkRole::danger;
        items << dot;
    }
    return out;
}

DisplayList composedNotesRow(const NotesRowLayout& music, const NotesRowOverlay& overlay) {
    DisplayList items;
    // Counts the plain glyphs, even though a highlighted one may hold more items; the reserve only
    // saves growing the list and does not limit it.
    qsizetype count = music.under.size() + music.beams.size() + overlay.marks.size() + music.over.size();
    for (const NotesRowGlyph& g : music.glyphs)
        count += g.items.size();
    items.reserve(count);
    items << music.under;
    for (int i = 0; i < music.glyphs.size(); ++i) {
        const auto highlighted = overlay.glyphs.constFind(i);
        // A highlighted glyph replaces the plain one at the same place in the order, so the note
        // is not drawn twice and its neighbours overlap it as before.
        items << (highlighted != overlay.glyphs.cend() ? *highlighted : music.glyphs[i].items);
    }
    // The marks lie above notes and beams but below ties, slurs and barlines.
    items << music.beams << overlay.marks << music.over;
    return items;
}

NotesRowMarks notesRowMarksOf(const NotesRowInput& in) {
    return {.selectedNoteIndex = in.selectedNoteIndex,
            .cursorBeat = in.cursorBeat,
            .cursorStep = in.cursorStep,
            .cursorAccidental = in.cursorAccidental};
}

NotesRowLayout layoutNotesRow(const NotesRowInput& in, QSizeF size, const NotesRowServices& services) {
    NotesRowLayout out = layoutNotesRowMusic(in, size, services);
    // The marks are laid out second because they read positions and glyphs from the finished music
    // layout.
    const NotesRowOverlay overlay = layoutNotesRowMarks(in, notesRowMarksOf(in), out, services);
    out.items = composedNotesRow(out, overlay);
    out.cursorOverlapsNote = overlay.cursorOverlapsNote;
    return out;
}

} // namespace cv
