/*
 * Checks how modals shown over a window take over its input and give it back. Most tests open a
 * modal through the fixture, which builds a small panel and keeps pointers to its widgets, then
 * send keys and clicks and look at three things: the asynchronous answer, the focus, and counters
 * on the page below. Closing and focus changes may finish in posted events, so the tests run those
 * before they check the outcome. The last two tests use windows of their own, for a window that is
 * deleted and for the placement of layers and content.
 */
#include "widgets/modal_host.h"
#include "widgets/widget_test_app.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <set>

using namespace cv;

namespace {

// One handled event can post another, so a single pass may stop halfway through a chain such as
// close, hand back the focus, open the next modal. Eight rounds are a fixed bound, so the helper
// returns even if events keep coming.
void runPosted() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A widget under the veil that counts the keys it gets.
class KeyRecorder : public QWidget {
  public:
    using QWidget::QWidget;
    int keys = 0;

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        ++keys;
        // An accepted key is not passed on to the parent widget, so it is counted here and goes no
        // further.
        e->accept();
    }
};

// The widgets of one modal's content, for the test to drive.
struct Content {
    // These pointers are null until the content is built and turn null again when the widgets are
    // deleted, so a null panel also tells that a waiting modal has not been opened yet.
    QPointer<QWidget> panel;
    QPointer<QLineEdit> field;
    QPointer<QPushButton> first;
    QPointer<QPushButton> second;
    // Set when the builder runs; it lets a test answer or dismiss the modal from outside, without
    // a click or a key.
    std::optional<ModalReply<QString>> reply;
    int ownShortcuts = 0;
};

// A window with a page below the veil: a text field, a key recorder, a button, and the window's
// shortcuts Ctrl+S (a QShortcut) and Ctrl+K (a QAction).
class ModalHostTest : public ::testing::Test {
  public:
    void SetUp() override {
        window.resize(600, 400);
        auto* layout = new QVBoxLayout(&window);
        pageField = new QLineEdit(&window);
        pageKeys = new KeyRecorder(&window);
        pageKeys->setFocusPolicy(Qt::StrongFocus);
        pageKeys->setMinimumHeight(40);
        pageButton = new QPushButton(QStringLiteral("below"), &window);
        layout->addWidget(pageField);
        layout->addWidget(pageKeys);
        layout->addWidget(pageButton);
        QObject::connect(pageButton, &QPushButton::clicked, [this] { ++pageClicks; });
        auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
        // With this context the shortcut fires wherever in the window the focus is. A modal's
        // widgets belong to the same window, so Ctrl+S typed there would count as a save unless
        // the modal stops it.
        save->setContext(Qt::WindowShortcut);
        QObject::connect(save, &QShortcut::activated, [this] { ++saves; });
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        window.addAction(action);
        QObject::connect(action, &QAction::triggered, [this] { ++actions; });
        window.show();
        window.activateWindow();
        // QApplication::focusWidget() and window shortcuts work only with an active window, so
        // without this wait the focus checks would depend on the window system's timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        pageField->setFocus();
        runPosted();
    }

