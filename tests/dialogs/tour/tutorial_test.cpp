// The guided tour: the steps, where each step points (topmost then leftmost views, bars only when
// wholly in the sheet area, never those of a hidden tab), the menu pictures below their trigger, the
// card's place beside the hole, the card itself, the keys, the start-up switch stored at once, and
// one tour at a time over a veil that nothing under it can be clicked through.
#include "dialogs/tour/tutorial.h"

#include "buses/frame_scheduler.h"
#include "dialogs/dialog_test_window.h"
#include "dialogs/help/help_controller.h"
#include "dialogs/tour/tutorial_card.h"
#include "dialogs/tour/tutorial_card_layout.h"
#include "dialogs/tour/tutorial_mark.h"
#include "dialogs/tour/tutorial_steps.h"
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "settings/display_values.h"
#include "theme/cv_colors.h"
#include "widgets/modal_host.h"

#include <QAbstractButton>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

using namespace cv;
using namespace cv::test;

namespace {

class TourRowItem : public QGraphicsObject {
  public:
    explicit TourRowItem(QRectF rect) : rect_(rect) {}
    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

  private:
    QRectF rect_;
};

// A trigger that opens a menu: its picture is a plain panel of the given size, or none.
class MenuTriggerLike : public QWidget, public TutorialMenuSource {
  public:
    MenuTriggerLike(QSize picture, QWidget* parent) : QWidget(parent), picture_(picture) {}
    QWidget* tutorialMenu() const override {
        ++asked;
        if (picture_.isEmpty()) return nullptr;
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("MenuPicture"));
        panel->setFixedSize(picture_);
        return panel;
    }
    mutable int asked = 0;

  private:
    QSize picture_;
};

QString id(const char* name) {
    return QString::fromLatin1(name);
}

// A window like the application's: a menu row, a toolbar with groups, and a sheet view with rows of
// bars, each bar a notes item with its chord row on top; a second sheet view stands for a tab in the
// background.
struct TourWindow {
    MemoryPreferenceStore preferences;
    AppSettingsController settings;
    AppSettingsScope scope{settings};
    FrameScheduler frames;
    HelpController help;
    RunningTour tour;
    DialogWindow w;
    QWidget* toolbar;
    QPushButton* play;
    QWidget* loop;
    QWidget* repeat;
    MenuTriggerLike* transpose;
    MenuTriggerLike* barMenu;
    QGraphicsView* view;
    QGraphicsScene scene;
    QGraphicsView* backgroundView;
    QGraphicsScene backgroundScene;
    QList<TourRowItem*> bars;
    QList<TourRowItem*> chordRows;

    explicit TourWindow(AppSettings start = AppSettings{.language = AppLanguage::en})
        : settings(start, preferences) {
        w.below->hide();
        auto* menus = new QWidget(&w.window);
        menus->setGeometry(0, 0, 900, 24);
        transpose = new MenuTriggerLike(QSize(220, 180), menus);
        transpose->setGeometry(60, 0, 90, 24);
        barMenu = new MenuTriggerLike(QSize(), menus);
        barMenu->setGeometry(150, 0, 50, 24);
        new TutorialMark(id("menu.transpose"), transpose, &help);
        new TutorialMark(id("menu.bar"), barMenu, &help);
        toolbar = new QWidget(&w.window);
        toolbar->setGeometry(0, 24, 900, 56);
        play = new QPushButton(QStringLiteral("Play"), toolbar);
        play->setGeometry(10, 4, 100, 48);
        loop = new QWidget(toolbar);
        loop->setGeometry(120, 4, 60, 48);
        repeat = new QWidget(toolbar);
        repeat->setGeometry(190, 8, 60, 40);
        help.registerArea(id("tt"), toolbar);
        help.registerArea(id("tt.play"), play);
        help.registerArea(id("tt.loop"), loop);
        help.registerArea(id("tt.repeat"), repeat);

        // The background tab registers first, and its bars lie further up and left than any other.
        backgroundView = new QGraphicsView(&backgroundScene, &w.window);
        backgroundView->setGeometry(0, 80, 900, 620);
        backgroundScene.setSceneRect(0, 0, 900, 620);
        auto* hiddenBar = new TourRowItem(QRectF(0, 0, 100, 100));
        hiddenBar->setPos(1, 1);
        backgroundScene.addItem(hiddenBar);
        help.registerArea(id("sheet"), backgroundView);
        help.registerArea(id("sheet.notensystem"), hiddenBar);
        backgroundView->hide();

        view = new QGraphicsView(&scene, &w.window);
        view->setGeometry(0, 80, 900, 620);
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scene.setSceneRect(0, 0, 900, 3000);
        help.registerArea(id("sheet"), view);
        // Three rows of three bars, 150 apart; registered row by row from the right, so that
        // registration order never decides.
        for (int row = 0; row < 3; ++row) {
            for (int col = 2; col >= 0; --col) {
                auto* bar = new TourRowItem(QRectF(0, 0, 250, 120));
                bar->setPos(40 + col * 260, 20 + row * 150);
                scene.addItem(bar);
                auto* chords = new TourRowItem(QRectF(0, 0, 250, 36));
                chords->setParentItem(bar);
                help.registerArea(id("sheet.notensystem"), bar);
                help.registerArea(id("sheet.balken"), chords);
                bars << bar;
                chordRows << chords;
            }
        }
        menus->show();
        toolbar->show();
        view->show();
        settle();
    }

