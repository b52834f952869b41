// Free texts on a real page in a real view: the text tool's place, Escape and Enter cycle, Shift+Enter,
// linked texts that follow their bar, drags kept on the page, the hit order of overlapping texts,
// the size menu, a chord text block shown as a chord again in one undo step, and the faults of the
// in-place edit (an edit that changes a text is one undo step; another text's double click ends the
// running edit; new ids never repeat).

#include "page/free_text_anchors.h"
#include "page/free_text_tool_layer.h"
#include "page/page_fixture.h"
#include "page/page_free_texts.h"
#include "page/page_items.h"
#include "page/page_keys.h"
#include "page/tool_layer.h"
#include "page/view_test_support.h"

#include "i18n/cv_strings.h"
#include "model/free_text_links.h"
#include "model/song_builders.h"
#include "sheet/edit/structure_ops.h"
#include "widgets/popup_overlay.h"
#include "widgets/popup_rows.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;
using namespace std::chrono_literals;

namespace {

// Hosts the page's scene in a real QGraphicsView inside a shown window and drives it with mouse
// and key events sent straight to the widgets. Nothing moves by itself: after input a test ends
// frames through `fx`, and often runs nextTurn() for menus. Member order matters: `view` needs
// `fx.page` to exist, and `window`, which owns the view once the layout takes it, is destroyed
// before `fx`, so the view goes while its scene is still there.
struct TextsPage : ::testing::Test {
    PageFixture fx{AppSettings{.language = AppLanguage::en, .schemeName = CvSchemeName::hell}};
    QWidget window;
    QGraphicsView* view = new QGraphicsView(fx.page->scene());
    qint64 clock = 1'700'000'000'000'000;

