// The bar item: its chord row cut into cells, its beat dots, the lead-in tails and their drag, the
// continuation block's drag, the frame's barline highlights and the hover of the chord row, driven
// through a real view with mouse events where the pointer matters.

#include "bar_fixture.h"

#include "page/bar_parts.h"
#include "page/chord_cells.h"
#include "page/chords_row.h"
#include "page/pre_extension_tails.h"
#include "page/staff_click_layer.h"
#include "theme/cv_colors.h"

#include <QGraphicsView>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace cv {
namespace {

using test::chord;
using test::keyFor;

// Flattens each segment to one text so that a whole row can be compared in a single EXPECT_EQ and
// a mismatch prints legibly. A chord gives its index and visible length, a continuation its
// covered beats, a gap its start and length. Doubles are written in their short form, so 2.0 reads
// "2" and 0.5 reads "0.5", and the expected lists have to be spelled that way.
QStringList kinds(const QList<BarSegment>& segments) {
    QStringList out;
    for (const BarSegment& s : segments) {
        switch (s.kind) {
        case BarSegment::Kind::chord:
            out << QStringLiteral("chord %1 %2").arg(s.chordIndex).arg(s.visibleLength);
            break;
        case BarSegment::Kind::continuation:
            out << QStringLiteral("cont %1").arg(s.coveredBeats);
            break;
        case BarSegment::Kind::gap:
            // The two sorts of gap share one kind and differ in `interactive`: "gap" is an open
            // slot, "kept" the beats held for the next bar's lead-in.
            out << QStringLiteral("%1 %2 %3").arg(s.interactive ? "gap" : "kept").arg(s.start).arg(s.length);
            break;
        }
    }
    return out;
}

// Each case gives the chords of a four-beat bar, the beats to keep at its end and the chord still
// sounding from earlier, with the segments expected from left to right. To cover a new rule, add a
// row here; the loop below needs no change.
TEST(ChordRowSegments, CutTheBarIntoChordsGapsAndTheKeptLeadIn) {
    struct Case {
        const char* name;
        QList<ChordBar> chords;
        double trailing;
        std::optional<ChordContinuation> incoming;
        QStringList expected;
    };
    // Twelve beats from bar 0 leave more than a full bar still to sound, so all 4 beats here are
    // covered and no slot is left for input.
    ChordContinuation through{.chord = chord("F", 0, 12), .coveredBeats = 4, .sourceBar = 0};
    // Six beats from the start of bar 0 use up its four and leave 6 - 4 = 2 here, hence
    // `coveredBeats` of 2 and an end inside this bar.
    ChordContinuation stops{.chord = chord("F", 0, 6), .endsInBar = true, .coveredBeats = 2, .sourceBar = 0};
    // A lead-in kept at the end is taken out of the last chord: G on beat 3 with 1 beat and 0.5
    // kept shows 0.5, and the kept piece starts at 3 + 0.5 = 3.5. The pair of 0.01 and 0.011 pins
    // both sides of the smallest gap that earns a slot, so a change of that tolerance or of its
    // comparison fails one of them.
    const QList<Case> cases = {
        {"two chords and a gap",
         {chord("C", 0, 2), chord("G", 3, 1)},
         0,
         {},
         {"chord 0 2", "gap 2 1", "chord 1 1"}},
        {"the next bar's lead-in",
         {chord("C", 0, 2), chord("G", 3, 1)},
         0.5,
         {},
         {"chord 0 2", "gap 2 1", "chord 1 0.5", "kept 3.5 0.5"}},
        {"a gap of 0.01 gets no slot",
         {chord("C", 0, 2), chord("G", 2.01, 1.99)},
         0,
         {},
         {"chord 0 2", "chord 1 1.99"}},
        {"a gap of 0.011 does",
         {chord("C", 0, 2), chord("G", 2.011, 1.989)},
         0,
         {},
         {"chord 0 2", "gap 2 0.011", "chord 1 1.989"}},
        {"an empty bar", {}, 0, {}, {"gap 0 4"}},
        {"a chord sounding through", {}, 0, through, {"cont 4"}},
        {"a chord stopping at 2", {chord("A", 2, 2)}, 0, stops, {"cont 2", "chord 0 2"}},
        {"a long chord is cut at the bar end", {chord("C", 0, 10)}, 0, {}, {"chord 0 4"}},
    };
    for (const Case& c : cases) {
        const BarPtr bar = Bar::make({.chordBars = c.chords});
        // The streamed name tells which row failed, since the cases share this one expectation.
        EXPECT_EQ(kinds(chordRowSegments(*bar, 4, c.trailing, c.incoming)), c.expected) << c.name;
    }
    // A one-bar repeat shows its sign, never cells.
    EXPECT_TRUE(
        chordRowSegments(*Bar::make({.repeatPrevBar = true, .chordBars = {chord("C", 0, 4)}}), 4, 0, {})
            .isEmpty());
}

// Keys name the cells, and the limits say how far a block may be dragged. The second argument of
// `chordBlockPlace` is an index into the segments, not into the chords: here 0 is C, 1 the gap and
// 2 is G.
TEST(ChordRowSegments, KeysAndMoveLimitsOfTheBlocks) {
    const BarPtr bar = Bar::make({.chordBars = {chord("C", 0, 2), chord("G", 3, 1)}});
    const QList<BarSegment> segs = chordRowSegments(*bar, 4, 0, {});
    QStringList keys;
    for (const auto& s : segs)
        keys << s.key();
    // A chord's key holds its index, so it survives a change of length; a gap has no index and is
    // named by its start and length, 2 and 1.
    EXPECT_EQ(keys, QStringList({"chord-0", "gap-2-1", "chord-1"}));
    // Both neighbours may use the gap between them: C (0 to 2) can move right until its end meets
    // G at 3, and G can move left until its start meets the end of C at 2. The last block's move
    // stops at the bar end, 4.
    EXPECT_EQ(chordBlockPlace(segs, 0, 4, false).moveMaxEnd, 3);
    EXPECT_EQ(chordBlockPlace(segs, 2, 4, false).moveMinStart, 2);
    EXPECT_EQ(chordBlockPlace(segs, 2, 4, false).moveMaxEnd, 4);
    // A resize is not held by the next chord or the bar end as a move is: the limit lies far
    // beyond the 4 beats of this bar, which lets a chord be drawn out over following bars.
    EXPECT_EQ(chordBlockPlace(segs, 0, 4, false).resizeMaxEnd, 256);
    // The last chord is open to the right only while it sounds on into the next bar.
    EXPECT_TRUE(chordBlockPlace(segs, 2, 4, true).openRight);
    // The same flag leaves the first block closed, because G follows it inside the bar.
    EXPECT_FALSE(chordBlockPlace(segs, 0, 4, true).openRight);

    // An empty symbol together with a lead-in of 0.125: the block is open to the left, where the
    // anticipation joins it, and begins with its field open.
    const BarPtr leadIn = Bar::make({.chordBars = {chord("", 0, 4, 0.125)}});
    const ChordBlockPlace p = chordBlockPlace(chordRowSegments(*leadIn, 4, 0, {}), 0, 4, false);
    EXPECT_TRUE(p.openLeft);
    EXPECT_TRUE(p.startsEditing);
}

TEST(ChordRowSegments, CellWidthsFollowTheSpacing) {
    // The widths come back as integers in hundredths of a pixel: one beat of 100 pixels is 10000,
    // three beats are 30000.
    const BarPtr bar = Bar::make({.chordBars = {chord("C", 0, 1), chord("G", 1, 3)}});
    const QList<BarSegment> segs = chordRowSegments(*bar, 4, 0, {});
    // Uniform spacing: 402 pixels less one gap of 2, 100 per beat.
    EXPECT_EQ(chordRowFlexes(segs, BeatSpacing(), 4, 402), QList<int>({10000, 30000}));
}

// Three beats of two subdivisions give 3 * 2 = 6 dots, and each dot that falls on a beat is a
// whole one. The width is 100 pixels per beat plus 8, of which 4 lie left of the first beat.
TEST(BeatDots, SixEightShowsSixDotsThreeOfThemLarge) {
    const QList<BeatDot> dots = beatDots({.barBeats = 3, .subdivisions = 2}, 3 * 100 + 8);
    ASSERT_EQ(dots.size(), 6);
    QList<bool> whole;
    for (const auto& d : dots)
        whole << d.whole;
    EXPECT_EQ(whole, QList<bool>({true, false, true, false, true, false}));
    // A subdivision is 100 / 2 = 50 pixels wide and its dot sits a quarter of that, 12.5, to the
    // right of its start. The second dot is therefore at 4 + 50 + 12.5 = 66.5, and at 54 once a
    // resize drops the shift.
    EXPECT_DOUBLE_EQ(dots[0].x, 4 + 12.5);
    EXPECT_DOUBLE_EQ(dots[1].x, 4 + 50 + 12.5);
    // While a resize runs the dots sit on the beats themselves.
    EXPECT_DOUBLE_EQ(beatDots({.barBeats = 3, .subdivisions = 2, .resizing = true}, 308)[1].x, 54);
    // A repeat at the start and a time signature push the first dot right.
    EXPECT_GT(
        beatDots({.barBeats = 3, .subdivisions = 2, .leadingRepeat = true, .timeSig = TimeSig{8, 6}}, 308)[0]
            .x,
        4 + 16 + 12.5);
}

// The arguments are the lead-in in beats when the drag began, the pointer's x then and now, and
// the pixels per beat. The result is a fraction of a whole note, so beats are divided by 4: 0.5 +
// 40 / 40 = 1.5 beats gives 0.375. Moving left lengthens the lead-in.
TEST(LeadIn, HandleDragSnapsToTheStandardValues) {
    // From an eighth of a whole note (0.5 beat) at 40 pixels per beat.
    EXPECT_DOUBLE_EQ(leadInForHandleDrag(0.5, 100, 60, 40), 0.375); // 40 px left: 1.5 beats
    // 0.5 - 19 / 40 leaves 0.025 beat, nearer to none than to any standard value, so the lead-in
    // vanishes.
    EXPECT_DOUBLE_EQ(leadInForHandleDrag(0.5, 100, 119, 40), 0.0);  // 19 px right: 0.025 beat
    // 500 pixels left would make 0.5 + 12.5 = 13 beats, or 3.25 whole notes, and is cut to 1.
    EXPECT_DOUBLE_EQ(leadInForHandleDrag(0.5, 100, -400, 40), 1.0); // never past a whole note
    // 0.125 of a whole note is half a beat, and half of 40 pixels is 20. The tail tests below
    // count on this width.
    EXPECT_DOUBLE_EQ(leadInWidth(0.125, 40), 20);
    EXPECT_EQ(leadInLabel(QStringLiteral("C7")), QStringLiteral("^C7"));
}

// A bar shown in a real view, 40 pixels per beat in its chord row's container.
struct ViewedBar : test::BarStage {
    // The scene belongs to the base, so it is built before the view and destroyed after it.
    QGraphicsView view{&scene};
    // Set by the constructor and not owned here; once the memo is cleared it must not be used
    // again.
    BarView* bar = nullptr;