    QRectF inWindow(const QWidget* widget) const {
        return QRectF(QPointF(widget->mapTo(&w.window, QPoint(0, 0))), QSizeF(widget->size()));
    }
    QRectF inWindow(const QGraphicsItem* item) const {
        const QRectF inView = view->viewportTransform().mapRect(item->mapRectToScene(item->boundingRect()));
        return inView.translated(QPointF(view->viewport()->mapTo(&w.window, QPoint(0, 0))));
    }
    // The bar at a row and column.
    TourRowItem* bar(int row, int col) const { return bars[row * 3 + (2 - col)]; }
    TourRowItem* chords(int row, int col) const { return chordRows[row * 3 + (2 - col)]; }

    TutorialLayer* layer() const {
        return w.window.findChild<TutorialLayer*>(QStringLiteral("TutorialOverlay"));
    }
    AsyncResult<Done> start(HelpController* controller) {
        auto result = showTutorial(tour, &w.window, scope, frames, controller);
        frames.flush();
        settle();
        return result;
    }
    void key(int k, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        settle();
    }
};

// Where a card stands centred in the 900 × 700 window.
QPoint centred(const QWidget* card) {
    return QPointF((900 - card->width()) / 2.0, (700 - card->height()) / 2.0).toPoint();
}

const TutorialStep& step(int number) {
    return tutorialSteps()[size_t(number - 1)];
}

} // namespace

TEST(Tutorial, TwelveStepsWithTheTitlesTheWindowShows) {
    const auto steps = tutorialSteps();
    ASSERT_EQ(steps.size(), 12u);
    const CvStrings en(AppLanguage::en);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].intro, i == 0) << i;
        EXPECT_EQ(steps[i].menu, i >= 9) << i;
        EXPECT_EQ(steps[i].anchors.isEmpty(), i == 0) << i;
        ASSERT_TRUE(steps[i].title && steps[i].body) << i;
        EXPECT_FALSE(steps[i].title(en).isEmpty()) << i;
        EXPECT_TRUE(steps[i].body(en).contains(QStringLiteral("\n\n")) || i == 7) << i << ": paragraphs";
    }
    EXPECT_EQ(step(1).title(en), QStringLiteral("Welcome to Corvantis Pro"));
    EXPECT_EQ(step(4).title(en), QStringLiteral("Global display"));
    EXPECT_EQ(step(7).title(en), QStringLiteral("Song toolbar"));
    // The Tools menu's entry without its ellipsis.
    EXPECT_EQ(step(8).title(en), QStringLiteral("Song header"));
    EXPECT_EQ(step(9).title(en), QStringLiteral("Bar and preview note"));
    EXPECT_EQ(step(10).title(en), QStringLiteral("Transposition"));
    EXPECT_EQ(step(11).title(en), QStringLiteral("Bar"));
    EXPECT_EQ(step(12).title(en), QStringLiteral("Tools"));
    // The titles follow the language.
    EXPECT_NE(step(9).title(CvStrings(AppLanguage::de)), step(9).title(en));
}

