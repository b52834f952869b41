/*
 * Checks popup menus from the placement arithmetic up to whole menus driven by keys and mouse. A
 * menu is opened with openWith, which stores each answer the popup delivers; the fixture then
 * finds the visible panels in the window, sends them events and ends the event-loop turn before it
 * reads the answers. The turn matters twice: answers and deletions can be queued, and a second
 * menu asked for in the same turn is refused. Most tests therefore follow the order open, act,
 * nextTurn, compare. Others cover submenus, header widgets, settings, resizing and the area that
 * gets repainted.
 */
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "widgets/popup_rows.h"
#include "widgets/popups.h"
#include "widgets/widget_test_app.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace cv;
using popup::Panel;

namespace {

struct PlaceCase {
    const char* what;
    QSizeF panel;
    QPointF anchor;
    QPointF expected;
};

// Window 400 × 300.
const PlaceCase placeCases[] = {
    {"fits where asked", {100, 80}, {50, 40}, {50, 40}},
    {"10 px from the right edge flips to end at the anchor", {100, 80}, {390, 40}, {290, 40}},
    {"wider than the room left of the anchor sits 8 px from the right", {150, 80}, {120, 40}, {120, 40}},
    {"flipped but too wide for the left side", {200, 80}, {250, 40}, {50, 40}},
    {"too wide on both sides keeps 8 px from the right edge", {300, 80}, {200, 40}, {92, 40}},
    {"bottom past H - 8 moves up", {100, 80}, {50, 250}, {50, 212}},
    {"taller than H - 16 starts at y = 8", {100, 290}, {50, 100}, {50, 8}},
    {"near the top-left corner keeps 8 px", {100, 80}, {2, 3}, {8, 8}},
};

TEST(PopupPlacement, KeepsThePanelInsideTheWindow) {
    for (const PlaceCase& c : placeCases) {
        SCOPED_TRACE(c.what);
        // A panel keeps 8 px from the window's edges. One that would pass x = 392 is first flipped
        // to end at its anchor: at 390 with width 100 it starts at 290. If the flipped panel would
        // start too far left, it is put against the right margin instead: 400 - 8 - 300 = 92.
        // Downwards it is only shifted: 300 - 8 - 80 = 212. A panel of height 290 exceeds the 284
        // px available and starts at 8.
        EXPECT_EQ(popup::placePanel({400, 300}, c.panel, c.anchor), c.expected);
    }
}

// Every answer a popup's result delivers to its continuations.
template <class T> struct Answers { std::vector<std::optional<T>> got; };

// Opens a menu and adds each delivered answer to the list. Keeping them all, and not just the
// last, lets a test tell one answer from two.
template <class T>
void openWith(Answers<T>& answers, QWidget* context, const std::vector<CvMenuEntry<T>>& entries,
              QPointF anchor, const CvSurface& surface, CvPopupOptions<T> options = {}) {
    CvPopupMenu::show<T>(context, entries, anchor, surface, std::move(options))
        .then([&answers](const std::optional<T>& v) { answers.got.push_back(v); });
}

class PopupMenuTest : public ::testing::Test {
  public:
    void SetUp() override {
        window.resize(600, 400);
        window.show();
        window.activateWindow();
        // The keyboard tests need an active window, since a panel gets the focus only there.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        nextTurn();
    }
    // Ends the turn of the test's last open and runs what is still queued before the window goes
    // away.
    void TearDown() override { nextTurn(); }