    explicit ViewedBar(BarKey key, AppSettings s = AppSettings{.schemeName = CvSchemeName::hell})
        : BarStage(s) {
        bar = show(std::move(key), QSizeF(169, 140));
        // A fixed scene rectangle, smaller than the view, keeps the view from scrolling or
        // shifting when items come and go, so a scene point maps to the same pixel for the whole
        // test.
        view.setSceneRect(0, 0, 400, 220);
        view.resize(420, 240);
        view.show();
        // Finishes the work put off to the end of the frame before any test sends a mouse event.
        frames.flush();
    }
    // Viewport positions are whole pixels, so a scene point loses its fraction here; tests aim
    // well inside an item, not at its edge.
    QPoint at(QPointF scenePos) { return view.mapFromScene(scenePos); }
    QPointF inBar(QPointF local) { return bar->mapToScene(local); }
    void press(QPointF scenePos, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, mods, at(scenePos));
    }
    void release(QPointF scenePos, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, mods, at(scenePos));
    }
    // Built by hand because a drag needs the left button in the held buttons of the event. The
    // changed button is NoButton, as Qt has it for every move.
    void dragTo(QPointF scenePos) {
        QMouseEvent move(QEvent::MouseMove, at(scenePos), view.viewport()->mapToGlobal(at(scenePos)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    // The same move with no button held, which the scene turns into hover enter and leave events;
    // with a button down it would count as a drag.
    void hover(QPointF scenePos) {
        QMouseEvent move(QEvent::MouseMove, at(scenePos), view.viewport()->mapToGlobal(at(scenePos)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
};

TEST(LeadInTail, DrawsLeftOfTheBarAndItsHandleDragsTheLeadIn) {
    ViewedBar v(keyFor(Bar::make({.chordBars = {chord("C7", 0, 4, 0.125)}})));
    ASSERT_DOUBLE_EQ(v.bar->pxPerBeat(), 40);
    LeadInTailItem* tail = nullptr;
    LeadInHandleItem* handle = nullptr;
    // Tail and handle are direct children of the bar, not of its chord row, because they reach out
    // left of it.
    for (QGraphicsItem* i : v.bar->childItems()) {
        if (!i->isVisible()) continue; // parts of an earlier build, going after the frame
        if (auto* t = dynamic_cast<LeadInTailItem*>(i)) tail = t;
        if (auto* h = dynamic_cast<LeadInHandleItem*>(i)) handle = h;
    }
    ASSERT_TRUE(tail && handle);
    // 0.125 of a whole note at 40 pixels per beat is 20 pixels, drawn outside the bar's content.
    EXPECT_DOUBLE_EQ(tail->rect().left(), v.bar->contentRect().left() - 20);
    // The label can be split over several text items, so their texts are joined before the
    // comparison.
    QString label;
    for (QGraphicsItem* i : v.bar->childItems()) {
        if (auto* d = dynamic_cast<DisplayListItem*>(i); d && i->isVisible()) {
            for (const DrawItem& item : d->items())
                label += item.text;
        }
    }
    EXPECT_EQ(label, QStringLiteral("^C7"));
    const QRectF handleRect = handle->boundingRect();
    EXPECT_DOUBLE_EQ(handleRect.left(), v.bar->contentRect().left() - 20);
    EXPECT_DOUBLE_EQ(handleRect.width(), 8);

    const QPointF grip = v.inBar(handleRect.center());
    // The steps have to come in this order: the press takes hold of the handle, the move sets the
    // new length and the release ends the drag. 40 pixels left add one beat to the half beat, 1.5
    // beats in all, reported once as 0.375 for chord 0 of bar 1.
    v.press(grip);
    EXPECT_TRUE(v.bar->tailHandleDragging());
    v.dragTo(grip - QPointF(40, 0));
    v.release(grip - QPointF(40, 0));
    EXPECT_FALSE(v.bar->tailHandleDragging());
    EXPECT_EQ(v.calls, QStringList({"preExtension 1 0 0.375"}));

    // A tap on the tail selects the anticipated chord; with Shift it extends the selection.
    v.calls.clear();
    // The extra 4 pixels keep the tap clear of the handle, which takes up the first 8 pixels of
    // the tail and would start a drag instead.
    const QPointF body = v.inBar(tail->boundingRect().center() + QPointF(4, 0));
    v.press(body, Qt::ShiftModifier);
    v.release(body, Qt::ShiftModifier);
    EXPECT_EQ(v.calls, QStringList({"select 1 0 extend"}));
}

TEST(LeadInTail, TheFirstBarOfALineLeavesItToTheLineBefore) {
    BarKey key = keyFor(Bar::make({.chordBars = {chord("C7", 0, 4, 0.125)}}));
    key.isFirstInLine = true;
    ViewedBar v(key);
    for (QGraphicsItem* i : v.bar->childItems())
        EXPECT_FALSE(i->isVisible() && dynamic_cast<LeadInTailItem*>(i));

    // The last bar of the line before keeps half a beat and draws the stripe there.
    BarKey before = keyFor(Bar::make({.chordBars = {chord("F", 0, 4)}}), 0);
    before.isLastInLine = true;
    // The same length as the chord's 0.125, here in beats: 0.125 * 4 = 0.5. Beats and chord have
    // to agree when either is changed.
    before.trailingPreExtensionBeats = 0.5;
    before.trailingPreExtensionChord = chord("C7", 0, 4, 0.125);
    ViewedBar w(before);
    const auto& segs = w.bar->chordsRow()->segments();
    // F sounds for 4 beats but shows 4 - 0.5 = 3.5.
    EXPECT_EQ(kinds(segs), QStringList({"chord 0 3.5", "kept 3.5 0.5"}));
    bool stripe = false;
    for (QGraphicsItem* i : w.bar->childItems())
        stripe |= i->isVisible() && dynamic_cast<LineEndStripeItem*>(i);
    EXPECT_TRUE(stripe);

    // A tap on the kept beats selects the next bar's first chord.
    const QPointF zone = w.inBar(QPointF(w.bar->contentRect().right() - 5, w.bar->chordRowTop() + 10));
    w.press(zone);
    w.release(zone);
    // The view shows bar 0, yet the call names bar 1, the owner of the anticipated chord.
    EXPECT_EQ(w.calls, QStringList({"select 1 0 single"}));
}

TEST(LeadInTail, TheLiveDragReservesBeatsInTheBarBefore) {
    BarKey key = keyFor(Bar::make({.chordBars = {chord("F", 0, 4)}}), 1);
    ViewedBar v(key);
    EXPECT_EQ(kinds(v.bar->chordsRow()->segments()), QStringList({"chord 0 4"}));
    // The live value reaches the row without a new key: the bar is not shown again, its row is cut
    // anew with one beat less for F. Clearing the value has to bring the full chord back, or an
    // abandoned drag would leave the row shortened.
    v.liveResize.setValue(LiveTail{1, 1});
    EXPECT_EQ(kinds(v.bar->chordsRow()->segments()), QStringList({"chord 0 3", "kept 3 1"}));
    v.liveResize.setValue(std::nullopt);
    EXPECT_EQ(kinds(v.bar->chordsRow()->segments()), QStringList({"chord 0 4"}));
}

// The block stands for the rest of a chord that began in an earlier bar, so dragging its end
// changes that chord. F has 6 beats from bar 0: 4 there and 2 here, up to where A starts.
TEST(ContinuationBlock, DragsItsEndInHalfBeatsAndBracketsTheResize) {
    BarKey key = keyFor(Bar::make({.chordBars = {chord("A", 2, 2)}}));
    VoicedContinuation c;
    c.chord = chord("F", 0, 6);
    c.coveredBeats = 2;
    c.endsInBar = true;
    c.sourceBar = 0;
    key.incomingContinuation = c;
    ViewedBar v(key);
    auto* block =
        dynamic_cast<ContinuationBlockItem*>(v.bar->chordsRow()->cell(QStringLiteral("chord-cont-0-0")));
    ASSERT_TRUE(block);
    // Distances are taken from the row's own scale so that they stay right when the bar's width
    // changes; a scale of 0 would turn each drag below into a tap.
    const double px = v.bar->chordsRow()->pxPerBeat();
    ASSERT_GT(px, 0);
    const QPointF start = block->mapToScene(block->boundingRect().center());
    v.press(start);
    v.dragTo(start + QPointF(px * 0.2, 0)); // begins the drag
    v.dragTo(start + QPointF(px * 0.25, 0));
    // Starting the drag reports the resize, but a quarter beat changes no length yet, so no new
    // length is sent.
    EXPECT_EQ(v.calls, QStringList({"resizing 1"}));
    v.dragTo(start + QPointF(px * 0.75, 0));
    v.dragTo(start - QPointF(px * 20, 0)); // never shorter than half a beat
    v.release(start - QPointF(px * 20, 0));
    // The length sent is that of the whole chord counted from its start in bar 0: one half-beat
    // step makes 6 + 0.5 = 6.5, and the far pull left stops at 0.5. The release at the last
    // position sends no length again, just the end of the resize.
    EXPECT_EQ(v.calls, QStringList({"resizing 1", "crossbar 0 0 6.5", "crossbar 0 0 0.5", "resizing 0"}));
    EXPECT_FALSE(v.bar->isResizing());

    // A tap selects the source chord.
    v.calls.clear();
    v.press(start);
    v.release(start);
    EXPECT_EQ(v.calls, QStringList({"select 0 0 single"}));
}

TEST(BarFrame, RepeatEndsShowAHoverStripThatLightsTheBarline) {
    const auto hoverStrips = [](BarView* bar) {
        int n = 0;
        for (QGraphicsItem* i : bar->childItems()) {
            // A strip is recognised by its behaviour: it accepts hover but no mouse button, so
            // clicks go through to what lies below. Another child with both traits would be
            // counted too.
            if (i->isVisible() && i->acceptHoverEvents() && i->acceptedMouseButtons() == Qt::NoButton) ++n;
        }
        return n;
    };
    ViewedBar normal(keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}})));
    EXPECT_EQ(hoverStrips(normal.bar), 0);

    ViewedBar repeat(keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}, .endBarline = Barline::repeatEnd})));
    EXPECT_EQ(hoverStrips(repeat.bar), 1);
    EXPECT_FALSE(repeat.bar->endHighlighted());
    repeat.hover(repeat.inBar(QPointF(repeat.bar->size().width() - 6, 100)));
    EXPECT_TRUE(repeat.bar->endHighlighted());
    const QImage lit = repeat.render();
    // The thick line of the repeat sign is drawn in the accent colour.
    const QPointF thick = repeat.inBar(QPointF(repeat.bar->contentRect().right() - 1.25, 100));
    // The picture is read at scene coordinates, so one image pixel has to match one scene unit.
    EXPECT_EQ(QColor(lit.pixel(thick.toPoint())).rgb(), CvColors::accent().rgb());
    repeat.hover(QPointF(5, 5));
    EXPECT_FALSE(repeat.bar->endHighlighted());
}