TEST(Tutorial, AnAnchorIsItsTopmostThenLeftmostVisibleView) {
    struct Case {
        const char* name;
        QList<QPointF> tops; // top-left corners, in registration order
        int winner;
    };
    const std::vector<Case> cases{
        {"higher wins though further right", {{300, 200}, {500, 100}}, 1},
        {"tops 0.4 apart are one row: leftmost", {{300, 100.4}, {200, 100}, {250, 100.2}}, 1},
        {"tops 0.5 apart still one row", {{200, 100.5}, {300, 100}}, 0},
        {"tops 0.6 apart: the higher", {{200, 100.6}, {300, 100}}, 1},
        {"equal: the first registered", {{200, 100}, {200, 100}}, 0},
    };
    for (const Case& c : cases) {
        TourWindow t;
        QList<TourRowItem*> items;
        for (const QPointF& at : c.tops) {
            auto* item = new TourRowItem(QRectF(0, 0, 50, 20));
            item->setPos(at);
            t.scene.addItem(item);
            t.help.registerArea(id("sheet.probe"), item);
            items << item;
        }
        const auto rect = tutorialAnchorRect(t.help, id("sheet.probe"), &t.w.window);
        ASSERT_TRUE(rect) << c.name;
        EXPECT_EQ(*rect, t.inWindow(items[c.winner])) << c.name;
    }
}

TEST(Tutorial, ViewsHiddenEmptyOrUnknownAreNoTarget) {
    TourWindow t;
    EXPECT_EQ(tutorialAnchorRect(t.help, id("tt.nothing"), &t.w.window), std::nullopt);
    t.loop->resize(0, 48); // not laid out
    t.repeat->hide();
    EXPECT_EQ(tutorialAnchorRect(t.help, id("tt.loop"), &t.w.window), std::nullopt);
    EXPECT_EQ(tutorialAnchorRect(t.help, id("tt.repeat"), &t.w.window), std::nullopt);
    // The transport step keeps what is left.
    EXPECT_EQ(tutorialStepRect(&t.help, step(2), &t.w.window), t.inWindow(t.play));
    // A view in another window is none of this window's targets.
    QWidget other;
    other.resize(200, 200);
    other.show();
    auto* stranger = new QWidget(&other);
    stranger->setGeometry(0, 0, 10, 10);
    stranger->show();
    t.help.registerArea(id("tt.stranger"), stranger);
    EXPECT_EQ(tutorialAnchorRect(t.help, id("tt.stranger"), &t.w.window), std::nullopt);
    EXPECT_TRUE(tutorialAnchorRect(t.help, id("tt.stranger"), &other));
}

TEST(Tutorial, StepTargets) {
    TourWindow t;
    const QWidget* win = &t.w.window;
    // Without a controller or anchors there is no target.
    EXPECT_EQ(tutorialStepRect(nullptr, step(2), win), std::nullopt);
    EXPECT_EQ(tutorialStepRect(&t.help, step(1), win), std::nullopt);
    // The transport step encloses the play, loop and arrangement groups together.
    EXPECT_EQ(tutorialStepRect(&t.help, step(2), win),
              t.inWindow(t.play).united(t.inWindow(t.loop)).united(t.inWindow(t.repeat)));
    // No anchor of the MIDI step is registered, and none is on the sheet: no target.
    EXPECT_EQ(tutorialStepRect(&t.help, step(3), win), std::nullopt);
    // The bar step: both rows of the first bar, though the background tab's bar lies further up
    // and left and registered first.
    EXPECT_EQ(tutorialStepRect(&t.help, step(9), win),
              t.inWindow(t.bar(0, 0)).united(t.inWindow(t.chords(0, 0))));

    // Scrolled so that the first row is cut at the top: the first bar wholly in view is the next
    // row's first.
    t.view->verticalScrollBar()->setValue(60);
    settle();
    EXPECT_EQ(tutorialStepRect(&t.help, step(9), win),
              t.inWindow(t.bar(1, 0)).united(t.inWindow(t.chords(1, 0))));
    // The first bar moved a bit to the right by half a pixel's doubt stays in the row of its
    // neighbours; the next bar in the row is now the leftmost.
    t.bar(1, 0)->setPos(t.bar(1, 0)->pos() + QPointF(600, 0.3));
    EXPECT_EQ(tutorialStepRect(&t.help, step(9), win),
              t.inWindow(t.bar(1, 1)).united(t.inWindow(t.chords(1, 1))));

    // No bar wholly in view (the view is lower than a bar): the whole sheet area.
    t.view->setGeometry(0, 80, 900, 100);
    settle();
    EXPECT_EQ(tutorialStepRect(&t.help, step(9), win), t.inWindow(t.view));
    // The song header is not registered at all: still the whole sheet area.
    EXPECT_EQ(tutorialStepRect(&t.help, step(8), win), t.inWindow(t.view));
    // With the sheet hidden the sheet's steps have no target.
    t.view->hide();
    EXPECT_EQ(tutorialStepRect(&t.help, step(9), win), std::nullopt);
}

