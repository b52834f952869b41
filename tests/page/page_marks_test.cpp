// Marks over the bars on a real page: segno, coda and Fine glyphs with their anchors (pictures on
// screen and in print), a long-press drag on the real view at zoom 1 and 2 that follows the pointer
// in scene units and re-anchors the very glyph being dragged, one undo step per drag, the delete
// menu; section labels placed, edited in place, dragged (one undo entry) and their size menu.

#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/page_keys.h"
#include "page/page_marks.h"
#include "page/page_type_ahead.h"
#include "page/view_test_support.h"

#include "i18n/cv_strings.h"
#include "model/song_builders.h"
#include "widgets/popup_overlay.h"
#include "widgets/popup_rows.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;
using namespace std::chrono_literals;

namespace {

// Puts a page's scene into a real QGraphicsView inside a shown window, so the tests drive marks
// and labels with mouse and key events as a user would. Positions are given in scene units and
// turned into viewport pixels just before sending. Results are read back from the page's song,
// selection, undo stack and scene items. Timers and frames advance by hand through the fixture: a
// test sends input, runs frames, then checks. A glyph or label must have been shown before it can
// be pressed.
struct MarksPage : ::testing::Test {
    // Declared before the view, whose initialiser needs the page's scene. Members are destroyed in
    // reverse order, so the window goes, and the view with it, while the scene still exists.
    PageFixture fx{AppSettings{.language = AppLanguage::en, .schemeName = CvSchemeName::hell}};
    QWidget window;
    // Has no parent until SetUp adds it to the window's layout; from then on the window owns and
    // deletes it.
    QGraphicsView* view = new QGraphicsView(fx.page->scene());