TEST(BarFrame, ANormalBarlineBeforeASectionIsDouble) {
    BarKey key = keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}}));
    // The double line comes from the key, while the bar itself keeps its normal barline; the
    // effective barline is worked out from both.
    key.nextStartsSection = true;
    test::BarStage stage;
    BarView* bar = stage.show(key);
    EXPECT_EQ(bar->effectiveEndBarline(), Barline::doubleBarline);
    EXPECT_TRUE(bar->hasSpecialBarline());
}

TEST(BarFrame, HiddenBarsArePlaceholdersOnScreenAndEmptyInPrint) {
    BarKey key = keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}, .hidden = true}));
    key.hidden = true;
    test::BarStage stage;
    BarView* bar = stage.show(key);
    // A hidden bar builds no chord row, though it still holds a chord.
    EXPECT_EQ(bar->chordsRow(), nullptr);
    const QImage screen = stage.render();
    // The same view is painted twice with just the print mode changed between, so the difference
    // comes from that mode alone.
    stage.printMode.setVariant(PrintModeVariant::formal);
    const QImage print = stage.render();
    int inkScreen = 0, inkPrint = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            // Each comparison adds 0 or 1, which counts the pixels that are not white. On screen a
            // rough floor of 200 is enough, as the exact look may change; on paper even one pixel
            // is a failure.
            inkScreen += screen.pixel(x, y) != qRgb(255, 255, 255);
            inkPrint += print.pixel(x, y) != qRgb(255, 255, 255);
        }
    }
    EXPECT_GT(inkScreen, 200);
    EXPECT_EQ(inkPrint, 0);
}