TEST(Tutorial, MenuPicturesComeFromTheFirstVisibleViewOfEachAnchor) {
    TourWindow t;
    const QWidget* win = &t.w.window;
    EXPECT_TRUE(tutorialMenus(nullptr, step(10), win).isEmpty());
    // Not a menu step: nobody is asked.
    EXPECT_TRUE(tutorialMenus(&t.help, step(2), win).isEmpty());
    EXPECT_EQ(t.transpose->asked, 0);

    QList<QWidget*> pictures = tutorialMenus(&t.help, step(10), win);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0]->size(), QSize(220, 180));
    qDeleteAll(pictures);
    // A menu without entries gives no picture.
    EXPECT_TRUE(tutorialMenus(&t.help, step(11), win).isEmpty());
    EXPECT_EQ(t.barMenu->asked, 1);

    // The first visible view decides, with the source found below it: a hidden earlier view is
    // skipped, a later one is never asked.
    auto* hiddenHolder = new QWidget(&t.w.window);
    auto* hiddenSource = new MenuTriggerLike(QSize(50, 50), hiddenHolder);
    hiddenHolder->hide();
    auto* later = new MenuTriggerLike(QSize(60, 60), &t.w.window);
    later->setGeometry(400, 0, 40, 24);
    later->show();
    auto* holder = new QWidget(&t.w.window);
    holder->setGeometry(300, 0, 40, 24);
    auto* plain = new QWidget(holder);
    auto* nested = new MenuTriggerLike(QSize(70, 30), plain);
    holder->show();
    t.help.registerArea(id("menu.tools"), hiddenHolder);
    t.help.registerArea(id("menu.tools"), holder);
    t.help.registerArea(id("menu.tools"), later);
    pictures = tutorialMenus(&t.help, step(12), win);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0]->size(), QSize(70, 30));
    qDeleteAll(pictures);
    EXPECT_EQ(hiddenSource->asked, 0);
    EXPECT_EQ(nested->asked, 1);
    EXPECT_EQ(later->asked, 0);
}

TEST(Tutorial, AMarkFollowsItsControllerAndIdAndLeavesWithItsView) {
    HelpController a;
    HelpController b;
    auto* view = new QWidget;
    auto* mark = new TutorialMark(id("menu.tools"), view, &a);
    EXPECT_EQ(a.areasFor(id("menu.tools")).size(), 1);
    mark->setController(&b);
    EXPECT_TRUE(a.areasFor(id("menu.tools")).isEmpty());
    EXPECT_EQ(b.areasFor(id("menu.tools")).size(), 1);
    mark->setId(id("menu.bar"));
    EXPECT_TRUE(b.areasFor(id("menu.tools")).isEmpty());
    ASSERT_EQ(b.areasFor(id("menu.bar")).size(), 1);
    EXPECT_EQ(b.areasFor(id("menu.bar")).first().widget(), view);
    delete view;
    EXPECT_TRUE(b.areasFor(id("menu.bar")).isEmpty());
}

