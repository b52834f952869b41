/*
 * Builds the drawing that follows the pointer over a bar: grid, note preview, tie arc, triplet
 * badges, delete mark and hint. composeStaffFeedback is the entry point; it reads the modifiers
 * and the triplet state, asks the click rules what lies under the pointer, and fills one display
 * list per layer through the small item builders. Nothing is stored between calls, so each result
 * depends only on its input. Because beats, steps and verdicts come from the click rules,
 * positions here must keep using those functions, or the picture and the click would drift apart.
 */
#include "sheet/interaction/staff_feedback.h"

#include "model/beat_tolerance.h"
#include "sheet/engrave/note_glyph.h"
#include "sheet/engrave/notes_row.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr Argb kGridGrey = 0xFF999999;
constexpr Argb kTieOkGreen = 0xFF2E7D32;
constexpr Argb kBadgeFill = 0xFF3A3A3A;

DrawItem line(QPointF a, QPointF b, Argb color, double width, bool roundCap = false) {
    return DrawItem{.kind = DrawItem::Kind::polyline,
                    .color = color,
                    .strokeWidth = width,
                    .roundCap = roundCap,
                    .points = {a, b}};
}

// Points along a quadratic curve, the start left out.
void sampleQuad(QList<QPointF>& out, QPointF p0, QPointF c, QPointF p1) {
    constexpr int kSteps = 32;
    // Starting at 1 keeps a joint from appearing twice when a second curve continues where the
    // first ended.
    for (int i = 1; i <= kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double u = 1 - t;
        out << u * u * p0 + 2 * u * t * c + t * t * p1;
    }
}

// A stroked dashed outline: 4 drawn, 2.5 left out, measured along the contour.
DisplayList dashedAlong(const QList<QPointF>& contour, Argb color, double width) {
    DisplayList items;
    // Running length of the contour up to each point. An empty contour leaves just the 0, so the
    // length is 0 and the dash loop never asks for a point.
    QList<double> at{0};
    for (int i = 1; i < contour.size(); ++i)
        at << at.last() + QLineF(contour[i - 1], contour[i]).length();
    const double length = at.isEmpty() ? 0 : at.last();
    const auto pointAt = [&](double d) {
        const auto it = std::lower_bound(at.cbegin(), at.cend(), d);
        // Distance 0 finds index 0, but the lines below read the point before k, hence the lower
        // bound of 1. The upper bound catches a distance beyond the last sum.
        const int k = std::clamp(int(it - at.cbegin()), 1, int(contour.size()) - 1);
        const double span = at[k] - at[k - 1];
        // Repeated points give a span of 0, which must not be divided by.
        const double t = span > 0 ? (d - at[k - 1]) / span : 0;
        return contour[k - 1] + (contour[k] - contour[k - 1]) * t;
    };
    // A contour 20 long gets dashes 0 to 4, 6.5 to 10.5, 13 to 17 and a cut-off one from 19.5 to
    // 20.
    for (double d = 0; d < length; d += 6.5) {
        const double e = std::min(d + 4, length);
        QList<QPointF> piece{pointAt(d)};
        for (int k = 0; k < contour.size(); ++k) {
            // Contour points inside the dash are kept so that it bends with the curve; the strict
            // comparisons leave out those that coincide with its ends.
            if (at[k] > d && at[k] < e) piece << contour[k];
        }
        piece << pointAt(e);
        items << DrawItem{
            .kind = DrawItem::Kind::polyline, .color = color, .strokeWidth = width, .points = piece};
    }
    return items;
}

} // namespace

DisplayList faded(DisplayList items, double opacity) {
    // Scales the alpha an item already has instead of replacing it: the badge's 0.85 fill at
    // opacity 0.8 ends near 0.68.
    for (DrawItem& i : items)
        i.color = withAlpha(i.color, ((i.color >> 24) & 0xFF) / 255.0 * opacity);
    return items;
}