    // Opens a modal whose content has a text field and two buttons; with `focusField` the content
    // asks for the focus on its field.
    AsyncResult<std::optional<QString>> open(Content& c, ModalOptions options = {}, bool focusField = true) {
        // The builder and the shortcut's handler hold `c` by reference, so it must still exist
        // whenever they run. For a modal that waits, the builder runs only when its turn comes,
        // long after this call has returned.
        return showModal<QString>(
            &window,
            [&c, focusField](const ModalReply<QString>& reply) {
                c.reply = reply;
                auto* panel = new QWidget;
                panel->setObjectName(QStringLiteral("Panel"));
                auto* layout = new QVBoxLayout(panel);
                layout->addWidget(new QLabel(QStringLiteral("A question"), panel));
                c.field = new QLineEdit(panel);
                c.first = new QPushButton(QStringLiteral("First"), panel);
                c.second = new QPushButton(QStringLiteral("Second"), panel);
                layout->addWidget(c.field);
                layout->addWidget(c.first);
                layout->addWidget(c.second);
                auto* own = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), panel);
                // Fires only while the focus is in the panel or one of its children, so it belongs
                // to the modal and not to the window.
                own->setContext(Qt::WidgetWithChildrenShortcut);
                QObject::connect(own, &QShortcut::activated, [&c] { ++c.ownShortcuts; });
                QObject::connect(c.first, &QPushButton::clicked,
                                 [reply] { reply.answer(QStringLiteral("first")); });
                // The button answers "first" and the Enter action "enter", so the answer's text
                // tells a test which of the two ways was taken.
                reply.onEnter([reply] { reply.answer(QStringLiteral("enter")); });
                // The panel is still hidden and without a parent here, so this records the field
                // as the panel's choice; the focus itself moves once the panel is shown.
                if (focusField) c.field->setFocus();
                c.panel = panel;
                return panel;
            },
            std::move(options));
    }

    ModalHost& host() { return *ModalHost::of(&window); }
    // The panel's parent is the layer that covers the window. The result is null when the panel
    // was not built or is already gone.
    QWidget* layerOf(const Content& c) const { return c.panel ? c.panel->parentWidget() : nullptr; }
    static QWidget* focus() { return QApplication::focusWidget(); }

    QWidget window;
    QLineEdit* pageField = nullptr;
    KeyRecorder* pageKeys = nullptr;
    QPushButton* pageButton = nullptr;
    int pageClicks = 0;
    int saves = 0;
    int actions = 0;
};

enum class Gesture { escape, clickBeside, clickOnPanel };

// One row of the table below: the option, the gesture tried on it, and whether the modal is
// expected to close.
struct DismissCase {
    const char* what;
    bool dismissible;
    Gesture gesture;
    bool closes;
};

const DismissCase dismissCases[] = {
    {"Escape closes a dismissible modal", true, Gesture::escape, true},
    {"a click on the veil closes a dismissible modal", true, Gesture::clickBeside, true},
    {"a click on the panel's own space does not", true, Gesture::clickOnPanel, false},
    {"Escape leaves a modal that is not dismissible", false, Gesture::escape, false},
    {"a click on the veil leaves a modal that is not dismissible", false, Gesture::clickBeside, false},
};

} // namespace

// All cases share one window, so each round ends with dismissAll() and a run of the posted events;
// a modal left open by one case would otherwise lie under the next.
TEST_F(ModalHostTest, EscapeAndClicksBesideCloseOnlyADismissibleModal) {
    for (const DismissCase& t : dismissCases) {
        SCOPED_TRACE(t.what);
        Content c;
        ModalOptions options;
        options.dismissible = t.dismissible;
        const auto answer = open(c, options);
        QWidget* layer = layerOf(c);
        ASSERT_NE(layer, nullptr);
        // The veil lies over the page: what is under the pointer there is the layer.
        const QPoint overButton = pageButton->mapTo(&window, pageButton->rect().center());
        // If the panel covered this point, the click meant for the veil would land on the panel.
        // The point is mapped first because the panel's geometry is in the layer's coordinates.
        ASSERT_FALSE(c.panel->geometry().contains(layer->mapFrom(&window, overButton)));
        EXPECT_EQ(window.childAt(overButton), layer);
        switch (t.gesture) {
        case Gesture::escape:
            QTest::keyClick(focus(), Qt::Key_Escape);
            break;
        case Gesture::clickBeside:
            // The click goes to whatever widget is found at that point, as a real one would. A
            // veil that left the button uncovered would show up as a page click.
            QTest::mouseClick(window.childAt(overButton), Qt::LeftButton, {},
                              window.childAt(overButton)->mapFrom(&window, overButton));
            break;
        case Gesture::clickOnPanel:
            // (2, 2) lies in the margin of the panel's layout, so the panel itself gets the click
            // and not one of its children.
            QTest::mouseClick(c.panel, Qt::LeftButton, {}, QPoint(2, 2));
            break;
        }
        runPosted();
        EXPECT_EQ(answer.isComplete(), t.closes);
        if (t.closes) {
            // The value has two levels of optional: the outer one is empty until the modal is
            // finished, the inner one is empty when it was closed without an answer.
            EXPECT_EQ(*answer.value(), std::nullopt) << "closed without an answer";
        }
        EXPECT_EQ(host().isOpen(), !t.closes);
        EXPECT_EQ(pageClicks, 0) << "the click never reaches the page";
        host().dismissAll();
        runPosted();
    }
}