TEST(Tutorial, TheCardStandsBesideTheHole) {
    const QSizeF window(1000, 800);
    const QSizeF card(340, 200);
    const QPointF centred(330, 300);
    struct Case {
        const char* name;
        std::optional<QRectF> hole;
        QPointF at;
    };
    const std::vector<Case> cases{
        {"no hole", std::nullopt, centred},
        {"hole beside the centred card", QRectF(10, 10, 200, 40), centred},
        {"hole touching the card's edge only", QRectF(100, 500, 800, 40), centred},
        // Below and above are equally far from the centre; below comes first.
        {"wide flat hole in the middle", QRectF(100, 380, 800, 40), QPointF(330, 432)},
        {"low hole: above", QRectF(100, 450, 800, 300), QPointF(330, 238)},
        // Tall and narrow: below and above do not fit, right and left are equally far.
        {"tall narrow hole", QRectF(480, 20, 40, 760), QPointF(532, 300)},
        {"tall hole at the right: left", QRectF(600, 20, 300, 760), QPointF(248, 300)},
        {"hole too large for any place", QRectF(20, 20, 960, 760), centred},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tutorialCardPosition(window, card, c.hole), c.at) << c.name;
    // Only below fits: 8 pixels from the bottom edge still fit, 7 do not and the card stays centred.
    const QRectF deep(100, 150, 800, 430);
    EXPECT_EQ(tutorialCardPosition(QSizeF(1000, 800), card, deep), QPointF(330, 592));
    EXPECT_EQ(tutorialCardPosition(QSizeF(1000, 799), card, deep), QPointF(330, 299.5));
}

TEST(Tutorial, TheFirstStepIsACentredWelcomeOnAFullVeil) {
    TourWindow t;
    t.start(&t.help);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->geometry(), t.w.window.rect());
    EXPECT_EQ(layer->hole(), std::nullopt);
    TutorialCard* card = layer->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->width(), TutorialCard::kWidth);
    EXPECT_EQ(card->pos(), centred(card));
    EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("TutorialLogo")), nullptr);
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("TutorialBack")), nullptr);
    EXPECT_EQ(labelTexts(card, QStringLiteral("TutorialCounter")), QStringList{QStringLiteral("1 / 12")});
    EXPECT_EQ(labelTexts(card, QStringLiteral("TutorialWord")), QStringList{QStringLiteral("Tutorial")});
    const CvStrings en(AppLanguage::en);
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("TutorialTitle"))->accessibleName(),
              en.tutWelcomeTitle());
    QStringList paragraphs;
    for (QWidget* p : card->findChildren<QWidget*>(QStringLiteral("TutorialParagraph")))
        paragraphs << p->accessibleName();
    EXPECT_EQ(paragraphs, en.tutWelcomeBody().split(QStringLiteral("\n\n")));
    EXPECT_EQ(card->findChild<QAbstractButton*>(QStringLiteral("TutorialNext"))->text(), en.tutorialNext());
    // Every child of the card lies inside it.
    for (QWidget* child : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(card->rect().contains(child->geometry())) << child->objectName().toStdString();
    EXPECT_TRUE(layer->hasFocus());
}

TEST(Tutorial, KeysAndButtonsWalkTheSteps) {
    TourWindow t;
    auto result = t.start(&t.help);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    t.key(Qt::Key_Left);
    EXPECT_EQ(layer->index(), 0) << "Left on the first step does nothing";
    t.key(Qt::Key_Right);
    EXPECT_EQ(layer->index(), 1);
    t.key(Qt::Key_Return);
    EXPECT_EQ(layer->index(), 2);
    t.key(Qt::Key_Enter);
    EXPECT_EQ(layer->index(), 3);
    t.key(Qt::Key_Right, /*repeat=*/true);
    EXPECT_EQ(layer->index(), 4);
    t.key(Qt::Key_Left);
    EXPECT_EQ(layer->index(), 3);
    // Any other key is not the tour's: it changes nothing and goes on to the widget below.
    struct Seen : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            keys += e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_A;
            return false;
        }
    } seen;
    layer->parentWidget()->installEventFilter(&seen);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(layer, &other);
    EXPECT_EQ(seen.keys, 1);
    EXPECT_EQ(layer->index(), 3);
    layer->parentWidget()->removeEventFilter(&seen);
    // The card's buttons.
    click(layer->card()->findChild<QAbstractButton*>(QStringLiteral("TutorialBack")));
    EXPECT_EQ(layer->index(), 2);
    click(layer->card()->findChild<QAbstractButton*>(QStringLiteral("TutorialNext")));
    EXPECT_EQ(layer->index(), 3);
    EXPECT_EQ(labelTexts(layer->card(), QStringLiteral("TutorialCounter")),
              QStringList{QStringLiteral("4 / 12")});
    while (layer->index() < 11)
        t.key(Qt::Key_Right);
    auto* done = layer->card()->findChild<QAbstractButton*>(QStringLiteral("TutorialNext"));
    EXPECT_EQ(done->text(), CvStrings(AppLanguage::en).tutorialDone());
    EXPECT_FALSE(result.isComplete());
    t.key(Qt::Key_Right);
    EXPECT_TRUE(result.isComplete()) << "Right on the last step closes the tour";
    EXPECT_EQ(t.layer(), nullptr);
    EXPECT_FALSE(t.tour.isRunning());
}