    // The window has to be active before a test starts, because keyboard focus is part of what is
    // tested: without an active window `hasFocus()` on the editor would be false.
    void SetUp() override {
        registerTestFonts();
        auto* layout = new QVBoxLayout(&window);
        // Without margins the view fills the whole 1500 by 1000 window, which leaves room for the
        // far points the tests click.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(1500, 1000);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The page was built in the fixture's constructor, before the view existed, so the focus
        // widget can be handed in only now. `inputs()` builds a new struct without it, which is
        // why it is set on the copy and passed through `updateInputs`.
        PageSheetInputs in = fx.inputs();
        in.focusWidget = view;
        fx.page->updateInputs(in);
        // Every id from the same instant: only the page keeps them apart.
        texts().nowMicros = [this] { return clock; };
    }
    // gtest calls this before the fixture's members are destroyed, so posted work and pending
    // deletions still find the page and the window alive.
    void TearDown() override { nextTurn(); }
    // Stands in for a turn of the event loop. The first call does not destroy objects waiting in
    // `deleteLater()` while no event loop runs, so the second one asks for `DeferredDelete` by
    // name.
    static void nextTurn() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PageFreeTexts& texts() { return fx.page->freeTexts(); }
    const Song& song() { return *fx.page->song(); }
    // Frames are ended here so that geometry and items belong to the new song before a test reads
    // them.
    void show(SongPtr s) {
        fx.page->setSong(std::move(s));
        fx.frame(4);
    }
    // `mapFromScene` gives whole view pixels, so fractions of a scene point are lost on the way to
    // the page.
    QPoint at(QPointF scene) { return view->mapFromScene(scene); }
    // Sends one event directly to the viewport and returns when it has been handled; no frame is
    // ended here. `button` is the one that changed and `buttons` those held afterwards: a left
    // press passes left for both, its release passes left and none, and a move passes none for
    // `button`.
    void mouse(QEvent::Type type, QPointF scene, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {}) {
        const QPoint p = at(scene);
        QMouseEvent e(type, p, view->viewport()->mapToGlobal(p), button, buttons, mods);
        QApplication::sendEvent(view->viewport(), &e);
    }
    void moveTo(QPointF scene, Qt::MouseButtons held = Qt::NoButton) {
        mouse(QEvent::MouseMove, scene, Qt::NoButton, held);
    }
    // Moves first, so the page has seen the pointer at this place before the button goes down, as
    // with a real mouse.
    void click(QPointF scene, Qt::MouseButton b = Qt::LeftButton) {
        moveTo(scene);
        mouse(QEvent::MouseButtonPress, scene, b, b);
        mouse(QEvent::MouseButtonRelease, scene, b, Qt::NoButton);
        fx.frame(3);
    }
    // Follows Qt's own order for a double click: press, release, double click, release. The frames
    // ended by click() mean that the effect of the single click, such as a selection, is already
    // in place when the second half arrives.
    void doubleClick(QPointF scene) {
        click(scene);
        mouse(QEvent::MouseButtonDblClick, scene, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, scene, Qt::LeftButton, Qt::NoButton);
        fx.frame(3);
    }
    // Splits the way into equal moves with frames in between, so the page sees a running drag and
    // not one jump: `by` = (40, 0) in 4 steps gives 10, 20, 30 and 40. The release comes at the
    // point of the last move.
    void drag(QPointF from, QPointF by, int steps = 4) {
        moveTo(from);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + by * i / double(steps), Qt::LeftButton);
            fx.frame(2);
        }
        mouse(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
        fx.frame(2);
    }
    void toolOn() {
        fx.buses.tools.text.activate();
        fx.frame(3);
    }
    bool toolIsOn() { return fx.buses.tools.text.active(); }
    // Looks the editor up from the id being edited on each call, so tests need not keep a pointer
    // that dies with the edit. Null when no text is edited or the edited text has no item.
    QPlainTextEdit* editor() {
        const auto& id = fx.page->freeTexts().state().editingFreeTextId;
        FreeTextItem* item = id ? texts().item(*id) : nullptr;
        return item ? item->editor() : nullptr;
    }
    // Types into the editor itself, past the view, and ends no frame. The ASSERT leaves only this
    // helper when there is no editor; the calling test runs on with a recorded failure.
    void typeInEditor(const QString& text) {
        ASSERT_TRUE(editor());
        QTest::keyClicks(editor(), text);
    }
    // Ends frames after the key, unlike typeInEditor(), because Return and Escape close the edit
    // and the page has to catch up before the result is read.
    void keyInEditor(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        ASSERT_TRUE(editor());
        QTest::keyClick(editor(), k, mods);
        fx.frame(3);
    }
    // The id must belong to a text that already has an item, so call show() or place the text
    // first.
    QPointF centreOf(const QString& id) { return texts().item(id)->sceneBoundingRect().center(); }
    // Collects the rows of the open menus under the window. Tests address them by index, in the
    // order `findChildren` returns them.
    std::vector<popup::MenuRow*> menuRows() {
        std::vector<popup::MenuRow*> rows;
        for (popup::Panel* p : window.findChildren<popup::Panel*>()) {
            // A closed panel can still be a child of the window until it is deleted; its rows
            // would shift the indices.
            if (!p->isVisible()) continue;
            for (auto* r : p->findChildren<popup::MenuRow*>())
                rows.push_back(r);
        }
        return rows;
    }
    // Below every line of the page: no bar takes the click there.
    QPointF belowTheLines() { return {400, fx.page->heightPx() - 40}; }
};

// `extra` carries the remaining fields, such as size or link. Its id, position and text are
// overwritten by the arguments.
FreeTextPtr textAt(const char* id, QPointF p, const char* content, FreeTextAnnotation extra = {}) {
    extra.id = QString::fromUtf8(id);
    extra.position = Offset{p.x(), p.y()};
    extra.text = QString::fromUtf8(content);
    return FreeTextAnnotation::make(std::move(extra));
}

SongPtr withTexts(QList<FreeTextPtr> texts, QList<BarPtr> bars = plainBars(8)) {
    return songOf(std::move(bars), {.barsPerLine = 4, .freeTexts = std::move(texts)});
}

} // namespace