    // Lets queued calls run, which ends the current event-loop turn.
    static void nextTurn() {
        QCoreApplication::sendPostedEvents();
        // Outside a running event loop Qt holds back deleteLater() unless deferred deletes are
        // asked for by type, so the general call above does not cover them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Hidden panels are left out, so a closed menu that still waits for its deletion does not
    // count as open.
    std::vector<Panel*> openPanels() const {
        std::vector<Panel*> out;
        for (Panel* p : window.findChildren<Panel*>())
            if (p->isVisible()) out.push_back(p);
        return out;
    }
    // A wrong count is recorded as a failure but does not stop the test. With no panel the result
    // is null, so a caller that goes on to use it should assert first.
    Panel* onlyPanel() const {
        auto panels = openPanels();
        EXPECT_EQ(panels.size(), 1u);
        return panels.empty() ? nullptr : panels.front();
    }
    // Headers and dividers are not MenuRows, so positions here differ from entry indices: for
    // mixedEntries() row 1 is entry 3 and row 3 is entry 6.
    static std::vector<popup::MenuRow*> rowsOf(Panel* p) {
        std::vector<popup::MenuRow*> rows;
        for (auto* r : p->findChildren<popup::MenuRow*>())
            rows.push_back(r);
        return rows;
    }
    static void key(Panel* p, Qt::Key k) { QTest::keyClick(p, k); }

    // A mouse action delivered where the window system would: to the topmost widget at `pos`.
    void mouseAt(QTest::MouseAction action, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* target = window.childAt(pos);
        // childAt() finds children only and returns null over bare window, which then gets the
        // event itself.
        if (!target) target = &window;
        QTest::mouseEvent(action, target, button, {}, target->mapFrom(&window, pos));
    }

    QWidget window;
};

// The tests rely on the positions: 0 is the header, 2 and 5 are dividers and 3 is disabled, which
// leaves 1, 4 and 6 selectable.
std::vector<CvMenuEntry<int>> mixedEntries() {
    using E = CvMenuEntry<int>;
    return {
        E::sectionHeader("Section"),
        {.value = 1, .label = "One", .shortcut = QStringLiteral("⌘1")},
        E::divider(),
        {.value = 2, .label = "Two (off)", .enabled = false},
        {.value = 3, .label = "Three"},
        E::divider(),
        {.value = 4, .label = "Four", .shortcut = QStringLiteral("⇧⌘4")},
    };
}

TEST_F(PopupMenuTest, ArrowKeysSkipDividersHeadersAndDisabledRowsAndWrap) {
    Answers<int> answers;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome());
    Panel* panel = onlyPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->hasFocus());
    auto* level = panel->level();
    EXPECT_EQ(level->highlighted(), 1); // the first selectable entry

    struct Step {
        Qt::Key key;
        int expected;
    };
    // Down runs through 4 and 6 and wraps to 1; the first Up wraps back to 6, and the last one
    // does so again.
    const Step steps[] = {{Qt::Key_Down, 4}, {Qt::Key_Down, 6}, {Qt::Key_Down, 1}, {Qt::Key_Up, 6},
                          {Qt::Key_Up, 4},   {Qt::Key_Up, 1},   {Qt::Key_Up, 6}};
    for (const Step& s : steps) {
        key(panel, s.key);
        EXPECT_EQ(level->highlighted(), s.expected);
    }
    // Holding the key: repeats pass on and move nothing.
    QTest::keyEvent(QTest::Press, panel, Qt::Key_Down, Qt::NoModifier, -1);
    // The last argument marks the event as an auto-repeat. The first press moved the highlight
    // from 6 round to 1, and the repeat must leave it there.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(panel, &repeat);
    EXPECT_EQ(level->highlighted(), 1);

    // Moves from entry 1 to entry 4, whose value is 3; the answer is the entry's value and not its
    // index.
    key(panel, Qt::Key_Down);
    key(panel, Qt::Key_Return);
    nextTurn();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], 3);
    EXPECT_TRUE(openPanels().empty());
}