    void SetUp() override {
        registerTestFonts();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // Wide enough that at zoom 2 the view still shows about 1400 scene units across.
        window.resize(2800, 1200);
        window.show();
    }
    // Clears pending deletions while the page and the window still exist.
    void TearDown() override { nextTurn(); }
    // Stands in for one turn of the event loop. The second call is needed because sendPostedEvents
    // without a type leaves deleteLater requests waiting when no event loop is running.
    static void nextTurn() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void show(SongPtr song) {
        fx.page->setSong(std::move(song));
        fx.frame(4);
    }
    // Sets an absolute zoom: scale() multiplies the present transform, so without the reset a
    // second call would build on the first.
    void zoom(double z) {
        view->resetTransform();
        view->scale(z, z);
        fx.frame();
    }
    // Rounds to whole pixels under the view's current transform, which is why positions after a
    // drag are compared with a tolerance. At zoom 2 one pixel is half a scene unit.
    QPoint at(QPointF scene) { return view->mapFromScene(scene); }
    // `button` is the one that changed and `buttons` those held afterwards, as Qt expects: a
    // release names its button but holds none, a move names none. sendEvent delivers at once, so
    // the handlers have run when this returns.
    void mouse(QEvent::Type type, QPointF scene, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPoint p = at(scene);
        QMouseEvent e(type, p, view->viewport()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
    void press(QPointF scene, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, scene, b, b);
    }
    // The default is a drag with the left button held; a plain hover has to pass Qt::NoButton.
    void moveTo(QPointF scene, Qt::MouseButtons held = Qt::LeftButton) {
        mouse(QEvent::MouseMove, scene, Qt::NoButton, held);
    }
    // Lets go of the left button; tests that press the right one send their release through
    // mouse().
    void release(QPointF scene) { mouse(QEvent::MouseButtonRelease, scene, Qt::LeftButton, Qt::NoButton); }
    // A long press and a drag by `by` scene units in `steps` moves.
    void longPressDrag(QPointF from, QPointF by, int steps = 4) {
        // The pointer arrives without a button first, as a real one would, so the item under it is
        // hovered before the press.
        moveTo(from, Qt::NoButton);
        press(from);
        // Advances the fixture's timers instead of waiting, so the press counts as a long one
        // before the first move.
        fx.timers.advance(100ms);
        for (int i = 1; i <= steps; ++i) {
            // Each target is measured from the start, not from the last move: by 5000 in 4 steps
            // goes to 1250, 2500, 3750 and 5000, so pixel rounding does not add up.
            moveTo(from + by * i / double(steps));
            fx.frame(2);
        }
        release(from + by);
        fx.frame(2);
    }
    // Gives nullptr when the bar shows no such marker, as for a marker on a hidden bar, so callers
    // assert before they use it.
    QGraphicsProxyWidget* glyph(int bar, MarkerKind kind) {
        return fx.page->marks().glyphs().proxyOf({bar, kind});
    }
    QPointF centreOf(QGraphicsProxyWidget* proxy) { return proxy->sceneBoundingRect().center(); }
    // `k` counts the labels of the line, not its bars: a lone label on bar 1 is box (0, 0). The
    // line itself must exist, as its index is not checked.
    SectionLabelBox* labelBox(int line, int k) {
        return fx.page->items().lines[std::size_t(line)].view->sectionLabelBoxes().value(k);
    }
    // Collects the clickable rows of the open menus. A divider is no MenuRow, so row numbers can
    // differ from entry numbers: the label menu has 6 entries but 5 rows, and its delete is entry
    // 5 but row 4.
    std::vector<popup::MenuRow*> menuRows() {
        std::vector<popup::MenuRow*> rows;
        for (popup::Panel* p : window.findChildren<popup::Panel*>()) {
            // A closed panel may still be a child of the window until its deletion is processed;
            // its rows must not be counted.
            if (!p->isVisible()) continue;
            for (auto* r : p->findChildren<popup::MenuRow*>())
                rows.push_back(r);
        }
        return rows;
    }
    // Paints one scene unit to one image pixel, independent of the view's zoom, with the area's
    // top-left corner at the image's origin.
    QImage picture(QRectF area) {
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so anything the scene leaves unpainted would differ
        // from run to run.
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        fx.page->scene()->render(&p, QRectF(QPointF(0, 0), area.size()), area);
        return image;
    }
};

// The keys are indices into the song's bars, counted from 0. Together the bars cover the three
// label sizes, a segno and a coda sharing bar 6, and a hidden bar with a marker.
SongPtr marksSong() {
    return songOf(barsWith(
        12, {{1, {.sectionLabel = QStringLiteral("A"), .segnoMarker = true}},
             {3, {.fineMarker = true}},
             {4, {.sectionLabel = QStringLiteral("Chorus"), .sectionLabelSize = SectionLabelSize::large}},
             {6, {.codaMarker = true, .segnoMarker = true}},
             {9,
              {.sectionLabel = QStringLiteral("Bridge"),
               .sectionLabelSize = SectionLabelSize::small,
               .segnoMarker = true}},
             {10, {.codaMarker = true, .hidden = true}}}));
}

} // namespace

TEST_F(MarksPage, GlyphsLabelsAndAnchorsOnScreenAndInPrint) {
    show(marksSong());
    // A hidden bar shows none of its markers.
    EXPECT_EQ(glyph(10, MarkerKind::coda), nullptr);
    ASSERT_NE(glyph(6, MarkerKind::coda), nullptr);
    // A coda beside a segno stands 40 right of the segno's base.
    EXPECT_NEAR(glyph(6, MarkerKind::coda)->pos().x() - glyph(6, MarkerKind::segno)->pos().x(), 40, 0.01);
    // A marker and a label are selected before the picture is taken, so it also covers what the
    // page draws for them.
    fx.page->marks().selectMarker(MarkerRef{6, MarkerKind::coda});
    fx.page->marks().selectSection(4);
    fx.frame(2);
    const QRectF area(0, 0, 1300, fx.page->geometry().lineTopY(3));
    expectMatchesReference(picture(area), QStringLiteral("marks_screen"));
    fx.buses.printMode.setVariant(PrintModeVariant::formal);
    fx.frame(4);
    // The formal print variant spaces the pair wider than the screen does, 60 instead of 40.
    EXPECT_NEAR(glyph(6, MarkerKind::coda)->pos().x() - glyph(6, MarkerKind::segno)->pos().x(), 60, 0.01);
    // The height is asked for again rather than taken from `area`, because the print variant may
    // lay the lines out differently.
    expectMatchesReference(picture(QRectF(0, 0, 1300, fx.page->geometry().lineTopY(3))),
                           QStringLiteral("marks_print"));
}

TEST_F(MarksPage, HoverShowsTheAnchorWithoutBuildingThePage) {
    show(marksSong());
    fx.page->marks().selectMarker(MarkerRef{3, MarkerKind::fine});
    fx.frame(2);
    MarkerAnchorItem& anchors = fx.page->marks().glyphs().anchors();
    ASSERT_TRUE(anchors.shown().has_value());
    const QPointF fineDot = anchors.shown()->zu;
    // Counted after the selection has settled, so a difference later can come only from the hover.
    const int builds = fx.page->buildCount();
    moveTo(centreOf(glyph(1, MarkerKind::segno)), Qt::NoButton);
    fx.frame(2);
    EXPECT_EQ(fx.page->marks().state().hoveredMarker, (MarkerRef{1, MarkerKind::segno}));
    ASSERT_TRUE(anchors.shown().has_value());
    // The hovered one wins over the selected one; its dot sits at its bar's top-left corner.
    EXPECT_NE(anchors.shown()->zu, fineDot);
    EXPECT_NEAR(anchors.shown()->zu.x(), fx.page->geometry().barRectForIdx(1).left(), 0.5);
    EXPECT_EQ(fx.page->buildCount(), builds);
    // A spot away from the glyphs ends the hover, and the anchor falls back to the marker that is
    // still selected. No frame is run before the checks, so this has to happen within the move
    // itself.
    moveTo(QPointF(700, 5), Qt::NoButton);
    EXPECT_FALSE(fx.page->marks().state().hoveredMarker.has_value());
    EXPECT_EQ(anchors.shown()->zu, fineDot);
}

TEST_F(MarksPage, MarkerDragFollowsThePointerInSceneUnitsAndReanchorsTheSameGlyph) {
    for (const double z : {1.0, 2.0}) {
        SCOPED_TRACE(z);
        const SongPtr start = songOf(barsWith(8, {{1, {.segnoMarker = true}}}));
        show(start);
        // Both zooms run on the same page; without this the first round's history would spoil the
        // count of undo steps in the second.
        fx.page->document().clearHistory();
        zoom(z);
        QGraphicsProxyWidget* proxy = glyph(1, MarkerKind::segno);
        ASSERT_NE(proxy, nullptr);
        // The cast is unchecked and relies on marker proxies holding a MarkerHitGlyph.
        auto* hit = static_cast<MarkerHitGlyph*>(proxy->widget());
        const QPointF from = centreOf(proxy);
        moveTo(from, Qt::NoButton);
        press(from);
        fx.timers.advance(100ms);
        // The drag has begun through the elapsed time alone, before the pointer moved.
        ASSERT_TRUE(hit->dragging());
        EXPECT_EQ(fx.page->document().selection().marker, (MarkerRef{1, MarkerKind::segno}));
        // 30 right and 12 up in scene units, in three steps.
        for (int i = 1; i <= 3; ++i) {
            moveTo(from + QPointF(10 * i, -4 * i));
            fx.frame(2);
        }
        // The steps reach (10, -4), (20, -8) and (30, -12), and the last is the stored offset at
        // either zoom. Had pixels been stored, zoom 2 would give (60, -24).
        EXPECT_EQ(fx.page->song()->bars[1]->segnoOffset, (Offset{30, -12}));
        EXPECT_NEAR(centreOf(proxy).x() - from.x(), 30, 1);
        // Across the next bar's left edge: the segno belongs to bar 2, drawn where it is.
        const QRectF bar2 = fx.page->geometry().barRectForIdx(2);
        // The distance that brings the pointer 20 inside bar 2. If that bar began at 400 and the
        // glyph's centre were at 150, it would be 270.
        const double dx = bar2.left() + 20 - from.x();
        moveTo(from + QPointF(dx, -12));
        fx.frame(2);
        const Song& moved = *fx.page->song();
        EXPECT_FALSE(moved.bars[1]->segnoMarker);
        EXPECT_TRUE(moved.bars[2]->segnoMarker);
        // The very same proxy must now stand for bar 2: the glyph under the pointer carries the
        // running drag, and a newly made one would not.
        EXPECT_EQ(glyph(2, MarkerKind::segno), proxy);
        EXPECT_TRUE(hit->dragging());
        EXPECT_EQ(hit->barIdx(), 2);
        EXPECT_NEAR(centreOf(proxy).x() - from.x(), dx, 1);
        EXPECT_EQ(fx.page->document().selection().marker, (MarkerRef{2, MarkerKind::segno}));
        // The drag goes on with the same glyph: 10 more to the right.
        moveTo(from + QPointF(dx + 10, -12));
        fx.frame(2);
        EXPECT_NEAR(centreOf(proxy).x() - from.x(), dx + 10, 1);
        release(from + QPointF(dx + 10, -12));
        fx.frame(2);
        EXPECT_FALSE(hit->dragging());
        EXPECT_FALSE(fx.page->marks().state().markerDragging);
        // One undo step for the whole drag.
        ASSERT_EQ(fx.page->document().undoStack().size(), 1);
        fx.page->document().undo();
        EXPECT_EQ(fx.page->song(), start);
    }
}

TEST_F(MarksPage, MarkerDragIsClampedToTheLine) {
    show(songOf(barsWith(8, {{2, {.segnoMarker = true}}})));
    const QPointF from = centreOf(glyph(2, MarkerKind::segno));
    // Far beyond the line in both directions, so both limits take effect and the segno passes from
    // bar 2 to bar 3.
    longPressDrag(from, QPointF(5000, 5000));
    const Offset o = *fx.page->song()->bars[3]->segnoOffset;
    const PageGeometry g = fx.page->geometry();
    // The last bar of the line: its glyph's left edge 20 before the line's end, 14 above a default bar
    // row's bottom.
    const QList<double> lefts = fx.page->lineLayouts().value(0).barLefts;
    // An undragged glyph starts 4 right of its bar's left edge. With that edge at 900 and the
    // line's end at 1200, dx would be 276, as 900 + 4 + 276 = 1180.
    EXPECT_NEAR(lefts[3] + 4 + o.dx, lefts.last() - 20, 0.01);
    EXPECT_NEAR(o.dy, g.lineAboveRowHeight(0) + 17 + g.barHeight() - 4, 0.01);
}

TEST_F(MarksPage, MarkerMenuDeletesTheMarker) {
    show(marksSong());
    const QPointF p = centreOf(glyph(3, MarkerKind::fine));
    moveTo(p, Qt::NoButton);
    press(p, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
    // Runs what the right click posted before the menu is looked for.
    nextTurn();
    EXPECT_EQ(fx.page->document().selection().marker, (MarkerRef{3, MarkerKind::fine}));
    const auto rows = menuRows();
    ASSERT_EQ(rows.size(), 1u);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    nextTurn();
    fx.frame(2);
    EXPECT_FALSE(fx.page->song()->bars[3]->fineMarker);
    // A selection left on the deleted marker would point at something the bar no longer has.
    EXPECT_FALSE(fx.page->document().selection().marker.has_value());
}

TEST(MarkMenus, EntriesAndTheTickOfTheCurrentSize) {
    const CvStrings en(AppLanguage::en);
    const auto marker = markerMenuEntries(en, MarkerKind::segno);
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_EQ(marker[0].value, QStringLiteral("delete"));
    EXPECT_EQ(marker[0].label, en.deleteMarker(MarkerKind::segno));
    for (const SectionLabelSize size :
         {SectionLabelSize::small, SectionLabelSize::medium, SectionLabelSize::large}) {
        const auto entries = sectionLabelMenuEntries(en, size);
        ASSERT_EQ(entries.size(), 6u);
        EXPECT_TRUE(entries[3].isDivider);
        EXPECT_EQ(entries[4].value, QStringLiteral("edit"));
        EXPECT_EQ(entries[5].value, QStringLiteral("delete"));
        const QStringList texts{en.freeTextSizeSmall(), en.freeTextSizeMedium(), en.freeTextSizeLarge()};
        for (int i = 0; i < 3; ++i) {
            // Relies on the enum running small, medium, large from 0, the same order as the menu's
            // first three entries. For medium, just entry 1 carries the tick.
            const bool current = i == int(size);
            EXPECT_EQ(entries[std::size_t(i)].label,
                      current ? texts[i] + QStringLiteral("  \u2713") : texts[i]);
        }
    }
}

TEST_F(MarksPage, SectionLabelEditsInPlace) {
    struct Case {
        const char* name;
        QString typed; // empty: the text is left as it is
        Qt::Key key;
        QString label;
        int undoEntries;
    };
    const Case cases[] = {
        {"Enter submits the trimmed text", QStringLiteral("  Verse 2 "), Qt::Key_Return,
         QStringLiteral("Verse 2"), 1},
        {"Escape cancels", QStringLiteral("Other"), Qt::Key_Escape, QStringLiteral("A"), 0},
        {"an empty submit cancels", QStringLiteral("   "), Qt::Key_Return, QStringLiteral("A"), 0},
        {"the unchanged text ends editing without an undo entry", QString(), Qt::Key_Return,
         QStringLiteral("A"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(songOf(barsWith(8, {{1, {.sectionLabel = QStringLiteral("A")}}})));
        fx.page->document().clearHistory();
        SectionLabelBox* box = labelBox(0, 0);
        ASSERT_NE(box, nullptr);
        const QPointF p = box->sceneBoundingRect().center();
        moveTo(p, Qt::NoButton);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at(p));
        // QTest counts the button as held after a double click: let go, so no later test drags.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(p));
        fx.frame(3);
        // The state names the bar being edited, not the label's place in its line.
        EXPECT_EQ(fx.page->marks().state().editingSection, 1);
        QLineEdit* edit = box->editor();
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->hasFocus());
        // The whole text is selected, so the first key typed replaces it.
        EXPECT_EQ(edit->selectedText(), QStringLiteral("A"));
        // Never narrower than 18, also when empty.
        edit->clear();
        // The least width of the field plus 10 that the box adds around it, so 28 in all.
        EXPECT_GE(box->boundingRect().width(), 18 + 10);
        // The field was cleared just above, so the case without typed text has to put the old
        // label back first.
        edit->setText(c.typed.isNull() ? QStringLiteral("A") : c.typed);
        QTest::keyClick(edit, c.key);
        fx.frame(3);
        EXPECT_FALSE(fx.page->marks().state().editingSection.has_value());
        EXPECT_EQ(fx.page->song()->bars[1]->sectionLabel, c.label);
        EXPECT_EQ(fx.page->document().undoStack().size(), c.undoEntries);
        // The box outlives its editor: the same pointer is still used here after editing has
        // ended.
        EXPECT_EQ(box->editor(), nullptr);
    }
}

// The label's field has the keyboard a frame after the double click; what is typed at once through
// the sheet's view, with no event processed in between, replaces the label (R, D and E are tools'
// keys on the sheet).
TEST_F(MarksPage, KeysTypedAtOnceAfterTheDoubleClickOnALabelAreItsNewText) {
    PageSheetInputs in = fx.inputs();
    // Names the view as the widget that has the sheet's keyboard focus, which is where the keys
    // below are sent.
    in.focusWidget = view;
    fx.page->updateInputs(in);
    window.activateWindow();
    // A widget reports focus only in the active window, so the later hasFocus check depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    show(songOf(barsWith(8, {{1, {.sectionLabel = QStringLiteral("A")}}})));
    int toolRequests = 0;
    QObject::connect(&fx.buses.songTools, &RequestBus::changed, [&] { ++toolRequests; });
    SectionLabelBox* box = labelBox(0, 0);
    ASSERT_NE(box, nullptr);
    const QPointF p = box->sceneBoundingRect().center();
    moveTo(p, Qt::NoButton);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at(p));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(p));
    // Sent to the view, not to the field, and before any frame has run: the page has to keep these
    // letters and hand them to the editor when it opens.
    QTest::keyClicks(view, QStringLiteral("Bridge"));
    fx.frame(3);
    ASSERT_EQ(fx.page->marks().state().editingSection, 1);
    ASSERT_NE(box->editor(), nullptr);
    EXPECT_EQ(box->editor()->text(), QStringLiteral("Bridge"));
    EXPECT_EQ(toolRequests, 0) << "no tool of the sheet was asked for";
    EXPECT_TRUE(box->editor()->hasFocus());
    EXPECT_FALSE(fx.page->keys().typeAhead().awaiting()) << "later keys go to the field directly";
}