TEST(ChordRowHover, AClosedChordFieldHoldsTheHighlightOffUntilThePointerMovesOn) {
    ViewedBar v(keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}})));
    const QPointF inRow = v.inBar(QPointF(60, v.bar->chordRowTop() + 15));
    v.hover(inRow);
    EXPECT_TRUE(v.bar->chordRowHighlighted());
    // Stands in for the chord field by its address. The same object has to be passed for opening
    // and closing.
    QObject field;
    v.bar->onChordEditingChanged(0, true, &field);
    v.bar->onChordEditingChanged(0, false, &field);
    // The pointer has not moved and is still over the row, so the highlight goes because of the
    // closing alone.
    EXPECT_FALSE(v.bar->chordRowHighlighted());
    // Moves to 3 and 8 pixels from the start keep the highlight off, 20 pixels bring it back. The
    // limit lies in between and is not pinned closer.
    v.hover(inRow + QPointF(3, 0));
    v.hover(inRow + QPointF(8, 0));
    EXPECT_FALSE(v.bar->chordRowHighlighted());
    v.hover(inRow + QPointF(20, 0));
    EXPECT_TRUE(v.bar->chordRowHighlighted());
}

TEST(BarView, AddingANoteToAModeBBarWithoutNotationTurnsItsNotationOnFirst) {
    AppSettings s{.schemeName = CvSchemeName::hell};
    s.globalModus = SongModus::modeB;
    test::BarStage stage(s);
    QStringList calls;
    // Both callbacks write to one list, so the list shows their order as well: the bar has to be
    // updated before the note is added.
    stage.host->onUpdateBar = [&](int bar, BarPtr b) {
        calls << QStringLiteral("update %1 %2").arg(bar).arg(enumName(b->showNotation));
    };
    stage.host->onAddManualNote = [&](int bar, const Note& n) {
        calls << QStringLiteral("add %1 %2").arg(bar).arg(n.startBeat);
    };
    BarView* off = stage.show(keyFor(Bar::make({.showNotation = BarShowNotation::off})));
    off->addNote(Note{.startBeat = 1, .lengthBeats = 1, .pitchMidi = 64});
    EXPECT_EQ(calls, QStringList({"update 1 on", "add 1 1"}));

    calls.clear();
    BarView* on = stage.show(keyFor(Bar::make({.showNotation = BarShowNotation::on})));
    on->addNote(Note{.startBeat = 2, .lengthBeats = 1, .pitchMidi = 64});
    // With notation already on there is nothing to switch, so the note goes in without an update
    // of the bar.
    EXPECT_EQ(calls, QStringList({"add 1 2"}));
    EXPECT_NE(on->clickLayer(), nullptr);

    // With the tab's chord-notes mode on the bar adds no notes at all, and lays no click layer.
    calls.clear();
    BarKey noAdding = keyFor(Bar::make({.showNotation = BarShowNotation::on}));
    // Notation is on here, so the refusal comes from this flag alone.
    noAdding.canAddNote = false;
    BarView* refusing = stage.show(noAdding);
    refusing->addNote(Note{.startBeat = 3, .lengthBeats = 1, .pitchMidi = 64});
    EXPECT_EQ(calls, QStringList());
    EXPECT_EQ(refusing->clickLayer(), nullptr);
}