TEST_F(PopupMenuTest, EscapeClickOutsideAndOnReadyAnswerNothingExactlyOnce) {
    struct Case {
        const char* what;
        // The close function is passed in because it exists only once the menu is open, while the
        // table is built before that.
        std::function<void(PopupMenuTest&, Panel*, std::function<void()>&)> act;
    };
    const Case cases[] = {
        {"Escape", [](PopupMenuTest&, Panel* p, auto&) { QTest::keyClick(p, Qt::Key_Escape); }},
        {"left click outside",
         [](PopupMenuTest& t, Panel*, auto&) {
             t.mouseAt(QTest::MouseClick, {580, 380});
         }},
        {"the close function handed to onReady", [](PopupMenuTest&, Panel*, auto& close) { close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answers<int> answers;
        std::function<void()> close;
        openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome(),
                      {.onReady = [&](std::function<void()> f) { close = f; }});
        // Checked right after the open, with no turn in between: onReady is called during show.
        ASSERT_TRUE(close);
        Panel* panel = onlyPanel();
        c.act(*this, panel, close);
        close(); // a second completion changes nothing
        nextTurn();
        ASSERT_EQ(answers.got.size(), 1u);
        EXPECT_EQ(answers.got[0], std::nullopt);
        EXPECT_TRUE(openPanels().empty());
        nextTurn();
    }
}

TEST_F(PopupMenuTest, ClickOnARowAnswersItsValueAndLaterClosingKeepsIt) {
    Answers<int> answers;
    std::function<void()> close;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome(),
                  {.onReady = [&](std::function<void()> f) { close = f; }});
    auto rows = rowsOf(onlyPanel());
    ASSERT_EQ(rows.size(), 4u);
    QTest::mouseClick(rows[1], Qt::LeftButton); // "Two (off)" is disabled: nothing
    EXPECT_TRUE(answers.got.empty());
    // Row 3 is "Four", the last of the four rows, and its value is 4.
    QTest::mouseClick(rows[3], Qt::LeftButton);
    // The menu already has its answer, so closing it now must not add a second one or turn the 4
    // into none.
    close();
    nextTurn();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], 4);
}

TEST_F(PopupMenuTest, RightPressOutsideANormalMenuNeitherClosesItNorReachesBelow) {
    // Created before the menu opens, so the menu's barrier lies above the button and is what
    // mouseAt finds at that position.
    QPushButton below("below", &window);
    below.setGeometry(400, 300, 120, 40);
    below.show();
    QSignalSpy pressed(&below, &QPushButton::pressed);
    Answers<int> answers;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome());
    mouseAt(QTest::MousePress, {450, 320}, Qt::RightButton);
    mouseAt(QTest::MouseRelease, {450, 320}, Qt::RightButton);
    nextTurn();
    EXPECT_TRUE(answers.got.empty());
    mouseAt(QTest::MouseClick, {450, 320});
    nextTurn();
    // Covers the left click as well: it closes the menu but is used up by that and does not press
    // the button.
    EXPECT_EQ(pressed.count(), 0);
    ASSERT_EQ(answers.got.size(), 1u); // the left click closed it
    EXPECT_EQ(answers.got[0], std::nullopt);
}

TEST_F(PopupMenuTest, PassthroughMenuClosesOnAnyPressThatStillReachesTheViewBelow) {
    QPushButton below("below", &window);
    below.setGeometry(400, 300, 120, 40);
    below.show();
    QSignalSpy pressed(&below, &QPushButton::pressed);
    Answers<int> answers;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::sheet(),
                  {.passthroughOutsideTaps = true});
    Panel* panel = onlyPanel();
    ASSERT_TRUE(panel);
    // A press inside the menu keeps it open.
    QTest::mousePress(panel, Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(panel, Qt::LeftButton, {}, {5, 5});
    EXPECT_TRUE(answers.got.empty());
    // The button gets the click directly, not through mouseAt. The menu has to notice a press that
    // was delivered to another widget, and the button must still react to it.
    QTest::mouseClick(&below, Qt::LeftButton);
    nextTurn();
    EXPECT_EQ(pressed.count(), 1);
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], std::nullopt);
}

TEST_F(PopupMenuTest, ASecondOpenInTheSameTurnIsRefusedAndTheNextTurnOpens) {
    Answers<int> first, second, third;
    openWith<int>(first, &window, mixedEntries(), {20, 20}, CvSurface::chrome());
    openWith<int>(second, &window, mixedEntries(), {200, 20}, CvSurface::chrome());
    EXPECT_EQ(openPanels().size(), 1u);
    EXPECT_TRUE(second.got.empty()); // answered after the current event, not inside show
    nextTurn();
    ASSERT_EQ(second.got.size(), 1u);
    EXPECT_EQ(second.got[0], std::nullopt);
    // The refusal touches only the second request; the first menu stays open and unanswered.
    EXPECT_TRUE(first.got.empty());

    openWith<int>(third, &window, mixedEntries(), {200, 20}, CvSurface::chrome());
    // In the new turn the open succeeds, and the first menu is not closed by it, so two panels are
    // visible.
    EXPECT_EQ(openPanels().size(), 2u);
}