TEST_F(TextsPage, ToolPlacesEscapeRemovesEnterKeeps) {
    show(withTexts({}));
    toolOn();
    ASSERT_TRUE(texts().toolLayer() && texts().toolLayer()->isVisible());
    const QPointF p = belowTheLines();
    click(p);
    ASSERT_EQ(song().freeTexts.size(), 1);
    const FreeTextPtr placed = song().freeTexts[0];
    EXPECT_TRUE(placed->text.isEmpty());
    EXPECT_EQ(placed->size, FreeTextSize::medium);
    EXPECT_FALSE(placed->linkedBarIdx.has_value()); // below the last line: unlinked
    // Exact equality works only for a click point that survives the rounding to view pixels in
    // at().
    EXPECT_EQ(placed->position, (Offset{p.x(), p.y()}));
    ASSERT_TRUE(editor());
    EXPECT_FALSE(texts().toolLayer()->isVisible()); // no layer while a text is edited
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), view) << "the keys reach the editor through the view";

    keyInEditor(Qt::Key_Escape);
    EXPECT_TRUE(song().freeTexts.isEmpty());
    EXPECT_TRUE(toolIsOn());
    EXPECT_TRUE(texts().toolLayer()->isVisible());

    // Escape left the tool on, so this click places a second new text without another toolOn().
    click(p);
    typeInEditor(QStringLiteral("Intro"));
    keyInEditor(Qt::Key_Return);
    ASSERT_EQ(song().freeTexts.size(), 1);
    EXPECT_EQ(song().freeTexts[0]->text, QStringLiteral("Intro"));
    EXPECT_FALSE(toolIsOn());
    EXPECT_FALSE(fx.page->freeTexts().state().editingFreeTextId.has_value());
    EXPECT_TRUE(fx.page->document().isDirty());
    // Placing was the one undo step.
    ASSERT_TRUE(fx.page->document().undo());
    EXPECT_TRUE(fx.page->song()->freeTexts.isEmpty());
}

// With the text tool a click places a text whose editor has the keyboard a few frames later; what is
// typed at once, with no event processed in between, is the text's (V and E are the volta and segno
// tools' keys on the sheet).
TEST_F(TextsPage, KeysTypedAtOnceAfterTheClickThatPlacesATextAreItsText) {
    show(withTexts({}));
    toolOn();
    int toolRequests = 0;
    QObject::connect(&fx.buses.songTools, &RequestBus::changed, [&] { ++toolRequests; });
    const QPointF p = belowTheLines();
    // Raw events instead of click(), which would end three frames and so give the editor the
    // keyboard before the typing starts.
    moveTo(p);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    // The keys go to the view, not to editor(), since no frame has ended since the click and the
    // page has to keep them for the text itself.
    QTest::keyClicks(view, QStringLiteral("Verse"));
    fx.frame(4);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Verse"));
    EXPECT_EQ(toolRequests, 0) << "no tool of the sheet was asked for";
    QTest::keyClick(view, Qt::Key_Return);
    fx.frame(3);
    ASSERT_EQ(song().freeTexts.size(), 1);
    EXPECT_EQ(song().freeTexts[0]->text, QStringLiteral("Verse"));
}