// The page keeps the bars whose staff the pointer is over; a bar that goes under the pointer is
// taken off that list after the frame, when only its callbacks are left.
TEST(BarView, ABarThatGoesWhileItsStaffIsHoveredIsNoLongerHoveredOnThePage) {
    AppSettings s{.schemeName = CvSchemeName::hell};
    s.globalModus = SongModus::modeB;
    ViewedBar v(keyFor(Bar::make({.showNotation = BarShowNotation::on})), s);
    StaffClickLayer* layer = v.bar->clickLayer();
    ASSERT_NE(layer, nullptr);
    // The layer's centre in its own coordinates, mapped to the scene, so the pointer meets the
    // staff wherever the layout puts it.
    v.hover(layer->mapToScene(QRectF(QPointF(), layer->inputs().size).center()));
    EXPECT_TRUE(v.bar->isStaffHovered());
    // Other callbacks may fire during a hover, so just the staff reports are compared.
    EXPECT_EQ(v.calls.filter(QStringLiteral("staffHover")), QStringList({"staffHover 1 1"}));

    v.calls.clear();
    // Drops the bar from under the pointer. Nothing may be reported at this moment; the report
    // that the hover ended comes with the flush. From here the test reads the recorded calls and
    // no longer touches `v.bar`.
    v.memo.clear();
    EXPECT_EQ(v.calls, QStringList());
    v.frames.flush();
    EXPECT_EQ(v.calls.filter(QStringLiteral("staffHover")), QStringList({"staffHover 1 0"}));
}