// "More" has children and no value of its own. Its children sit at 0 and 2 with a divider between
// them.
std::vector<CvMenuEntry<QString>> nestedEntries() {
    using E = CvMenuEntry<QString>;
    return {
        {.value = "a", .label = "Alpha"},
        {.label = "More",
         .children = {{.value = "b1", .label = "Beta one"},
                      E::divider(),
                      {.value = "b2", .label = "Beta two"}}},
        {.value = "c", .label = "Gamma"},
    };
}

TEST_F(PopupMenuTest, SubmenuOpensToTheSideAnswersForTheWholeMenuAndEscapeClosesOnlyIt) {
    Answers<QString> answers;
    openWith<QString>(answers, &window, nestedEntries(), {20, 20}, CvSurface::chrome());
    Panel* root = onlyPanel();
    key(root, Qt::Key_Down);
    key(root, Qt::Key_Return); // Enter on an entry with children opens it and answers nothing yet
    auto panels = openPanels();
    ASSERT_EQ(panels.size(), 2u);
    // The order in which panels are found says nothing about which is the submenu, so it is picked
    // as the one that is not the root.
    Panel* sub = panels[0] == root ? panels[1] : panels[0];
    EXPECT_TRUE(answers.got.empty());
    QWidget* moreRow = root->rowAt(1);
    const QPoint rowTopRight = moreRow->mapTo(&window, QPoint(moreRow->width(), 0));
    // The submenu starts level with its row and overlaps the row's right end by 2 px.
    EXPECT_EQ(sub->geometry().topLeft(), rowTopRight - QPoint(2, 0));
    EXPECT_TRUE(sub->hasFocus());
    EXPECT_EQ(sub->level()->highlighted(), 0);

    key(sub, Qt::Key_Escape);
    nextTurn();
    EXPECT_EQ(openPanels().size(), 1u);
    EXPECT_TRUE(root->hasFocus());
    // The root's highlight stays on "More", so the Right key below opens the same submenu again.
    EXPECT_EQ(root->level()->highlighted(), 1);
    EXPECT_TRUE(answers.got.empty());

    key(root, Qt::Key_Right);
    sub = root->level()->submenu()->panel();
    // Goes from child 0 to child 2, so Return answers "b2" for the whole menu and both panels
    // close.
    key(sub, Qt::Key_Down); // skips the divider
    key(sub, Qt::Key_Return);
    nextTurn();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], QStringLiteral("b2"));
    EXPECT_TRUE(openPanels().empty());
}

TEST_F(PopupMenuTest, HoverOpensASubmenuAndClosingTheParentClosesIt) {
    Answers<QString> answers;
    openWith<QString>(answers, &window, nestedEntries(), {20, 20}, CvSurface::chrome());
    Panel* root = onlyPanel();
    // From the window's far corner first: Qt drops a move to where the pointer already stands, which
    // an earlier test may have left on this very row.
    QTest::mouseMove(&window, QPoint(window.width() - 1, window.height() - 1));
    QTest::mouseMove(root->rowAt(1));
    nextTurn();
    ASSERT_EQ(openPanels().size(), 2u);
    EXPECT_EQ(root->level()->highlighted(), 1);
    QTest::mouseMove(root->rowAt(2)); // a row without children closes the submenu
    // Checked without a turn in between: the submenu closes during the mouse move itself.
    EXPECT_EQ(openPanels().size(), 1u);
    QTest::mouseMove(root->rowAt(1));
    nextTurn();
    ASSERT_EQ(openPanels().size(), 2u);
    mouseAt(QTest::MouseClick, {580, 380});
    nextTurn();
    EXPECT_TRUE(openPanels().empty());
    // One click outside closes both panels and still gives one answer, not one for each level.
    ASSERT_EQ(answers.got.size(), 1u);
}