TEST(Tutorial, TheTourClosesByEscapeTheCloseButtonAndDone) {
    struct Case {
        const char* name;
        std::function<void(TourWindow&)> close;
    };
    const std::vector<Case> cases{
        {"Escape", [](TourWindow& t) { t.key(Qt::Key_Escape); }},
        {"close button",
         [](TourWindow& t) {
             click(t.layer()->card()->findChild<QAbstractButton*>(QStringLiteral("TutorialClose")));
         }},
        {"Done",
         [](TourWindow& t) {
             t.layer()->go(11);
             settle();
             click(t.layer()->card()->findChild<QAbstractButton*>(QStringLiteral("TutorialNext")));
         }},
    };
    for (const Case& c : cases) {
        TourWindow t;
        auto result = t.start(&t.help);
        ASSERT_NE(t.layer(), nullptr) << c.name;
        c.close(t);
        EXPECT_TRUE(result.isComplete()) << c.name;
        EXPECT_EQ(t.layer(), nullptr) << c.name;
        EXPECT_FALSE(ModalHost::isModalOpen(&t.w.window)) << c.name;
        EXPECT_FALSE(t.tour.isRunning()) << c.name;
    }
}

TEST(Tutorial, OneTourAtATime) {
    TourWindow t;
    auto first = t.start(&t.help);
    auto second = t.start(&t.help);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(t.w.window.findChildren<TutorialLayer*>().size(), 1);
    EXPECT_EQ(ModalHost::of(&t.w.window)->openCount(), 1);
    t.key(Qt::Key_Escape);
    ASSERT_TRUE(first.isComplete());
    // Once closed, the next call starts a new tour from its first step.
    auto third = t.start(&t.help);
    EXPECT_FALSE(third == first);
    ASSERT_NE(t.layer(), nullptr);
    EXPECT_EQ(t.layer()->index(), 0);
    t.key(Qt::Key_Escape);
    // The window's end ends a running tour too.
    TourWindow u;
    auto last = u.start(&u.help);
    EXPECT_TRUE(u.tour.isRunning());
    ModalHost::of(&u.w.window)->dismissAll();
    EXPECT_TRUE(last.isComplete());
    EXPECT_FALSE(u.tour.isRunning());
}

TEST(Tutorial, ATourOutlivesTheOwnerOfItsRunningState) {
    TourWindow t;
    auto owner = std::make_unique<RunningTour>();
    auto result = showTutorial(*owner, &t.w.window, t.scope, t.frames, &t.help);
    t.frames.flush();
    settle();
    EXPECT_TRUE(owner->isRunning());
    owner.reset();
    ASSERT_NE(t.layer(), nullptr);
    t.key(Qt::Key_Escape);
    EXPECT_TRUE(result.isComplete());
    EXPECT_EQ(t.layer(), nullptr);
}

TEST(Tutorial, WithoutAControllerEveryCardIsCentredOnAFullVeil) {
    TourWindow t;
    t.start(nullptr);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < 12; ++i) {
        layer->go(i);
        settle();
        EXPECT_EQ(layer->hole(), std::nullopt) << i;
        EXPECT_EQ(layer->menuRow(), nullptr) << i;
        EXPECT_EQ(layer->card()->pos(), centred(layer->card())) << i;
    }
    t.key(Qt::Key_Escape);
}