TEST(BarView, ReportsBeatAnchorsOfItsStaffRowOnEveryLayout) {
    test::BarStage stage;
    QList<QList<BeatAnchor>> reported;
    QList<int> bars;
    stage.host->onBeatAnchors = [&](int bar, const QList<BeatAnchor>& a) {
        bars << bar;
        reported << a;
    };
    QList<Note> notes;
    // Eight notes of half a beat fill the four beats without a rest, each a semitone above the
    // last.
    for (int i = 0; i < 8; ++i)
        notes << Note{.startBeat = i * 0.5, .lengthBeats = 0.5, .pitchMidi = 72 + i};
    BarView* bar = stage.show(keyFor(Bar::make({.notes = notes}), 5));
    // Has to stop the test here, since `last()` on an empty list is not allowed.
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(bars.last(), 5);
    const QList<BeatAnchor> anchors = reported.last();
    QList<double> beats;
    for (const auto& a : anchors)
        beats << a.beat;
    // Nine anchors for eight notes: one at each start from 0 to 3.5 and one for the bar end at 4.
    EXPECT_EQ(beats, QList<double>({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}));
    const QRectF staff = bar->staffRowRect();
    for (qsizetype i = 0; i < anchors.size(); ++i) {
        EXPECT_GE(anchors[i].x, staff.left());
        EXPECT_LE(anchors[i].x, staff.right() + 7); // the bar end's anchor is a head centre past its beat
        if (i > 0) {
            // Positions may be equal but never run backwards as the beats rise.
            EXPECT_GE(anchors[i].x, anchors[i - 1].x);
        }
    }
    // Equal spacing of equal notes: the eighths lie evenly apart.
    EXPECT_NEAR(anchors[2].x - anchors[1].x, anchors[1].x - anchors[0].x, 0.01);

    // A bar without notes reports its two ends; a resize of the bar reports again.
    const qsizetype before = reported.size();
    BarView* empty = stage.show(keyFor(Bar::make({.showNotation = BarShowNotation::on}), 6));
    EXPECT_GT(reported.size(), before);
    EXPECT_EQ(reported.last().size(), 2);
    const qsizetype afterShow = reported.size();
    // No frame is flushed in between: the new size has to report its anchors straight away.
    empty->setSize(QSizeF(400, 140));
    EXPECT_GT(reported.size(), afterShow);
    // A chart bar has no staff row and reports nothing.
    const qsizetype beforeChart = reported.size();
    stage.show(keyFor(Bar::make({.showNotation = BarShowNotation::off}), 7));
    EXPECT_EQ(reported.size(), beforeChart);
}