TEST_F(PopupMenuTest, LeftArrowInARootMenuActsOnlyAsTheAltDismissKey) {
    for (bool withAlt : {false, true}) {
        SCOPED_TRACE(withAlt);
        Answers<int> answers;
        CvPopupOptions<int> options;
        if (withAlt) options.altDismissKey = Qt::Key_Left;
        openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome(), options);
        key(onlyPanel(), Qt::Key_Left);
        nextTurn();
        EXPECT_EQ(answers.got.size(), withAlt ? 1u : 0u);
        // Without the extra key the menu is still open, so it is closed here; otherwise the next
        // round would find two panels.
        if (!withAlt) key(onlyPanel(), Qt::Key_Escape);
        nextTurn();
    }
}

TEST_F(PopupMenuTest, HeaderFieldKeepsArrowsButEscapeStillDismisses) {
    Answers<int> answers;
    QPointer<QLineEdit> field;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome(),
                  {.headerBuilder = [&](auto, auto) {
                      field = new QLineEdit;
                      return field.data();
                  }});
    ASSERT_TRUE(field);
    Panel* panel = onlyPanel();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    // The key went to the field, so the highlight stays on entry 1, where it was when the menu
    // opened.
    EXPECT_EQ(panel->level()->highlighted(), 1); // only the menu's own focus moves the highlight
    QTest::keyClick(field, Qt::Key_Escape);
    nextTurn();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], std::nullopt);
}

TEST_F(PopupMenuTest, StepperPopupWithoutEntriesHasNoCloseRowAndEnterDismisses) {
    Answers<int> answers;
    openWith<int>(answers, &window, {}, {20, 20}, CvSurface::sheet(),
                  {.headerBuilder =
                       [](auto choose, auto) {
                           auto* b = new QPushButton("7");
                           QObject::connect(b, &QPushButton::clicked, [choose] { choose(7); });
                           return b;
                       },
                   .passthroughOutsideTaps = true});
    Panel* panel = onlyPanel();
    // A sheet popup with passthrough normally has a close row, which is a DotRow; without entries
    // there is none.
    EXPECT_TRUE(panel->findChildren<popup::DotRow*>().isEmpty());
    EXPECT_EQ(panel->level()->highlighted(), std::nullopt);
    key(panel, Qt::Key_Down);
    EXPECT_EQ(panel->level()->highlighted(), std::nullopt);
    // Nothing is highlighted, so there is no value to choose and Enter closes the popup with none.
    key(panel, Qt::Key_Enter);
    nextTurn();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], std::nullopt);
}

TEST_F(PopupMenuTest, HeaderChooseAnswersTheWholePopup) {
    Answers<int> answers;
    QPointer<QPushButton> button;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::sheet(),
                  {.headerBuilder =
                       [&](auto choose, auto) {
                           button = new QPushButton("7");
                           QObject::connect(button, &QPushButton::clicked, [choose] { choose(7); });
                           return button.data();
                       },
                   .passthroughOutsideTaps = true});
    ASSERT_TRUE(button);
    EXPECT_EQ(onlyPanel()->findChildren<popup::DotRow*>().size(), 2); // close row and section header
    // 7 is not the value of any entry: the header's choose function can answer with any value of
    // the popup's type.
    QTest::mouseClick(button, Qt::LeftButton);
    nextTurn();
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], 7);
}

TEST_F(PopupMenuTest, CloseRowSpeaksTheLanguageOfTheSettings) {
    struct Case {
        AppLanguage language;
        const char* text;
    };
    const Case cases[] = {{AppLanguage::de, "Esc / Schließen"},
                          {AppLanguage::en, "Esc / Close"},
                          {AppLanguage::es, "Esc / Cerrar"},
                          {AppLanguage::it, "Esc / Chiudi"}};
    for (const Case& c : cases) {
        MemoryPreferenceStore store;
        AppSettingsController controller(AppSettings{.language = c.language}, store);
        auto* scope = new AppSettingsScope(controller, &window);
        Answers<int> answers;
        openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::sheet(),
                      {.passthroughOutsideTaps = true});
        const auto rows = onlyPanel()->findChildren<popup::DotRow*>();
        ASSERT_FALSE(rows.isEmpty());
        // The close row is found before the section header, which is a DotRow too.
        EXPECT_EQ(rows.front()->text(), QString::fromUtf8(c.text));
        key(onlyPanel(), Qt::Key_Escape);
        nextTurn();
        // The scope is a child of the window, which outlives this round's controller, so it is
        // deleted by hand before the controller goes. That also keeps it from the next language's
        // round.
        delete scope;
    }
}