DisplayList staffGridItems(const StaffClickBar& b, double subdivisions, double top, double bottom,
                           bool chordResizing) {
    DisplayList items;
    // Also keeps the division by subdivisions below from meeting zero.
    if (b.pxPerBeat <= 0 || subdivisions <= 0) return items;
    const double length = bottom - top;
    const long n = std::lround(b.barLength * subdivisions);
    for (long i = 0; i <= n; ++i) {
        const double beat = i / subdivisions;
        // No line is drawn at the bar's end, where no note can start: 4 beats with 2 subdivisions
        // count up to 8, but the last line stands at 3.5.
        if (beat >= b.barLength - kBeatEps) continue;
        // During a chord resize the lines mark beats, otherwise the head centres a click places.
        const double x = b.xOf(beat) + (chordResizing ? 0 : 12.5);
        const bool whole = std::abs(beat - std::round(beat)) < kBeatEps;
        const Argb color = withAlpha(kGridGrey, whole ? 0.55 : 0.35);
        // Dashes of 2.5 with gaps of 2.5, the last one cut at the bottom.
        for (double d = 0; d < length; d += 5)
            items << line(QPointF(x, top + d), QPointF(x, top + std::min(d + 2.5, length)), color, 0.8);
    }
    return items;
}

DisplayList previewLedgerItems(double x, int step, double middleY, Argb color) {
    DisplayList items;
    const auto ledger = [&](int k) {
        items << DrawItem{.kind = DrawItem::Kind::rect,
                          .color = color,
                          .rect = QRectF(x - 10, middleY - k * 4.5 - 0.5, 20, 1)};
    };
    if (step <= -5) {
        // Ledger lines lie on even steps from 6 outwards, so an odd step is rounded towards the
        // staff. Step -7 gives -6 and one line; step -5 gives -4 and the loop draws none.
        const int last = step % 2 == 0 ? step : step + 1;
        for (int k = -6; k >= last; k -= 2)
            ledger(k);
    } else if (step >= 5) {
        const int last = step % 2 == 0 ? step : step - 1;
        for (int k = 6; k <= last; k += 2)
            ledger(k);
    }
    return items;
}

DisplayList tieArcItems(const TieArcPreview& arc, Argb danger) {
    const double a = arc.x2 - 1;
    const double b = arc.x1 + 1;
    // Both ends are drawn in by 1, so heads 2 or less apart, or in reverse order, get no arc.
    if (a - b <= 0) return {};
    // The bow hangs below the lower of the two heads, since y grows downwards, and both its ends
    // share that height.
    const double c = std::max(arc.y1, arc.y2) + 3;
    const double m = (a + b) / 2;
    if (arc.verdict == TieFeedback::alreadyTied) {
        // Solid: the click takes the bow away.
        return {DrawItem{.kind = DrawItem::Kind::shape,
                         .color = withAlpha(danger, 0.95),
                         .points = {{b, c}, {m, c + 18}, {a, c}, {m, c + 18 - 5.2}, {b, c}}}};
    }
    QList<QPointF> contour{{b, c}};
    sampleQuad(contour, {b, c}, {m, c + 18}, {a, c});
    // The way back uses a control point 5.2 higher, which closes the outline to a crescent. A
    // quadratic curve reaches half its control depth, so the edges lie 9 and 6.4 below the ends
    // and the middle is 2.6 thick.
    sampleQuad(contour, {a, c}, {m, c + 18 - 5.2}, {b, c});
    // A pitch mismatch counts as setting a bow too and shares the green; the remaining verdicts
    // get the danger colour.
    const bool sets = arc.verdict == TieFeedback::ok || arc.verdict == TieFeedback::pitchMismatch;
    return dashedAlong(contour, sets ? kTieOkGreen : danger, 1.8);
}

DisplayList deleteCursorItems(QPointF centre, Argb danger) {
    // Radius 7, with the cross arms reaching 3.85 from the centre in both directions.
    const double r = 16.0 / 2 - 1;
    const double k = 0.55 * r;
    return {DrawItem{.kind = DrawItem::Kind::ellipse,
                     .color = danger,
                     .rect = QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r)},
            line(centre + QPointF(-k, -k), centre + QPointF(k, k), 0xFFFFFFFF, 1.8, true),
            line(centre + QPointF(k, -k), centre + QPointF(-k, k), 0xFFFFFFFF, 1.8, true)};
}

DisplayList tupletRejectItems(QPointF topLeft, Argb danger) {
    // A radius of 6 plus half the 1.4 stroke reaches 6.7, so the ring stays inside its 14 by 14
    // box.
    const double r = 14.0 / 2 - 1;
    const double k = 0.48 * r;
    const QPointF c = topLeft + QPointF(7, 7);
    return {DrawItem{.kind = DrawItem::Kind::ellipse,
                     .color = danger,
                     .rect = QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r),
                     .strokeWidth = 1.4},
            line(c + QPointF(-k, -k), c + QPointF(k, k), danger, 1.4, true),
            line(c + QPointF(k, -k), c + QPointF(-k, k), danger, 1.4, true)};
}