TEST(BarView, PrintWithoutNotationInModeAIsTheChartBar) {
    test::BarStage stage;
    // Set before the bars are shown, so both are built for print from the start.
    stage.printMode.setVariant(PrintModeVariant::handwritten);
    BarView* chart = stage.show(
        keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}, .showNotation = BarShowNotation::off})));
    EXPECT_EQ(chart->chordsRow(), nullptr);
    BarView* staff =
        stage.show(keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}, .showNotation = BarShowNotation::on})));
    EXPECT_NE(staff->chordsRow(), nullptr);
    EXPECT_GT(staff->staffRowRect().height(), 0);
}

TEST(BarView, IsBuiltAgainForTheSettingsItShowsAndForNoOthers) {
    test::BarStage stage;
    // A half-diminished chord, because the half-diminished style below would have nothing to show
    // on another one.
    BarView* bar = stage.show(keyFor(Bar::make({.chordBars = {chord("Cm7b5", 0, 4)}})));
    struct Case {
        const char* what;
        std::function<void(AppSettingsController&)> change;
        bool rebuilds;
    };
    const std::vector<Case> cases{
        {"note style", [](auto& c) { c.setNoteStyle(NoteStyle::petaluma); }, true},
        {"display mode", [](auto& c) { c.setGlobalModus(SongModus::modeB); }, true},
        {"grid", [](auto& c) { c.setSubdivisionsPerBeat(4); }, true},
        {"chord-box colours", [](auto& c) { c.setChordColorPreset(ChordColorPreset::warmSand); }, true},
        {"colour scheme", [](auto& c) { c.setSchemeName(CvSchemeName::dunkel); }, false},
        {"half-diminished",
         [](auto& c) { c.setHalfDiminishedStyle(HalfDiminishedStyle::minorSevenFlatFive); }, true},
        {"zoom", [](auto& c) { c.setZoomState(false, 1.7); }, false},
        {"instrument", [](auto& c) { c.setInstrumentPatch(25); }, false},
        {"reverb", [](auto& c) { c.setReverb({.on = true}); }, false},
        {"keyboard layout", [](auto& c) { c.setKeyboardLayout(KeyboardLayout::us); }, false},
        {"settings window's place", [](auto& c) { c.setSettingsDialogPosition(QPointF(40, 50)); }, false},
    };
    // The changes pile up on one controller and are not undone, so each case starts from the
    // settings the earlier ones left. A new case needs a value that differs from the current one,
    // or it would prove nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = bar->buildCount();
        c.change(stage.controller);
        // Rebuilding can wait for the frame, so the count is read after the flush.
        stage.frames.flush();
        // Checks both ways: a setting the bar shows has to raise the count, and one it does not
        // show has to leave it alone, which spares a rebuild on every zoom or change of sound.
        EXPECT_EQ(bar->buildCount() > before, c.rebuilds);
    }
}

} // namespace
} // namespace cv