TEST_F(PopupMenuTest, RowHeights) {
    using E = CvMenuEntry<int>;
    struct Case {
        E entry;
        std::optional<double> itemHeight;
        int expected;
    };
    // One line gives 28 and two lines give 44. A height set on the entry itself replaces the 44
    // with 24, and the popup's itemHeight replaces the 28 with 25.
    const Case cases[] = {
        {{.value = 1, .label = "plain"}, std::nullopt, 28},
        {{.value = 1, .label = "two\nlines"}, std::nullopt, 44},
        {E{.value = 1, .label = "two\nlines"}.copyWith(24), std::nullopt, 24},
        {{.value = 1, .label = "plain"}, 25, 25},
    };
    for (const Case& c : cases) {
        Answers<int> answers;
        openWith<int>(answers, &window, {c.entry}, {20, 20}, CvSurface::chrome(),
                      {.itemHeight = c.itemHeight});
        auto rows = rowsOf(onlyPanel());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->height(), c.expected) << c.entry.label.toStdString();
        key(onlyPanel(), Qt::Key_Escape);
        nextTurn();
    }
}

TEST_F(PopupMenuTest, PopupNearTheWindowEdgeStaysInsideAndFollowsAResize) {
    Answers<int> answers;
    openWith<int>(answers, &window, mixedEntries(), {590, 390}, CvSurface::chrome(), {.width = 200});
    Panel* panel = onlyPanel();
    EXPECT_GE(panel->width(), 200);
    EXPECT_TRUE(window.rect().adjusted(8, 8, -8, -8).contains(panel->geometry()));
    // QRect::right() is the last column inside the rectangle, so adding 1 gives the edge. The same
    // goes for bottom() below.
    EXPECT_EQ(panel->geometry().right() + 1, 590);  // flipped to end at the anchor
    EXPECT_EQ(panel->geometry().bottom() + 1, 392); // moved up to 8 px above the bottom
    window.resize(600, 300);
    // The panel has moved by the time resize() returns: 300 - 8 = 292. No turn is run in between.
    EXPECT_EQ(panel->geometry().bottom() + 1, 292);
}

TEST_F(PopupMenuTest, RightColumnAnswersByMouseOnlyWithoutFollowingChildren) {
    using E = CvMenuEntry<int>;
    Answers<int> answers;
    openWith<int>(
        answers, &window, {{.value = 1, .label = "Viertel"}, {.value = 2, .label = "Achtel"}}, {20, 20},
        CvSurface::chrome(),
        {.columnHeaderLeft = QStringLiteral("Noten"),
         .columnHeaderRight = QStringLiteral("Pausen"),
         .entriesRight = {{.value = 10, .label = "Viertelpause", .children = {{.value = 11, .label = "x"}}},
                          E::divider(),
                          {.value = 20, .label = "Achtelpause"}}});
    Panel* panel = onlyPanel();
    auto rows = rowsOf(panel);
    // The left column's rows come first: 0 and 1 are on the left, 2 and 3 on the right, and the
    // divider is not counted.
    ASSERT_EQ(rows.size(), 4u);
    key(panel, Qt::Key_Down);
    key(panel, Qt::Key_Down);
    // The first Down goes to row 1 and the second wraps to 0, without visiting the right column.
    EXPECT_EQ(panel->level()->highlighted(), 0); // the keyboard stays in the left column
    popup::MenuRow* rest = rows[2];
    EXPECT_GT(rest->mapTo(&window, QPoint()).x(), rows[0]->mapTo(&window, QPoint(rows[0]->width(), 0)).x());
    // This entry has a child, but a click in the right column answers its own value, 10, and opens
    // no submenu.
    QTest::mouseClick(rest, Qt::LeftButton);
    nextTurn();
    EXPECT_EQ(openPanels().size(), 0u);
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0], 10);
}