TEST(Tutorial, TheHoleFollowsTheStepAndTheCardAvoidsIt) {
    TourWindow t;
    t.start(&t.help);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    layer->go(1);
    settle();
    const QRectF transport = t.inWindow(t.play).united(t.inWindow(t.loop)).united(t.inWindow(t.repeat));
    EXPECT_EQ(layer->stepRect(), transport);
    EXPECT_EQ(layer->hole(), transport.adjusted(-4, -4, 4, 4));
    EXPECT_FALSE(QRectF(layer->card()->geometry()).intersects(*layer->hole()));
    layer->go(8);
    settle();
    const QRectF bar = t.inWindow(t.bar(0, 0)).united(t.inWindow(t.chords(0, 0)));
    EXPECT_EQ(layer->hole(), bar.adjusted(-4, -4, 4, 4));
    EXPECT_EQ(layer->card()->pos(),
              tutorialCardPosition(QSizeF(900, 700), QSizeF(layer->card()->size()), layer->hole()).toPoint());

    // A resize moves the views; the hole follows after the next frame.
    t.view->setGeometry(0, 200, 900, 500);
    t.w.window.resize(950, 720);
    settle();
    EXPECT_EQ(layer->geometry(), t.w.window.rect());
    EXPECT_EQ(layer->hole(),
              t.inWindow(t.bar(0, 0)).united(t.inWindow(t.chords(0, 0))).adjusted(-4, -4, 4, 4));
    t.key(Qt::Key_Escape);
}

TEST(Tutorial, AMenuStepHangsThePictureBelowItsTriggerAndWidensTheHoleAFrameLater) {
    TourWindow t;
    t.start(&t.help);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    layer->go(9);
    t.frames.flush(); // the measuring: the step's rectangle and the pictures
    const QRectF trigger = t.inWindow(t.transpose);
    EXPECT_EQ(layer->stepRect(), trigger);
    ASSERT_NE(layer->menuRow(), nullptr);
    EXPECT_EQ(layer->menuRow()->pos(), trigger.bottomLeft().toPoint());
    EXPECT_EQ(layer->menuRect(), std::nullopt);
    EXPECT_EQ(layer->hole(), trigger.adjusted(-4, -4, 4, 4));
    t.frames.flush(); // one frame later the row is measured
    const QRectF menu(trigger.bottomLeft(), QSizeF(220, 180));
    EXPECT_EQ(layer->menuRect(), menu);
    EXPECT_EQ(layer->hole(), trigger.united(menu).adjusted(-4, -4, 4, 4));
    EXPECT_EQ(layer->card()->pos(),
              tutorialCardPosition(QSizeF(900, 700), QSizeF(layer->card()->size()), layer->hole()).toPoint());
    EXPECT_TRUE(layer->menuRow()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The next step's menu has no entries: the hole is the trigger's alone, the old pictures gone.
    t.key(Qt::Key_Right);
    EXPECT_EQ(layer->menuRow(), nullptr);
    EXPECT_EQ(layer->menuRect(), std::nullopt);
    EXPECT_EQ(layer->hole(), t.inWindow(t.barMenu).adjusted(-4, -4, 4, 4));
    t.key(Qt::Key_Escape);
}

TEST(Tutorial, TheStartUpSwitchIsStoredAtOnceAndTheTourGoesOn) {
    TourWindow t;
    auto result = t.start(&t.help);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    auto* row = layer->card()->findChild<QWidget*>(QStringLiteral("TutorialAtStart"));
    auto* box = layer->card()->findChild<QAbstractButton*>(QStringLiteral("TutorialAtStartBox"));
    ASSERT_TRUE(row && box);
    EXPECT_TRUE(box->isChecked());
    // A click on the label flips the setting and stores it.
    QWidget* label = row->findChild<QWidget*>(QStringLiteral("TutorialAtStartLabel"));
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    settle();
    EXPECT_FALSE(t.settings.settings().tutorialAtStart);
    const QVariant stored = t.preferences.rawValue(QStringLiteral("cv.tutorialAtStart"));
    ASSERT_TRUE(stored.isValid()) << "stored at once";
    EXPECT_FALSE(stored.toBool());
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(result.isComplete());
    ASSERT_NE(t.layer(), nullptr);
    // The box itself flips it back.
    click(box);
    EXPECT_TRUE(t.settings.settings().tutorialAtStart);
    EXPECT_TRUE(box->isChecked());
    // A change made elsewhere shows on the box.
    t.settings.setTutorialAtStart(false);
    settle();
    EXPECT_FALSE(box->isChecked());
    // The keys still belong to the tour.
    t.key(Qt::Key_Right);
    EXPECT_EQ(layer->index(), 1);
    t.key(Qt::Key_Escape);
}

TEST(Tutorial, TheVeilTakesEveryClickInsideTheHoleToo) {
    TourWindow t;
    int clicked = 0;
    QObject::connect(t.play, &QPushButton::clicked, [&] { ++clicked; });
    t.start(&t.help);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    layer->go(1);
    settle();
    ASSERT_TRUE(layer->hole() && layer->hole()->contains(t.inWindow(t.play).center()));
    QWidget* hit = t.w.window.childAt(t.inWindow(t.play).center().toPoint());
    EXPECT_EQ(hit, layer);
    QTest::mouseClick(hit, Qt::LeftButton, {}, t.inWindow(t.play).center().toPoint());
    settle();
    EXPECT_EQ(clicked, 0);
    EXPECT_TRUE(layer->hasFocus()) << "a click on the veil gives the keys back to the tour";
    t.key(Qt::Key_Escape);
}

TEST(Tutorial, TheVeilLeavesTheHoleClearAndOutlinesIt) {
    TourWindow t;
    const QImage before = t.w.window.grab().toImage();
    t.start(&t.help);
    TutorialLayer* layer = t.layer();
    ASSERT_NE(layer, nullptr);
    auto* fade = layer->findChild<QVariantAnimation*>(QStringLiteral("TutorialFadeIn"));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), TutorialLayer::kFadeInMs);
    fade->setCurrentTime(fade->duration());
    settle();
    EXPECT_EQ(layer->graphicsEffect(), nullptr) << "faded in";
    layer->go(8);
    settle();
    const QRectF hole = *layer->hole();
    const QImage shot = t.w.window.grab().toImage();
    shot.save(QStringLiteral(CV_BUILD_DIR "/tutorial_bar_step.png"));
    const QPoint veiled(5, 690);
    ASSERT_FALSE(layer->card()->geometry().contains(veiled));
    EXPECT_LT(shot.pixelColor(veiled).lightness(), before.pixelColor(veiled).lightness() - 40) << "veiled";
    const QPoint clear = (hole.center() + QPointF(0, 30)).toPoint();
    ASSERT_FALSE(layer->card()->geometry().contains(clear));
    EXPECT_EQ(shot.pixelColor(clear), before.pixelColor(clear)) << "the hole is clear";
    // The outline lies on the hole's edge: nearer the accent there than what lies on either side.
    auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const QPoint onEdge(int(hole.center().x()), int(std::round(hole.top())));
    const QColor edge = shot.pixelColor(onEdge);
    EXPECT_LT(distance(edge, CvColors::accent()), distance(edge, before.pixelColor(onEdge)));
    EXPECT_LT(distance(edge, CvColors::accent()), distance(edge, shot.pixelColor(veiled)));
    t.key(Qt::Key_Escape);
}