TEST_F(MarksPage, SectionLabelDragPushesOneUndoEntryAndMovesToAFreeBar) {
    const SongPtr start = songOf(barsWith(8, {{1, {.sectionLabel = QStringLiteral("A")}}}));
    show(start);
    fx.page->document().clearHistory();
    // Starts clean, so the dirty flag checked below can come only from the drag.
    fx.page->document().setDirty(false);
    SectionLabelBox* box = labelBox(0, 0);
    const QPointF from = box->sceneBoundingRect().center();
    const double barWidth = fx.page->geometry().barRectForIdx(2).width();
    // One bar's width and 10 more carries the label from bar 1 into bar 2, which has no label of
    // its own.
    longPressDrag(from, QPointF(barWidth + 10, 6));
    const Song& moved = *fx.page->song();
    EXPECT_FALSE(moved.bars[1]->sectionLabel.has_value());
    EXPECT_EQ(moved.bars[2]->sectionLabel, QStringLiteral("A"));
    EXPECT_EQ(fx.page->document().selection().section, 2);
    // The move is a change the tab knows of: one undo entry, dirty.
    EXPECT_TRUE(fx.page->document().isDirty());
    ASSERT_EQ(fx.page->document().undoStack().size(), 1);
    fx.page->document().undo();
    EXPECT_EQ(fx.page->song(), start);
}