TEST_F(PopupMenuTest, ShowcaseIsAPassivePictureOfTheMenu) {
    // The picture has no parent, so the pointer owns it. It is not part of the window either,
    // which is why the panel count at the end is 1.
    std::unique_ptr<QWidget> picture(CvPopupMenu::showcase<int>(mixedEntries(), {}, CvSurface::chrome()));
    auto* panel = qobject_cast<Panel*>(picture.get());
    ASSERT_TRUE(panel);
    // Without a level there is no highlight and nothing for keys to act on.
    EXPECT_EQ(panel->level(), nullptr);
    EXPECT_EQ(panel->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(rowsOf(panel).size(), 4u);
    EXPECT_EQ(panel->findChildren<popup::DotRow*>().size(), 1); // the section header, no close row
    EXPECT_GE(panel->width(), panel->sizeHint().width());
    // It takes no part in the once-per-turn rule.
    Answers<int> answers;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome());
    EXPECT_EQ(openPanels().size(), 1u);
}

TEST_F(PopupMenuTest, BarrierHoverReportsWindowPositions) {
    Answers<int> answers;
    std::vector<QPoint> hovered;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome(),
                  {.onBarrierHover = [&](QPoint p) { hovered.push_back(p); }});
    // A move from somewhere else: a pointer already at the target (left there by another test)
    // makes no move event.
    QTest::mouseMove(&window, {390, 290});
    QTest::mouseMove(&window, {400, 300});
    ASSERT_FALSE(hovered.empty());
    // Only the last report is compared, since the move to the starting position may be reported
    // too.
    EXPECT_EQ(hovered.back(), QPoint(400, 300));
}

// A widget that keeps the area it was asked to paint.
class PaintedArea : public QWidget {
  public:
    using QWidget::QWidget;
    QRegion painted;

  protected:
    // Regions are added up, because one change can reach the widget as several paint events.
    void paintEvent(QPaintEvent* e) override { painted += e->region(); }
};

TEST_F(PopupMenuTest, OpeningAndClosingRepaintOnlyTheMenusAreaOfTheWindowBelow) {
    auto* below = new PaintedArea(&window);
    below->setGeometry(window.rect());
    below->show();
    // Placed at the bottom of the window's stack, so that it is painted only where something above
    // it changes or shows it through.
    below->lower();
    // Forgets earlier painting, lets the pending repaints happen and returns the area they
    // covered, so each call reports only what changed since the last one.
    const auto painted = [&] {
        below->painted = QRegion();
        // The window's repaint of what changed, as its next frame does it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return below->painted;
    };
    // The new widget's first full paint is used up here; otherwise it would count as painted by
    // the opening menu, and the far corner with it.
    painted();
    Answers<int> answers;
    openWith<int>(answers, &window, mixedEntries(), {20, 20}, CvSurface::chrome());
    Panel* panel = onlyPanel();
    ASSERT_NE(panel, nullptr);
    const QPoint inMenu = panel->geometry().center();
    const QPoint farAway(window.width() - 10, window.height() - 10);
    // The 30 px around the panel leave room for its shadow, so a repaint of the shadow cannot
    // reach the point that must stay unpainted.
    ASSERT_FALSE(panel->geometry().adjusted(-30, -30, 30, 30).contains(farAway));
    const QRegion opened = painted();
    EXPECT_TRUE(opened.contains(inMenu)) << "the shadow lets the window below show through";
    EXPECT_FALSE(opened.contains(farAway)) << "the barrier over the rest of the window draws nothing";
    QTest::keyClick(panel, Qt::Key_Escape);
    nextTurn();
    ASSERT_EQ(answers.got.size(), 1u);
    const QRegion closed = painted();
    EXPECT_TRUE(closed.contains(inMenu));
    EXPECT_FALSE(closed.contains(farAway)) << "nor does its end";
}

} // namespace