TEST(Tutorial, TheCardInALightAndADarkScheme) {
    for (auto [scheme, label] :
         {std::pair{CvSchemeName::hell, "light"}, std::pair{CvSchemeName::dunkel, "dark"}}) {
        SCOPED_TRACE(label);
        TourWindow t(AppSettings{.language = AppLanguage::en, .schemeName = scheme});
        t.start(&t.help);
        TutorialLayer* layer = t.layer();
        ASSERT_NE(layer, nullptr);
        layer->findChild<QVariantAnimation*>(QStringLiteral("TutorialFadeIn"))
            ->setCurrentTime(TutorialLayer::kFadeInMs);
        settle();
        TutorialCard* card = layer->card();
        const QImage shot = card->grab().toImage();
        shot.save(QStringLiteral(CV_BUILD_DIR "/tutorial_card_%1.png").arg(QLatin1String(label)));
        EXPECT_EQ(shot.pixelColor(card->width() / 2, 3), CvColors::menuDropdownBg());
        // The ticked start-up box: filled with the accent in the dark scheme, clear in the light one.
        auto* box = card->findChild<QAbstractButton*>(QStringLiteral("TutorialAtStartBox"));
        ASSERT_TRUE(box && box->isChecked());
        const QPoint inBox = box->mapTo(card, QPoint(4, 13));
        EXPECT_EQ(shot.pixelColor(inBox),
                  CvColors::istHell() ? CvColors::menuDropdownBg() : CvColors::accent());
        t.key(Qt::Key_Escape);
    }
    DisplayValues::setActiveScheme(AppSettings{}.schemeName);
}