TEST_F(MarksPage, SectionLabelMenuSetsTheSizeEditsAndDeletes) {
    show(songOf(barsWith(8, {{1, {.sectionLabel = QStringLiteral("A")}}})));
    // Looks the label up again each time, since a new size can change its box and so the point to
    // click.
    const auto openMenu = [&] {
        const QPointF p = labelBox(0, 0)->sceneBoundingRect().center();
        moveTo(p, Qt::NoButton);
        press(p, Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        nextTurn();
        return menuRows();
    };
    auto rows = openMenu();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(fx.page->document().selection().section, 1);
    QTest::mouseClick(rows[2], Qt::LeftButton); // large
    nextTurn();
    fx.frame(2);
    EXPECT_EQ(fx.page->song()->bars[1]->sectionLabelSize, SectionLabelSize::large);
    rows = openMenu();
    ASSERT_EQ(rows.size(), 5u);
    QTest::mouseClick(rows[3], Qt::LeftButton); // edit
    nextTurn();
    fx.frame(3);
    EXPECT_EQ(fx.page->marks().state().editingSection, 1);
    ASSERT_NE(labelBox(0, 0)->editor(), nullptr);
    // Leaves the field without a change, so the next right click meets a plain label again.
    QTest::keyClick(labelBox(0, 0)->editor(), Qt::Key_Escape);
    fx.frame(3);
    rows = openMenu();
    ASSERT_EQ(rows.size(), 5u);
    QTest::mouseClick(rows[4], Qt::LeftButton); // delete
    nextTurn();
    fx.frame(2);
    EXPECT_FALSE(fx.page->song()->bars[1]->sectionLabel.has_value());
    // Deleting the label also drops its selection, which the right click had set.
    EXPECT_FALSE(fx.page->document().selection().section.has_value());
}