DisplayList tupletBadgeItems(QPointF topLeft, double opacity) {
    const QRectF box(topLeft, QSizeF(10, 12));
    return faded({DrawItem{.kind = DrawItem::Kind::rect, .color = withAlpha(kBadgeFill, 0.85), .rect = box},
                  DrawItem{.kind = DrawItem::Kind::text,
                           .color = 0xFFFFFFFF,
                           .text = QStringLiteral("3"),
                           .size = 9,
                           .weight = 700,
                           .at = box.center()}},
                 opacity);
}

StaffFeedback composeStaffFeedback(const StaffFeedbackInput& in) {
    StaffFeedback out;
    // Without a bar there is no geometry to draw from, and the default result goes back.
    if (!in.bar) return out;
    const StaffClickBar& b = *in.bar;
    // The keyboard moves the previews while it drives the step cursor; Option still marks notes.
    const std::optional<QPointF> P = keyboardDrivesKompass(b) && !in.mods.option ? std::nullopt : in.pointer;
    // A press that has already toggled a bow counts as released here, so the arc and its hint
    // disappear before the key goes up.
    const bool shiftActive = in.mods.shift && !in.mods.shiftConsumed;
    const bool tripletMode = in.activeTupletRatio == 3;
    const bool here = in.tripletHere.has_value();
    const auto headY = [&](std::optional<int> pitch) {
        return noteHeadYInLayer(b.clefStepOffset, b.modeB, pitch, b.middleY);
    };
    const double top = -3.5;
    // 18 is four steps of 4.5, so the lines end four steps below the middle line.
    const double bottom = b.middleY + 18;

    DisplayList grid, target, ledgers, preview, dot, move, badge, selectedBadge, refusal, marker, arc, cursor;
    if (P || in.showGrid)
        grid = staffGridItems(b, std::clamp(in.gridSubdivisions, 0.25, 4.0), top, bottom, in.chordResizing);

    // 1. Option: mark the note a click removes, or say why chord notes stay.
    if (P && in.mods.option) {
        const double r = rawBeatFromX(b, P->x());
        // Found from the raw beat as in clickAction, so the marked note is the one whose start the
        // removal names. A rest is not marked and leaves room for the chord hint.
        const int i = hitTestNote(b, r);
        if (i >= 0 && !b.notes[i].isRest) {
            const Note& n = b.notes[i];
            marker << DrawItem{.kind = DrawItem::Kind::ellipse,
                               .color = withAlpha(in.danger, 0.8),
                               .rect = QRectF(b.xOf(n.startBeat), headY(n.pitchMidi) - 7, 14, 14)};
            out.deleteCursor = true;
        } else if (autoChordIdxAtBeat(b, r) >= 0) {
            out.hint = StaffHint::altAutoChord;
            out.hintAnchor = *P + QPointF(14, 14);
        }
    }

    // 2. Shift for the keyboard, Shift for the mouse, or the preview.
    if (shiftActive && b.noteEditMode) {
        // Does not look at the pointer, which is blanked while the keyboard drives the step
        // cursor; the hint is anchored at the target note instead.
        if (const std::optional<int> t = kompassTargetNoteIdx(b)) {
            const Note& n = b.notes[*t];
            out.hint = StaffHint::shiftEnter;
            out.hintAnchor = QPointF(b.xOf(n.startBeat) + 14, headY(n.pitchMidi) + 14);
        }
    } else if (P && shiftActive) {
        const ShiftPreview s = shiftPreviewAt(b, *P);
        if (s.hint) {
            out.hint = StaffHint::shiftClick;
            out.hintAnchor = *P + QPointF(14, 14);
        }
        if (s.arc) {
            out.arc = s.arc;
            arc = tieArcItems(*s.arc, in.danger);
        }
    } else if (P && !in.mods.option) {
        std::optional<double> slot;
        if (here) {
            if (const auto s = in.tripletHere->nextSlot()) slot = in.tripletHere->slotBeat(*s);
        }
        const double snapped = snapBeat(b, P->x());
        // t places the preview glyph and q the target line. In a triplet both stand on the next
        // free slot, or on the snapped beat when none is free; before its first tap both are
        // snapped. Otherwise the glyph glides while the line stays where the click would land.
        const double t = here ? slot.value_or(snapped) : tripletMode ? snapped : softSnapBeat(b, P->x());
        const double q = here || tripletMode ? t : snapped;
        target << line(QPointF(b.xOf(q) + 12.5, top), QPointF(b.xOf(q) + 12.5, bottom), in.accent, 1.4);
        // 5.5 here and 7 to the head centre make up the 12.5 of the target line.
        const double px = b.xOf(t) + 5.5;
        // In mode A the preview sits on the rhythm line like the bar's own notes.
        const double dy = b.modeB ? -softStaffStep(b, P->y()) * 4.5 : b.middleY - in.height / 2;
        // The hard step decides the ledger lines and the overlap dot, so these jump from step to
        // step while the glyph glides.
        const int g = staffStep(b, P->y());
        if (b.modeB && (g < -4 || g > 4))
            ledgers = faded(previewLedgerItems(px + 7, g, b.middleY, kInk), 0.5);
        // Without metrics no glyph can be laid out, yet the preview still counts as shown and the
        // move icon may follow.
        if (in.metrics) {
            const DiatonicPreview d = diatonicPreview(b, *P);
            NoteGlyph glyph{.value = in.activeNoteValue, .accidental = d.accidental};
            glyph.color = d.isChordTone ? kChordToneGreen : kInk;
            preview = faded(noteGlyphItems(glyph, GlyphStyle{.noteStyle = in.noteStyle, .accent = in.accent},
                                           *in.metrics, QPointF(px, dy), in.height),
                            0.5);
        }
        out.previewShown = true;
        if (b.modeB) {
            for (const StepAtBeat& e : b.occupiedSlots) {
                // The dot warns of a head already on the very step and beat the click would use;
                // one match is enough.
                if (std::abs(e.beat - snapped) < kBeatEps && e.step == g) {
                    dot << overlapDotItem(QPointF(b.xOf(e.beat) + 9.5, b.middleY - e.step * 4.5 - 43.5),
                                          in.danger);
                    break;
                }
            }
        }
    }

    // 3. The layers under their own conditions.
    if (b.noteEditMode && b.modeB && !b.selectedNoteIndex && P && !in.mods.option && !shiftActive &&
        out.previewShown)
        move = moveIconItems(
            QPointF(b.xOf(snapBeat(b, P->x())) + 22.5, b.middleY - staffStep(b, P->y()) * 4.5 - 8),
            in.accent);
    if (tripletMode && P && !in.mods.option && !shiftActive) {
        std::optional<double> o;
        if (here) {
            if (const auto s = in.tripletHere->nextSlot()) o = in.tripletHere->slotBeat(*s);
        }
        const double beat = o.value_or(snapBeat(b, P->x()));
        badge = tupletBadgeItems(QPointF(b.xOf(beat) + 25, std::max(0.0, P->y() - 18)), 0.8);
        // The same fit test as in tripletTap, so the refusal mark appears exactly where a first
        // tap would add nothing. A triplet already begun has passed it.
        if (!here && beat + 2 * in.activeNoteValue > b.barLength + kBeatEps)
            refusal = tupletRejectItems(QPointF(b.xOf(beat), std::max(0.0, P->y() - 22)), in.danger);
    }
    // Independent of the pointer: the badge stays by the selected note, at its spelt height, for
    // as long as triplet entry is on.
    if (tripletMode && b.selectedNoteIndex && *b.selectedNoteIndex >= 0 &&
        *b.selectedNoteIndex < b.notes.size()) {
        const Note& n = b.notes[*b.selectedNoteIndex];
        selectedBadge =
            tupletBadgeItems(QPointF(b.xOf(n.startBeat) + 25, std::max(0.0, spelledNoteHeadY(b, n) - 18)), 1);
    }
    if (out.deleteCursor && P) cursor = deleteCursorItems(*P, in.danger);

    // The layers were filled in a different order above; this line alone sets their sequence in
    // the list, from the grid to the cursor.
    out.items << grid << target << ledgers << preview << dot << move << badge << selectedBadge << refusal
              << marker << arc << cursor;
    // The delete mark takes precedence over Shift. Apart from the Shift hand the pointer is
    // hidden, as the drawn items take its place.
    out.pointerShape = !out.deleteCursor && shiftActive ? StaffPointerShape::hand : StaffPointerShape::hidden;
    return out;
}

} // namespace cv