TEST_F(TextsPage, ShiftEnterAddsALineAndTrailingBlankLinesGo) {
    show(withTexts({}));
    toolOn();
    click(belowTheLines());
    typeInEditor(QStringLiteral("Intro"));
    keyInEditor(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(editor()); // still editing
    typeInEditor(QStringLiteral("slowly"));
    keyInEditor(Qt::Key_Return, Qt::ShiftModifier);
    keyInEditor(Qt::Key_Return, Qt::ShiftModifier);
    // The keypad's Enter has to commit just as Return does in the other tests. The editor holds
    // "Intro", "slowly" and two blank lines at this point, and the commit drops the blank ones.
    keyInEditor(Qt::Key_Enter);
    ASSERT_EQ(song().freeTexts.size(), 1);
    EXPECT_EQ(song().freeTexts[0]->text, QStringLiteral("Intro\nslowly"));
    // Two lines make the box two lines high.
    const QRectF box = texts().item(song().freeTexts[0]->id)->boundingRect();
    // Two lines of 14 * 1.2 make 33.6, and the fixed 18 brings the height to 51.6. Had the blank
    // lines stayed, four lines would give 85.2, far outside the tolerance.
    EXPECT_NEAR(box.height(), 2 * 14 * 1.2 + 18, 2);
}

TEST_F(TextsPage, LinkedTextFollowsItsBarWhenBarsAreInsertedBefore) {
    show(withTexts({}));
    toolOn();
    // On bar 5 (line 1).
    const QRectF bar5 = fx.page->geometry().barRectForIdx(5);
    // 20 to the right of and 10 below the bar's corner, so the click falls on the bar itself.
    const QPointF p = bar5.topLeft() + QPointF(20, 10);
    click(p);
    typeInEditor(QStringLiteral("Solo"));
    keyInEditor(Qt::Key_Return);
    ASSERT_EQ(song().freeTexts.size(), 1);
    const FreeTextPtr t = song().freeTexts[0];
    EXPECT_EQ(t->linkedBarIdx, 5);
    EXPECT_EQ(t->linkedBeatPos, 0.0);
    const QPointF before = texts().item(t->id)->scenePos();

    // Three bars before it: bar 5 becomes bar 8, which starts line 2.
    fx.page->applyOutcome(insertBarsAt(song(), 0, 3));
    fx.frame(4);
    EXPECT_EQ(song().freeTexts[0]->linkedBarIdx, 8);
    const QRectF bar8 = fx.page->geometry().barRectForIdx(8);
    const QPointF after = texts().item(t->id)->scenePos();
    // Compares distances from the bar's corner, not page positions: the link holds if the text
    // sits at the same place relative to bar 8 as it did to bar 5.
    EXPECT_NEAR(after.x() - bar8.left(), before.x() - bar5.left(), 0.5);
    EXPECT_NEAR(after.y() - bar8.top(), before.y() - bar5.top(), 0.5);
    // The two checks above would also pass if bar 8 lay where bar 5 had been, so this one makes
    // sure that the text really moved down the page.
    EXPECT_GT(after.y(), before.y() + 50);
}

TEST_F(TextsPage, ClickAboveALinePlacesALinkedTextAndTheAnchorShowsWhenSelected) {
    show(withTexts({}));
    toolOn();
    const QRectF bar2 = fx.page->geometry().barRectForIdx(2);
    // 30 above the bar's top edge: the text is linked although the click does not touch the bar.
    click(bar2.topLeft() + QPointF(30, -30));
    typeInEditor(QStringLiteral("rit."));
    keyInEditor(Qt::Key_Return);
    const QString id = song().freeTexts[0]->id;
    EXPECT_TRUE(texts().anchors()->anchors().isEmpty());
    click(centreOf(id)); // tool is off now: a click selects
    EXPECT_EQ(fx.page->document().selection().freeTextId, id);
    ASSERT_EQ(texts().anchors()->anchors().size(), 1);
    // The anchor's corner also proves which bar the click above the line was linked to.
    EXPECT_EQ(texts().anchors()->anchors()[0].barTopLeft, bar2.topLeft());
}

TEST_F(TextsPage, DragsStayOnThePage) {
    show(withTexts({textAt("t", {200, 700}, "Coda")}));
    struct Case {
        const char* name;
        QPointF by;
        std::function<void(Offset)> check;
    };
    // The left case would end at 200 - 400 = -200 and is held at 0. Vertically the position is the
    // middle of the text's line: half a line is 14 * 1.2 / 2 = 8.4, and 9 more makes 17.4, so dy
    // stays between 17.4 and the page height less 17.4.
    const QList<Case> cases{
        {"past the left edge", {-400, 0}, [](Offset o) { EXPECT_EQ(o.dx, 0); }},
        {"past the right edge",
         {2000, 0},
         [](Offset o) {
             // The text's width counts too: dx may go as far as 1264 - 28 - the measured width, so
             // a longer text stops further left.
             EXPECT_NEAR(o.dx + 28 + measureFreeText(QStringLiteral("Coda"), 14).width(), 1264, 0.5);
         }},
        {"above the page", {0, -1500}, [](Offset o) { EXPECT_NEAR(o.dy, 9 + 14 * 0.6, 0.01); }},
        {"below the page",
         {0, 5000},
         [this](Offset o) { EXPECT_NEAR(o.dy + 14 * 1.2 / 2 + 9, fx.page->heightPx(), 0.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh song puts the text back at (200, 700), so no case starts where the one before it
        // ended.
        show(withTexts({textAt("t", {200, 700}, "Coda")}));
        // Counted after show() and compared as a difference, so the check does not depend on what
        // the stack held before.
        const int undoBefore = int(fx.page->document().undoStack().size());
        // With the tool on, a press on a text can drag it at once; without the tool it takes a
        // long press, as in the next test.
        toolOn();
        drag(centreOf(QStringLiteral("t")), c.by, 6);
        c.check(song().freeTexts[0]->position);
        // One undo entry for the whole drag.
        EXPECT_EQ(int(fx.page->document().undoStack().size()), undoBefore + 1);
        fx.buses.tools.text.cancel();
        fx.frame(2);
    }
}

TEST_F(TextsPage, LongPressDragWithoutTheToolMovesALinkedTextsOffsetOnly) {
    show(withTexts({textAt("t", {0, 0}, "Chorus", {.linkedBarIdx = 5, .linkedOffset = Offset{0, -50}})}));
    const QPointF from = centreOf(QStringLiteral("t"));
    moveTo(from);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The long press runs on the manual timers, so no real time passes. It has to fall between the
    // press and the first move, which is why drag() is not used here.
    fx.timers.advance(500ms);
    for (int i = 1; i <= 4; ++i) {
        moveTo(from + QPointF(10 * i, 5 * i), Qt::LeftButton);
        fx.frame(2);
    }
    mouse(QEvent::MouseButtonRelease, from + QPointF(40, 20), Qt::LeftButton, Qt::NoButton);
    fx.frame(2);
    const FreeTextPtr t = song().freeTexts[0];
    // A linked text is placed by its bar and its offset, so the drag by (40, 20) turns the offset
    // (0, -50) into (40, -30) and leaves `position` alone.
    EXPECT_EQ(t->position, (Offset{0, 0}));
    ASSERT_TRUE(t->linkedOffset);
    EXPECT_NEAR(t->linkedOffset->dx, 40, 1e-6);
    EXPECT_NEAR(t->linkedOffset->dy, -30, 1e-6);
    EXPECT_EQ(fx.page->document().selection().freeTextId, QStringLiteral("t"));
    EXPECT_EQ(fx.page->document().undoStack().size(), 1);
}

TEST_F(TextsPage, OverlappingTextsHitTheLaterFirstAndEmptyTextsNever) {
    show(withTexts({textAt("under", {300, 800}, "Intro"), textAt("over", {330, 805}, "Verse"),
                    textAt("blank", {600, 800}, "")}));
    toolOn();
    // Lies in both boxes, which start at x 300 and 330. "over" wins because it comes later in the
    // song's list.
    const QPointF both(345, 805);
    EXPECT_EQ(texts().freeTextAt(both), QStringLiteral("over"));
    click(both);
    EXPECT_EQ(fx.page->document().selection().freeTextId, QStringLiteral("over"));
    // With the tool on, a click on an existing text selects it and does not place another one.
    EXPECT_EQ(song().freeTexts.size(), 3); // nothing placed
    // Just inside the place of "blank", which has no text and so cannot be hit.
    EXPECT_FALSE(texts().freeTextAt({605, 800}).has_value());
    // Hovering a text shows it hovered and takes the tool's glyph away.
    moveTo(both);
    fx.frame(2);
    EXPECT_EQ(fx.page->freeTexts().state().hoveredFreeTextId, QStringLiteral("over"));
    EXPECT_TRUE(texts().item(QStringLiteral("over"))->look().hoveredByTool);
    EXPECT_FALSE(texts().toolCursor()->glyph().has_value());
    moveTo({900, 900});
    fx.frame(2);
    EXPECT_FALSE(fx.page->freeTexts().state().hoveredFreeTextId.has_value());
    EXPECT_TRUE(texts().toolCursor()->glyph().has_value());
}

TEST_F(TextsPage, SizeMenuTicksTheCurrentSizeAndChangesItInOneStep) {
    show(withTexts({textAt("t", {300, 800}, "Intro")}));
    click(centreOf(QStringLiteral("t")), Qt::RightButton);
    nextTurn();
    auto rows = menuRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->item().label, QStringLiteral("Small"));
    // The tick is part of the label, so the current size shows up in the row's text.
    EXPECT_EQ(rows[1]->item().label, QStringLiteral("Medium  \u2713"));
    EXPECT_EQ(rows[3]->item().label, QStringLiteral("Delete"));
    // Medium again: nothing changes, no undo entry.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    nextTurn();
    fx.frame(2);
    EXPECT_EQ(song().freeTexts[0]->size, FreeTextSize::medium);
    EXPECT_TRUE(fx.page->document().undoStack().isEmpty());
    click(centreOf(QStringLiteral("t")), Qt::RightButton);
    nextTurn();
    // The rows are fetched again for each opened menu; the earlier pointers belong to a menu that
    // has been closed and may be deleted.
    rows = menuRows();
    ASSERT_EQ(rows.size(), 4u);
    QTest::mouseClick(rows[2], Qt::LeftButton); // large
    nextTurn();
    fx.frame(2);
    EXPECT_EQ(song().freeTexts[0]->size, FreeTextSize::large);
    EXPECT_EQ(fx.page->document().undoStack().size(), 1);
    // Delete through the menu.
    click(centreOf(QStringLiteral("t")), Qt::RightButton);
    nextTurn();
    rows = menuRows();
    QTest::mouseClick(rows[3], Qt::LeftButton);
    nextTurn();
    fx.frame(2);
    EXPECT_TRUE(song().freeTexts.isEmpty());
    EXPECT_FALSE(fx.page->document().selection().freeTextId.has_value());
}

TEST_F(TextsPage, ShowAsChordAgainRestoresTheChordInTheSameUndoStep) {
    ChordBar c{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("Am7")};
    // The chord and the text share the id "ct1", which ties them together. The chord is hidden in
    // print because the text stands in for it.
    c = c.copyWith({.ctId = QStringLiteral("ct1"), .hideInPrintMode = true});
    const SongPtr start =
        withTexts({textAt("ct1", {0, 0}, "Am7", {.linkedBarIdx = 1, .isChordTextblock = true})},
                  barsWith(8, {{1, {.chordBars = QList<ChordBar>{c}}}}));
    show(start);
    FreeTextItem* item = texts().item(QStringLiteral("ct1"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->look().chordTextBlock);
    click(centreOf(QStringLiteral("ct1")) + QPointF(0, 4), Qt::RightButton);
    nextTurn();
    const auto rows = menuRows();
    ASSERT_EQ(rows.size(), 4u);
    // For a chord text block the last row offers the chord back, where an ordinary text has
    // Delete.
    EXPECT_EQ(rows[3]->item().label, CvStrings(AppLanguage::en).freeTextRestoreChord());
    QTest::mouseClick(rows[3], Qt::LeftButton);
    nextTurn();
    fx.frame(2);
    EXPECT_TRUE(song().freeTexts.isEmpty());
    EXPECT_FALSE(song().bars[1]->chordBars[0].hideInPrintMode);
    // Two things changed, the text removed and the chord's flag cleared, yet one undo has to bring
    // back both.
    ASSERT_EQ(fx.page->document().undoStack().size(), 1);
    ASSERT_TRUE(fx.page->document().undo());
    EXPECT_EQ(fx.page->song(), start);
}

TEST_F(TextsPage, EditingAnExistingTextIsOneUndoStepAndMakesTheTabDirty) {
    show(withTexts({textAt("t", {300, 800}, "Intro")}));
    // Cleared first, so that the dirty flag checked below can come only from the edit.
    fx.page->document().setDirty(false);
    doubleClick(centreOf(QStringLiteral("t")));
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Intro"));
    // Selected so that the typing replaces "Intro" and is not inserted into it.
    editor()->selectAll();
    typeInEditor(QStringLiteral("Outro"));
    keyInEditor(Qt::Key_Return);
    EXPECT_EQ(song().freeTexts[0]->text, QStringLiteral("Outro"));
    EXPECT_TRUE(fx.page->document().isDirty());
    ASSERT_EQ(fx.page->document().undoStack().size(), 1);
    fx.page->document().undo();
    EXPECT_EQ(fx.page->song()->freeTexts[0]->text, QStringLiteral("Intro"));
    // An unchanged commit pushes nothing.
    fx.frame(3);
    doubleClick(centreOf(QStringLiteral("t")));
    keyInEditor(Qt::Key_Return);
    // The undo above emptied the stack, so a commit that wrongly pushed an entry would show here
    // as 1.
    EXPECT_EQ(fx.page->document().undoStack().size(), 0);
}

TEST_F(TextsPage, AClickOnTheSheetCommitsTheEdit) {
    show(withTexts({textAt("t", {300, 800}, "Intro")}));
    doubleClick(centreOf(QStringLiteral("t")));
    editor()->selectAll();
    typeInEditor(QStringLiteral("Bridge"));
    // Far from the text and with the tool off, so the click has nothing to select or place and
    // just ends the edit.
    click({700, 950});
    EXPECT_FALSE(fx.page->freeTexts().state().editingFreeTextId.has_value());
    EXPECT_EQ(song().freeTexts[0]->text, QStringLiteral("Bridge"));
}

TEST_F(TextsPage, DoubleClickOnAnotherTextEndsTheRunningEditFirst) {
    show(withTexts({textAt("old", {300, 800}, "Intro")}));
    toolOn();
    click({700, 900}); // a new, still empty text is edited
    // A new text is in the song as soon as it is placed, even while it is empty, which is why
    // ending its edit has to take it out again.
    ASSERT_EQ(song().freeTexts.size(), 2);
    texts().startEdit(QStringLiteral("old")); // what a double click on the other text asks
    fx.frame(3);
    // The empty new text did not stay behind.
    ASSERT_EQ(song().freeTexts.size(), 1);
    EXPECT_EQ(song().freeTexts[0]->id, QStringLiteral("old"));
    EXPECT_EQ(fx.page->freeTexts().state().editingFreeTextId, QStringLiteral("old"));
}

TEST_F(TextsPage, IdsPlacedAtTheSameInstantStayApart) {
    show(withTexts({}));
    for (const char* word : {"A", "B"}) {
        // Enter turns the tool off after each word, so it has to be switched on again in every
        // round.
        toolOn();
        // "A" goes to the point itself and "B" 100 higher, since 'B' - 'A' is 1. At the same point
        // the second click would hit the first text instead of placing one.
        click(belowTheLines() - QPointF(0, 100 * (word[0] - 'A')));
        typeInEditor(QString::fromLatin1(word));
        keyInEditor(Qt::Key_Return);
    }
    ASSERT_EQ(song().freeTexts.size(), 2);
    EXPECT_NE(song().freeTexts[0]->id, song().freeTexts[1]->id);
    // Deleting one leaves the other.
    fx.page->document().selection().freeTextId = song().freeTexts[0]->id;
    // Works on the selection set just above. "A" was placed first and so is entry 0, which leaves
    // "B".
    texts().deleteSelected();
    fx.frame(2);
    ASSERT_EQ(song().freeTexts.size(), 1);
    EXPECT_EQ(song().freeTexts[0]->text, QStringLiteral("B"));
}

TEST_F(TextsPage, TextsOnScreenAndInPrint) {
    ChordBar c{.startBeat = 0, .lengthBeats = 4, .chord = QStringLiteral("Am7")};
    c = c.copyWith({.ctId = QStringLiteral("ct1"), .hideInPrintMode = true});
    show(withTexts({textAt("plain", {120, 60}, "Intro"),
                    textAt("two", {420, 50}, "rit.\npoco a poco", {.size = FreeTextSize::small}),
                    textAt("big", {700, 60}, "Coda", {.size = FreeTextSize::large}),
                    textAt("linked", {0, 0}, "Solo", {.linkedBarIdx = 5, .linkedOffset = Offset{10, -40}}),
                    textAt("ct1", {0, 0}, "Am7", {.linkedBarIdx = 2, .isChordTextblock = true})},
                   barsWith(8, {{2, {.chordBars = QList<ChordBar>{c}}}})));
    fx.page->document().selection().freeTextId = QStringLiteral("linked");
    // Writing the selection's field sends no signal, so it is sent by hand to make the page show
    // the selection.
    emit fx.page->document().selectionChanged();
    fx.frame(3);
    const QRectF area(0, 0, 1300, 420);
    // Draws the scene itself at one pixel per unit, not the view, so window size and scrolling
    // have no part in the picture. The white fill is needed because a new QImage holds undefined
    // pixels.
    const auto picture = [&] {
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        fx.page->scene()->render(&p, QRectF(QPointF(0, 0), area.size()), area);
        return image;
    };
    expectMatchesReference(picture(), QStringLiteral("free_texts_screen"));
    // "ct1" is linked to a bar as well, but the anchor belongs to the selected text alone.
    ASSERT_EQ(texts().anchors()->anchors().size(), 1);
    fx.buses.printMode.setVariant(PrintModeVariant::formal);
    fx.frame(4);
    // "linked" was selected before the switch to print, and its anchor still has to disappear from
    // the page.
    EXPECT_TRUE(texts().anchors()->anchors().isEmpty());
    EXPECT_FALSE(texts().item(QStringLiteral("ct1"))->look().editing);
    expectMatchesReference(picture(), QStringLiteral("free_texts_print"));
}

TEST_F(TextsPage, TheSheetsDeleteAndEscapeKeysReachTheTexts) {
    show(withTexts({textAt("t", {300, 800}, "Intro")}));
    click(centreOf(QStringLiteral("t")));
    ASSERT_EQ(fx.page->document().selection().freeTextId, QStringLiteral("t"));
    // The Delete key is sent to the view, so this covers the way from the sheet's keys to the
    // selected text, not a direct call as in the id test.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    fx.frame(3);
    EXPECT_TRUE(song().freeTexts.isEmpty());
    // Escape with the sheet's focus while a new text is edited cancels it.
    toolOn();
    click(belowTheLines());
    ASSERT_EQ(song().freeTexts.size(), 1);
    // Calls the action behind the sheet's keys directly. The new text was never committed, so
    // cancelling removes it from the song.
    fx.page->keys().noteActions().cancelFreeTextEdit();
    fx.frame(3);
    EXPECT_TRUE(song().freeTexts.isEmpty());
    EXPECT_FALSE(fx.page->freeTexts().state().editingFreeTextId.has_value());
}
