/*
 * Turns one bar's chord list into a row of cells and lays them out, and computes the beat dots of
 * the dots row. Setting the row's inputs cuts the bar into segments, weighs them by beat spacing,
 * turns the weights into pixel positions, and reuses or creates one child item per visible
 * segment, matched by key. Hover over the row or its cells is passed on to the bar view. A bar
 * that repeats the previous one yields no segments, so the row paints the repeat sign itself. The
 * dots row recomputes its dots on new inputs and repaints when they or the width differ.
 */
#include "page/chords_row.h"

#include "page/bar_view.h"
#include "page/chord_cells.h"
#include "page/chord_text.h"
#include "sheet/engrave/barlines.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/text_measure.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <cmath>

namespace cv {

// Beats the cell takes up inside this bar, which for a chord can be less than its own length: a
// 6-beat chord from beat 2 of a 4-beat bar with no trailing beats counts 2.
double BarSegment::cellLength() const {
    switch (kind) {
    case Kind::chord:
        return visibleLength;
    case Kind::continuation:
        return coveredBeats;
    case Kind::gap:
        return length;
    }
    return 0;
}

// Identity under which the row finds a cell's item again. A chord is known by its slot, so its
// item survives a move or resize, even in mid-drag; a gap is known by its extent, so one that
// changes from "gap-0-4" to "gap-0-2" gets a new item.
QString BarSegment::key() const {
    switch (kind) {
    case Kind::chord:
        return QStringLiteral("chord-%1").arg(chordIndex);
    case Kind::continuation:
        return QStringLiteral("chord-cont-%1-%2").arg(sourceBar).arg(chordIndex);
    case Kind::gap:
        return QStringLiteral("gap-%1-%2").arg(start).arg(length);
    }
    return {};
}

// Walks the chords in list order, which must be ascending by start, with `b` as the beat covered
// so far. In a 4-beat bar with 1 trailing beat, a 2-beat chord at 0 gives the chord, an
// interactive gap from 2 to 3 and an inert one from 3 to 4.
QList<BarSegment> chordRowSegments(const Bar& bar, double barBeats, double trailingBeats,
                                   const std::optional<ChordContinuation>& incoming) {
    QList<BarSegment> out;
    if (bar.repeatPrevBar) return out;
    const double usableEnd = barBeats - trailingBeats;
    double b = 0;
    if (incoming) {
        out << BarSegment{.kind = BarSegment::Kind::continuation,
                          .chord = incoming->chord,
                          .chordIndex = incoming->sourceSlot,
                          .endsInBar = incoming->endsInBar,
                          .sourceBar = incoming->sourceBar,
                          .coveredBeats = incoming->coveredBeats};
        b = incoming->coveredBeats;
    }
    for (int i = 0; i < bar.chordBars.size(); ++i) {
        const ChordBar& c = bar.chordBars[i];
        // The tolerance keeps rounding in fractional beats from producing sliver cells.
        if (c.startBeat - b > 0.01) {
            out << BarSegment{.start = b, .length = c.startBeat - b, .interactive = true};
        }
        // Clipped at the usable end, so a chord that runs on into the next bar leaves no
        // interactive gap behind it and does not cover the trailing cell.
        b = std::min(c.startBeat + c.lengthBeats, usableEnd);
        out << BarSegment{
            .kind = BarSegment::Kind::chord, .chord = c, .chordIndex = i, .visibleLength = b - c.startBeat};
    }
    if (usableEnd - b > 0.01) out << BarSegment{.start = b, .length = usableEnd - b, .interactive = true};
    // The cell kept for the next bar's lead-in.
    if (trailingBeats > 0.001) out << BarSegment{.start = usableEnd, .length = trailingBeats};
    return out;
}

// Integer weights in hundredths of a pixel, one per segment, or none for a bar without length.
// With 50 px per beat and even spacing, a 2-beat cell weighs 10000. The floor of 1 leaves even a
// tiny cell some width.
QList<int> chordRowFlexes(const QList<BarSegment>& segments, const BeatSpacing& spacing, double barBeats,
                          double width) {
    QList<int> flexes;
    if (segments.isEmpty() || barBeats <= 0) return flexes;
    const double gaps = kChordCellGap * static_cast<double>(segments.size() - 1);
    const double pxPerBeat = std::max(width - gaps, 1.0) / barBeats;
    double s = 0;
    for (const BarSegment& seg : segments) {
        const double d = seg.cellLength();
        // The spacing maps beat positions, not lengths, so a cell's weight is the distance between
        // its mapped ends and depends on where it starts.
        const double spaced = (spacing.effBeat(s + d) - spacing.effBeat(s)) * pxPerBeat * 100;
        flexes << std::max(1, static_cast<int>(std::lround(spaced)));
        s += d;
    }
    return flexes;
}

// Limits for dragging the block at `index`, taken from its direct neighbours: a gap may be used up
// to its far side, a chord only up to its near edge. A block at 1 to 2 with gaps on both sides in
// a 4-beat bar can move between 0 and 4.
ChordBlockPlace chordBlockPlace(const QList<BarSegment>& segments, int index, double barBeats,
                                bool hasOutgoingContinuation) {
    ChordBlockPlace place;
    if (index < 0 || index >= segments.size()) return place;
    const BarSegment& seg = segments[index];
    const ChordBar& c = seg.chord;
    if (index > 0) {
        const BarSegment& prev = segments[index - 1];
        if (prev.kind == BarSegment::Kind::gap) place.moveMinStart = prev.start;
        if (prev.kind == BarSegment::Kind::chord)
            place.moveMinStart = prev.chord.startBeat + prev.chord.lengthBeats;
    }
    place.moveMaxEnd = barBeats;
    if (index + 1 < segments.size()) {
        const BarSegment& next = segments[index + 1];
        if (next.kind == BarSegment::Kind::gap) place.moveMaxEnd = next.start + next.length;
        if (next.kind == BarSegment::Kind::chord) place.moveMaxEnd = next.chord.startBeat;
    }
    // Resizing is not held to this bar: with 4 beats per bar the end may go up to beat 256.
    place.resizeMaxEnd = 64 * barBeats;
    place.startsEditing = c.chord.isEmpty();
    bool lastChord = true;
    // Trailing gaps don't count; just the last chord or continuation in the row can be open
    // towards the next bar.
    for (int i = index + 1; i < segments.size(); ++i) {
        if (segments[i].kind != BarSegment::Kind::gap) lastChord = false;
    }
    place.openRight = lastChord && hasOutgoingContinuation;
    place.openLeft = c.preExtension > 0 && std::abs(c.startBeat) < 0.0001;
    return place;
}

ChordsRowItem::ChordsRowItem(BarView* bar, QGraphicsItem* parent) : QGraphicsObject(parent), bar_(bar) {
    setAcceptHoverEvents(true);
    setFiltersChildEvents(true);
}

void ChordsRowItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    bar_->chordRowHoverEntered();
}

void ChordsRowItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e) {
    bar_->chordRowHoverMoved(e->scenePos());
}

void ChordsRowItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    bar_->chordRowHoverLeft();
}

// Hover moves over a cell are delivered to the cell, not the row, so they are picked up here.
// Returning false lets the cell still handle the event.
bool ChordsRowItem::sceneEventFilter(QGraphicsItem*, QEvent* event) {
    if (event->type() == QEvent::GraphicsSceneHoverMove)
        bar_->chordRowHoverMoved(static_cast<QGraphicsSceneHoverEvent*>(event)->scenePos());
    return false;
}

void ChordsRowItem::setInputs(const ChordsRowInput& in, QSizeF size) {
    // Qt needs this call before the bounds change, so it has to precede the assignment to `size_`.
    if (size != size_) prepareGeometryChange();
    in_ = in;
    size_ = size;
    segments_ =
        in.bar ? chordRowSegments(*in.bar, in.barBeats, in.trailingBeats, in.incoming) : QList<BarSegment>();
    const double gaps = kChordCellGap * std::max<double>(0, static_cast<double>(segments_.size()) - 1);
    pxPerBeat_ = in.barBeats > 0 ? std::max(size.width() - gaps, 1.0) / in.barBeats : 0;
    const QList<int> flexes = chordRowFlexes(segments_, in.spacing, in.barBeats, size.width());
    long total = 0;
    for (int f : flexes)
        total += f;

    // Holds one entry more than there are segments: the last is a cell gap past the row's end,
    // which the widths and name room below rely on.
    QList<double> lefts{0};
    for (int i = 0; i < segments_.size(); ++i) {
        // Each cell gets its share of the width left after the gaps: flexes 30000 and 10000 split
        // 400 px into 300 and 100. A zero total also means `flexes` may be empty and must not be
        // indexed.
        const double w = total > 0 ? std::max(size.width() - gaps, 0.0) * flexes[i] / total : 0;
        lefts << lefts.last() + w + kChordCellGap;
    }
    // A printed name may reach up to where the next name of the row starts (the next bar's first name
    // starts no nearer than a cell gap after the row), keeping a gap.
    const auto nameRoom = [&](int i) {
        int next = i + 1;
        while (next < segments_.size() && segments_[next].kind != BarSegment::Kind::chord)
            ++next;
        return lefts[next] - lefts[i] - kPrintChordNameGap;
    };

    QHash<QString, QPointer<QGraphicsObject>> kept;
    for (int i = 0; i < segments_.size(); ++i) {
        const BarSegment& seg = segments_[i];
        const double x = lefts[i];
        const double w = lefts[i + 1] - x - kChordCellGap;
        const QString key = seg.key();
        ChordCellItem* cell = nullptr;
        if (seg.kind != BarSegment::Kind::gap || seg.interactive) {
            // Taking the item out of `cells_` matters: whatever remains there after the loop has
            // no segment any more and is removed.
            cell = qobject_cast<ChordCellItem*>(cells_.take(key).data());
            if (!cell) {
                if (seg.kind == BarSegment::Kind::chord) cell = new ChordBlockItem(bar_, this);
                if (seg.kind == BarSegment::Kind::continuation) cell = new ContinuationBlockItem(bar_, this);
                if (seg.kind == BarSegment::Kind::gap) cell = new EmptySlotItem(bar_, this);
            }
            cell->setPos(x, 0);
            cell->setCell(seg, in, QSizeF(w, size.height()), pxPerBeat_);
            if (auto* block = qobject_cast<ChordBlockItem*>(cell)) {
                block->setPlace(chordBlockPlace(segments_, i, in.barBeats, in.hasOutgoingContinuation));
                block->setNameRoom(nameRoom(i));
            }
            kept.insert(key, cell);
        }
    }
    // A cell may be the one whose drag led here: out of sight now, deleted after the frame.
    QList<QGraphicsObject*> gone;
    for (auto& cell : cells_) {
        if (!cell) continue;
        cell->hide();
        cell->setEnabled(false);
        gone << cell.data();
    }
    if (!gone.isEmpty()) {
        // Guarded pointers, because the row may be destroyed with its children before the frame
        // ends; they are null by then and the delete does nothing.
        QList<QPointer<QGraphicsObject>> later(gone.begin(), gone.end());
        bar_->afterFrame([later] {
            for (const auto& c : later)
                delete c.data();
        });
    }
    cells_ = kept;
    update();
}

void ChordsRowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!in_.bar || !in_.bar->repeatPrevBar) return;
    // A one-bar repeat shows its sign in the chord-name style instead of cells.
    const bool print = bar_->print();
    const ChordTextStyle style{
        .print = print, .look = bar_->printLook(), .color = chordTextColor(print, false)};
    const QString music = musicFontFamily(bar_->settings().noteStyle);
    const QString chordFamily = style.family().isEmpty() ? QStringLiteral("IBM Plex Sans") : style.family();
    const double size = barRepeatGlyphSize(chordFamily, style.size(), music);
    const GlyphMeasure g = repeatSignMeasure(music);
    const double zoneH = chordNameZoneHeight(print);
    // The measure counts upwards from the baseline per unit of size, while y grows downwards. With
    // top 0.5, bottom -0.5 and size 20, the ink is 20 high and, in the 35 px screen zone, spans
    // 7.5 to 27.5.
    const double inkH = (g.top - g.bottom) * size;
    // Centred on screen, on the zone's bottom in print.
    const double baseline = print ? zoneH + g.bottom * size : zoneH / 2 + inkH / 2 + g.bottom * size;
    const QString glyph = QString(QChar(static_cast<char16_t>(smufl::repeat1Bar)));
    const double width = measureText(glyph, music, size, 400).width();
    paintDisplayList(*painter, {DrawItem{.kind = DrawItem::Kind::glyph,
                                         .color = style.color,
                                         .text = glyph,
                                         .family = music,
                                         .size = size,
                                         .at = QPointF(size_.width() / 2 - width / 2, baseline)}});
}

// Dots at every subdivision of the bar, placed with the same beat spacing as the chord cells but
// inside the insets for repeats and time signature. Four beats at 2 subdivisions give 8 dots, 4 of
// them whole. No dots when the insets use up the width.
QList<BeatDot> beatDots(const DotsRowInput& in, double width) {
    QList<BeatDot> dots;
    const double left =
        (in.sectionAtLineHead ? 8 : 0) + (in.leadingRepeat ? 16 : 0) + timeSigInsetFor(in.timeSig, 1) + 4;
    const double right = (in.endRepeat ? 18 : 0) + 4;
    const double usable = width - left - right;
    const double pxPerBeat = usable > 0 && in.barBeats > 0 ? usable / in.barBeats : 0;
    const double subdivisions = std::clamp(in.subdivisions, 0.25, 4.0);
    if (pxPerBeat <= 0 || in.barBeats <= 0 || subdivisions <= 0) return dots;
    const double step = 1 / subdivisions;
    const long count = std::lround(in.barBeats / step);
    for (long i = 0; i <= count; ++i) {
        const double e = static_cast<double>(i) * step;
        // The rounded count can reach the bar's end or go past it; that position belongs to the
        // next bar.
        if (e >= in.barBeats) continue;
        const double x = in.spacing.effBeat(e) * pxPerBeat + left + (in.resizing ? 0 : 12.5);
        // Steps such as a third of a beat don't add up exactly, hence the tolerance for whole
        // beats.
        dots << BeatDot{x, std::abs(e - std::round(e)) < 0.0001};
    }
    return dots;
}

void DotsRowItem::setInputs(const DotsRowInput& in, double width) {
    QList<BeatDot> dots = beatDots(in, width);
    // Equal dots at an equal width skip both the geometry change and the repaint.
    if (dots == dots_ && width == width_) return;
    prepareGeometryChange();
    dots_ = std::move(dots);
    width_ = width;
    update();
}

void DotsRowItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(Qt::NoPen);
    for (const BeatDot& d : dots_) {
        const double r = d.whole ? 1.5 : 1.0;
        p->setBrush(QColor::fromRgba(d.whole ? 0xFFAAAAAA : 0xFFD0D0D0));
        p->drawEllipse(QPointF(d.x, kDotsRowHeight / 2), r, r);
    }
}

} // namespace cv
