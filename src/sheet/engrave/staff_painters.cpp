/*
 * Turns staff geometry into rectangles and strokes for a display list, without painting anything
 * itself. Positions across the row come from its beat spacing and heights from the middle line, so
 * the row must be filled in before the ledger lines or slashes are requested. The rest bar needs
 * no row and works from a width and a middle height.
 */
#include "sheet/engrave/staff_painters.h"

#include "model/pitch.h"
#include "sheet/engrave/chord_typesetting.h"

#include <QSet>
#include <cmath>

namespace cv {

DisplayList ledgerLineItems(const RowGeometry& row, const QList<ResolvedEntry>& notes,
                            const LedgerLines& in) {
    const double s = row.scale;
    DisplayList items;
    // Shared by all notes of the call, so chord tones at one x do not draw a line twice, which
    // would darken it.
    QList<std::pair<int, double>> drawn; // (step, centre x): lines closer than half a pixel are one
    for (int i = 0; i < notes.size(); ++i) {
        const Note& n = notes[i].note;
        if (n.isRest || !n.pitchMidi) continue;
        // A spelt step wins over the one derived from the pitch, so lines follow the head as it is
        // drawn.
        const int h =
            in.steps.contains(i) ? in.steps.value(i) : staffStepFromMidi(*n.pitchMidi, row.clefStepOffset);
        // Steps -4 to 4 lie on the staff. Step 5 passes this test but gets no line, as the first
        // is at 6; step 7 gets one at 6, and step -9 gets -6 and -8.
        if (h >= -4 && h <= 4) continue;
        const double x = in.fixedX ? *in.fixedX : row.headX(n.startBeat) + (in.xShift ? in.xShift(i) : 0.0);
        QList<int> lines;
        if (h <= -5) {
            for (int st = -6; st >= h; st -= 2)
                lines << st;
        } else {
            for (int st = 6; st <= h; st += 2)
                lines << st;
        }
        for (int st : lines) {
            const bool seen = std::any_of(drawn.begin(), drawn.end(), [&](const auto& k) {
                return k.first == st && std::abs(k.second - x) < 0.5;
            });
            if (seen) continue;
            drawn.append({st, x});
            const double y = row.stepY(st);
            items << DrawItem{.kind = DrawItem::Kind::rect,
                              .color = in.color,
                              .rect = QRectF(x - 10 * s, y - in.thickness / 2, 20 * s, in.thickness)};
        }
    }
    return items;
}

DisplayList staffSlashItems(const RowGeometry& row, const QList<ChordBar>& blocks, bool print) {
    DisplayList items;
    // Written as a negation so that NaN is turned away too.
    if (!(row.pxPerBeat > 0)) return items;
    const double width = print ? 4 : 3;
    for (const ChordBar& b : blocks) {
        const int n = chordSlashCount(b.lengthBeats);
        const double x0 = row.spacing.effBeat(b.startBeat) * row.pxPerBeat;
        const double w =
            (row.spacing.effBeat(b.startBeat + b.lengthBeats) - row.spacing.effBeat(b.startBeat)) *
            row.pxPerBeat;
        if (w <= 0) continue;
        for (int k = 0; k < n; ++k) {
            // Slashes stand in the middle of equal shares of the block: four in 80 pixels are
            // centred 10, 30, 50 and 70 from its start.
            const double c = row.left + x0 + (k + 0.5) * w / n;
            items << DrawItem{
                .kind = DrawItem::Kind::polyline,
                .color = kInk,
                .strokeWidth = width,
                .roundCap = true,
                .points = {QPointF(c - 7, row.middleY + 13.5), QPointF(c + 7, row.middleY - 13.5)}};
        }
    }
    return items;
}

DisplayList multiRestItems(double width, double middleY, double scale, Argb color, double inset) {
    const double s = scale;
    const double x0 = inset + 7.2 * s;
    const double x1 = width - inset - 7.2 * s;
    // With scale 1 and no inset, a width below 23.4 leaves less than 9 for the bar, and nothing is
    // drawn.
    if (x1 - x0 < 9 * s) return {};
    // The end strokes never get thinner than 1.6, even at scales below 1.
    const double stroke = std::max(1.6 * s, 1.6);
    return {
        DrawItem{.kind = DrawItem::Kind::rect,
                 .color = color,
                 .rect = QRectF(x0, middleY - 4.5 * s, x1 - x0, 9 * s)},
        DrawItem{.kind = DrawItem::Kind::rect,
                 .color = color,
                 .rect = QRectF(x0, middleY - 13.5 * s, stroke, 27 * s)},
        DrawItem{.kind = DrawItem::Kind::rect,
                 .color = color,
                 .rect = QRectF(x1 - stroke, middleY - 13.5 * s, stroke, 27 * s)},
    };
}

} // namespace cv