TEST_F(ModalHostTest, EnterRunsTheEnterActionUnlessATextFieldHasTheFocus) {
    struct Case {
        const char* what;
        bool focusField;
        bool answers;
    } const cases[] = {
        {"Enter in a text field stays with the field", true, false},
        {"Enter elsewhere runs the modal's action", false, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        Content c;
        const auto answer = open(c, {}, t.focusField);
        ASSERT_NE(focus(), nullptr);
        EXPECT_EQ(focus() == c.field, t.focusField);
        // The key goes to the focused widget in both cases. With the focus on the field the modal
        // stays open and unanswered; elsewhere the key ends in the action registered through
        // onEnter.
        QTest::keyClick(focus(), Qt::Key_Return);
        runPosted();
        EXPECT_EQ(answer.isComplete(), t.answers);
        if (t.answers) {
            EXPECT_EQ(answer.value(), std::optional<std::optional<QString>>(QStringLiteral("enter")));
        }
        host().dismissAll();
        runPosted();
    }
}

TEST_F(ModalHostTest, TheFocusIsTakenOnOpeningAndHandedBackOnClosing) {
    ASSERT_EQ(focus(), pageField);
    Content c;
    const auto answer = open(c);
    EXPECT_EQ(focus(), c.field.data()) << "the content's choice of focus";
    QTest::mouseClick(c.first, Qt::LeftButton);
    runPosted();
    EXPECT_EQ(answer.value(), std::optional<std::optional<QString>>(QStringLiteral("first")));
    EXPECT_EQ(focus(), pageField) << "back where it was";

    // A content that asks for no focus: the modal holds it itself.
    Content quiet;
    open(quiet, {}, /*focusField=*/false);
    ASSERT_NE(focus(), nullptr);
    // Either the layer itself or something inside it may hold the focus; what matters is that the
    // focus has left the page, since the Escape below is sent to the focused widget.
    EXPECT_TRUE(layerOf(quiet) == focus() || layerOf(quiet)->isAncestorOf(focus()));
    QTest::keyClick(focus(), Qt::Key_Escape);
    runPosted();
    EXPECT_EQ(focus(), pageField);
}

TEST_F(ModalHostTest, KeysInAModalNeverReachTheShortcutsOrTheWidgetsBehindIt) {
    Content c;
    open(c);
    ASSERT_EQ(focus(), c.field.data());
    QTest::keyClicks(c.field, QStringLiteral("ks"));
    QTest::keyClick(c.field, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(c.field, Qt::Key_K, Qt::ControlModifier);
    // A button has no use for Ctrl+S and lets it pass on, so this covers a key that the focused
    // widget does not take itself.
    QTest::keyClick(c.second, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(c.field->text(), QStringLiteral("ks")) << "plain keys reach the modal's field";
    EXPECT_EQ(saves, 0) << "the window's QShortcut stays silent";
    EXPECT_EQ(actions, 0) << "the window's QAction stays silent";
    QTest::keyClick(c.field, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(c.ownShortcuts, 1) << "the modal's own shortcut works";

    // Something under the veil takes the focus: its keys are dropped and the focus comes back up.
    pageKeys->setFocus();
    runPosted();
    EXPECT_TRUE(layerOf(c)->isAncestorOf(focus()));
    // The key is sent to the recorder directly, whoever has the focus. A count of 0 therefore
    // shows that keys for the page are stopped, not merely that the focus has moved away.
    QTest::keyClick(pageKeys, Qt::Key_A);
    QTest::keyClick(pageKeys, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pageKeys->keys, 0);
    EXPECT_EQ(saves, 0);

    // The control: once the modal is gone the same keys work.
    host().dismissAll();
    runPosted();
    QTest::keyClick(pageField, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(pageField, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(pageKeys, Qt::Key_A);
    // Counts of exactly 1 show that the shortcuts do work in this test, so the zeros above came
    // from the modal, and that none of the blocked keys was delivered late.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(pageKeys->keys, 1);
}

TEST_F(ModalHostTest, TabAndBacktabStayInsideTheTopModal) {
    Content c;
    open(c);
    const std::set<QWidget*> inside{c.field.data(), c.first.data(), c.second.data()};
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        std::set<QWidget*> visited;
        // Seven steps over three widgets pass the end of the chain at least twice, so a focus that
        // slips out to the page when it wraps round would be caught.
        for (int step = 0; step < 7; ++step) {
            QTest::keyClick(focus(), key);
            ASSERT_TRUE(inside.contains(focus())) << "step " << step;
            visited.insert(focus());
        }
        EXPECT_EQ(visited, inside) << "every focusable widget of the modal in turn";
    }
}

TEST_F(ModalHostTest, ASecondModalStacksOrWaitsAsAsked) {
    Content lower;
    const auto lowerAnswer = open(lower);
    EXPECT_TRUE(ModalHost::isModalOpen(&window));
    EXPECT_TRUE(ModalHost::isModalOpen(lower.field)) << "asked from inside a modal";

    Content upper;
    // With the default options a second modal opens at once on top of the first; only
    // ModalQueue::wait makes it queue.
    const auto upperAnswer = open(upper);
    EXPECT_EQ(host().openCount(), 2);
    EXPECT_EQ(host().topLayer(), layerOf(upper));
    EXPECT_EQ(focus(), upper.field.data());
    QTest::keyClick(lower.field, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(lower.field, Qt::Key_X);
    EXPECT_TRUE(lower.field->text().isEmpty()) << "the lower modal lies under the upper one's veil";
    QTest::keyClick(focus(), Qt::Key_Escape);
    runPosted();
    EXPECT_TRUE(upperAnswer.isComplete());
    EXPECT_FALSE(lowerAnswer.isComplete());
    EXPECT_EQ(focus(), lower.field.data()) << "the focus goes back into the modal below";

    ModalOptions waiting;
    waiting.queue = ModalQueue::wait;
    Content second;
    Content third;
    const auto secondAnswer = open(second, waiting);
    const auto thirdAnswer = open(third, waiting);
    runPosted();
    EXPECT_EQ(second.panel, nullptr) << "a waiting modal is not even built";
    // Waiting modals are counted apart from open ones: two wait while the lower modal is the one
    // that is open.
    EXPECT_EQ(host().waitingCount(), 2);
    EXPECT_EQ(host().openCount(), 1);

    lower.reply->answer(QStringLiteral("done"));
    // The modal counts as closed as soon as answer() returns, and the next one is not open yet; it
    // opens while the posted events run.
    EXPECT_FALSE(ModalHost::isModalOpen(&window));
    runPosted();
    EXPECT_EQ(lowerAnswer.value(), std::optional<std::optional<QString>>(QStringLiteral("done")));
    ASSERT_NE(second.panel, nullptr) << "opens once none is open";
    EXPECT_EQ(third.panel, nullptr) << "one at a time, in the order they came";
    EXPECT_EQ(focus(), second.field.data());
    second.reply->answer(QStringLiteral("second"));
    runPosted();
    ASSERT_NE(third.panel, nullptr);
    third.reply->dismiss();
    runPosted();
    EXPECT_EQ(secondAnswer.value(), std::optional<std::optional<QString>>(QStringLiteral("second")));
    EXPECT_EQ(*thirdAnswer.value(), std::nullopt);
    EXPECT_FALSE(ModalHost::isModalOpen(&window));
    // Each modal gave the focus back before the next waiting one opened, so after the third it is
    // again where it was before the first.
    EXPECT_EQ(focus(), pageField);
}

TEST_F(ModalHostTest, ModalsWhoseWindowGoesAwayAnswerNone) {
    auto* other = new QWidget;
    other->resize(300, 200);
    other->show();
    const auto shown = showModal<int>(other, [](const ModalReply<int>&) { return new QWidget; });
    ModalOptions waiting;
    waiting.queue = ModalQueue::wait;
    const auto queued = showModal<int>(
        other, [](const ModalReply<int>&) { return new QWidget; }, waiting);
    EXPECT_FALSE(shown.isComplete());
    // No posted events are run after this. Both results must be complete when the delete returns,
    // the queued one too, although its content was never built.
    delete other;
    ASSERT_TRUE(shown.isComplete());
    ASSERT_TRUE(queued.isComplete());
    EXPECT_EQ(*shown.value(), std::nullopt);
    EXPECT_EQ(*queued.value(), std::nullopt);
    // Without a widget there is no window to open in, so the result is already complete when
    // showModal returns; otherwise there would be no value to read here.
    EXPECT_EQ(*showModal<int>(nullptr, [](const ModalReply<int>&) { return new QWidget; }).value(),
              std::nullopt);
}

TEST(ModalHostPlacement, LayersCoverTheCentralWidgetAndPlaceTheirContent) {
    QMainWindow main;
    auto* central = new QWidget;
    main.setCentralWidget(central);
    main.resize(500, 300);
    main.show();
    runPosted();

    ModalOptions centred;
    QPointer<QWidget> panel;
    showModal<int>(
        central,
        [&panel](const ModalReply<int>&) {
            panel = new QWidget;
            panel->setFixedSize(100, 60);
            return panel.data();
        },
        centred);
    ASSERT_NE(panel, nullptr);
    QWidget* layer = panel->parentWidget();
    EXPECT_EQ(layer->parentWidget(), central) << "over the main window's content";
    EXPECT_EQ(layer->geometry(), central->rect());
    // Centred in 500 by 300: (500 - 100) / 2 = 200 and (300 - 60) / 2 = 120.
    EXPECT_EQ(panel->geometry(), QRect(200, 120, 100, 60));

    ModalOptions placed;
    // The function gets the layer's size and the content's size and returns the content's top left
    // corner. Here 500 - 80 - 10 gives x = 410.
    placed.place = [](QSize area, QSize content) { return QPoint(area.width() - content.width() - 10, 10); };
    QPointer<QWidget> corner;
    showModal<int>(
        &main,
        [&corner](const ModalReply<int>&) {
            corner = new QWidget;
            corner->setFixedSize(80, 40);
            return corner.data();
        },
        placed);
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->parentWidget()->parentWidget(), central) << "one host, whatever widget asks";
    EXPECT_EQ(corner->geometry(), QRect(410, 10, 80, 40));

    main.resize(700, 400);
    runPosted();
    EXPECT_EQ(layer->geometry(), central->rect()) << "the layers follow the window";
    // Both positions are worked out again for the new size: at 700 by 400 the centred panel moves
    // to (300, 170) and the placed one to x = 610.
    EXPECT_EQ(panel->geometry().topLeft(),
              QPoint((central->width() - 100) / 2, (central->height() - 60) / 2));
    EXPECT_EQ(corner->geometry().topLeft(), QPoint(central->width() - 90, 10));
    ModalHost::of(central)->dismissAll();
}
