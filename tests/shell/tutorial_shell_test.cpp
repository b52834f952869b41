// The guided tour over the real window: opened from the Help menu, every step points at what it
// explains (the toolbar groups, the sheet's head, the first bar wholly in view of the front tab, the
// menu triggers with the pictures of their menus below them), and the keys walk it to its end.
#include "dialogs/tour/tutorial.h"
#include "dialogs/tour/tutorial_card.h"
#include "dialogs/tour/tutorial_steps.h"
#include "i18n/cv_strings.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/menu_bar.h"
#include "shell_fixture.h"
#include "widgets/modal_host.h"

#include <QTest>
#include <QVariantAnimation>

using namespace cv;
using namespace cv::test;

namespace {

void openTourSong(ShellFixture& f, const QString& name, int bars) {
    const QString path = f.dir.filePath(name);
    QList<BarPtr> list;
    for (int i = 0; i < bars; ++i)
        list << Bar::make();
    writeTextFile(path, CvtFile::encode(*Song::make({.title = name, .bars = list})));
    f.shell->dateiInTabOeffnen(path);
    f.settle();
}

TutorialLayer* tour(ShellFixture& f) {
    return f.shell->findChild<TutorialLayer*>(QStringLiteral("TutorialOverlay"));
}

void press(ShellFixture& f, int key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key));
    f.settle();
    // A closed modal's layer goes with the deferred deletes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The Help menu's own entry.
void startFromHelpMenu(ShellFixture& f) {
    const MenuContent help = f.shell->menuBar()->trigger(4)->content();
    const QString label = CvStrings::of(f.settingsScope).menuTutorial();
    for (const MenuEntry& e : help.entries)
        if (e.label == label && !e.disabled && e.action) e.action();
    f.settle();
}

QRectF inWindow(const QWidget* w) {
    return QRectF(QPointF(w->mapTo(w->window(), QPoint(0, 0))), QSizeF(w->size()));
}

void finishFadeIn(TutorialLayer* layer) {
    if (auto* fade = layer->findChild<QVariantAnimation*>(QStringLiteral("TutorialFadeIn")))
        fade->setCurrentTime(fade->duration());
}

} // namespace

TEST(ShellTutorial, EveryAnchorOfTheTourIsMarkedInTheWindow) {
    ShellFixture f;
    f.shell->resize(1400, 820);
    f.shell->show();
    openTourSong(f, QStringLiteral("a.cvt"), 8);
    HelpController& help = f.shell->helpController();
    for (const TutorialStep& step : tutorialSteps())
        for (const QString& id : step.anchors)
            EXPECT_TRUE(tutorialAnchorRect(help, id, f.shell->window())) << id.toStdString();
    // The menu triggers are the anchors of the menu steps, and they give pictures of their menus.
    EXPECT_EQ(tutorialAnchorRect(help, QStringLiteral("menu.transpose"), f.shell->window()),
              inWindow(f.shell->menuBar()->trigger(1)));
    EXPECT_EQ(tutorialAnchorRect(help, QStringLiteral("menu.tools"), f.shell->window()),
              inWindow(f.shell->menuBar()->trigger(3)));
}

TEST(ShellTutorial, TheHelpMenuStartsATourThatWalksEveryStepToItsEnd) {
    ShellFixture f;
    f.shell->resize(1400, 820);
    f.shell->show();
    openTourSong(f, QStringLiteral("a.cvt"), 12);
    startFromHelpMenu(f);
    TutorialLayer* layer = tour(f);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(f.shell->runningTour().isRunning());
    EXPECT_EQ(layer->hole(), std::nullopt);
    const QRectF toolbar = inWindow(f.shell->topToolbarPlace());
    const QRectF sheet = inWindow(f.shell->findChild<QWidget*>(QStringLiteral("SheetArea")));
    for (int number = 2; number <= 12; ++number) {
        press(f, Qt::Key_Right);
        ASSERT_EQ(layer->index(), number - 1);
        const std::optional<QRectF> hole = layer->hole();
        ASSERT_TRUE(hole) << "step " << number;
        const QRectF target = *layer->stepRect();
        if (number <= 6) {
            EXPECT_TRUE(toolbar.contains(target)) << "step " << number;
        }
        if (number == 7) {
            EXPECT_EQ(target, inWindow(f.shell->songToolbarPlace())) << "the song toolbar";
        }
        if (number == 8 || number == 9) {
            EXPECT_TRUE(sheet.contains(target)) << "step " << number;
        }
        if (number >= 10) {
            const QRectF trigger = inWindow(f.shell->menuBar()->trigger(number - 9));
            EXPECT_EQ(target, trigger) << "step " << number;
            // The picture of the menu hangs below the trigger and the hole takes it in.
            ASSERT_NE(layer->menuRow(), nullptr) << "step " << number;
            ASSERT_TRUE(layer->menuRect()) << "step " << number;
            EXPECT_EQ(layer->menuRect()->topLeft(), trigger.bottomLeft()) << "step " << number;
            EXPECT_TRUE(hole->contains(*layer->menuRect())) << "step " << number;
        }
        // The card never covers the hole when it has room beside it.
        EXPECT_FALSE(QRectF(layer->card()->geometry()).intersects(*hole)) << "step " << number;
    }
    press(f, Qt::Key_Right);
    EXPECT_EQ(tour(f), nullptr);
    EXPECT_FALSE(f.shell->runningTour().isRunning());
    EXPECT_FALSE(ModalHost::isModalOpen(f.shell.get()));
}

TEST(ShellTutorial, TheBarStepPointsAtTheFrontTabsFirstBar) {
    ShellFixture f;
    f.shell->resize(1400, 820);
    f.shell->show();
    openTourSong(f, QStringLiteral("a.cvt"), 8);
    openTourSong(f, QStringLiteral("b.cvt"), 8);
    ASSERT_EQ(f.shell->tabCount(), 2);
    const QWidget* window = f.shell->window();
    HelpController& help = f.shell->helpController();
    const TutorialStep& barStep = tutorialSteps()[8];
    const auto front = tutorialStepRect(&help, barStep, window);
    ASSERT_TRUE(front);
    // The same rectangle as the first bar's own two rows of the front page.
    const auto notes = tutorialAnchorRect(help, QStringLiteral("sheet.notensystem"), window);
    const auto chords = tutorialAnchorRect(help, QStringLiteral("sheet.balken"), window);
    ASSERT_TRUE(notes && chords);
    EXPECT_EQ(*front, notes->united(*chords));
    EXPECT_TRUE(notes->contains(*chords));
    // With the first tab in front, the rectangle is that tab's: the bars of the background tab,
    // though registered first, never count.
    f.shell->tabWechselnAuf(0);
    f.settle();
    EXPECT_TRUE(tutorialStepRect(&help, barStep, window));
    f.shell->tabWechselnAuf(1);
    f.settle();
    EXPECT_EQ(tutorialStepRect(&help, barStep, window), front);
}

// Pictures of the tour over the real window, for looking at: the welcome, the song toolbar step, the bar step
// and the Transposition menu step (build/test/tutorial_step_*.png).
TEST(ShellTutorial, DrawsTheTourOverTheWindow) {
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    ShellFixture f;
    f.shell->resize(1400, 820);
    f.shell->show();
    f.shell->dateiInTabOeffnen(QStringLiteral(CV_TEST_DATA_DIR "/songs/harbour_lights.cvt"));
    f.settle();
    f.shell->dialogOpeners().tutorial();
    f.settle();
    TutorialLayer* layer = tour(f);
    ASSERT_NE(layer, nullptr);
    finishFadeIn(layer);
    f.settle();
    for (int number : {1, 7, 9, 10}) {
        layer->go(number - 1);
        f.settle();
        const QImage shot = f.shell->grab().toImage();
        shot.save(QStringLiteral(CV_BUILD_DIR "/tutorial_step_%1.png").arg(number));
        const QRect card = layer->card()->geometry();
        EXPECT_TRUE(f.shell->rect().contains(card)) << "step " << number;
    }
    press(f, Qt::Key_Escape);
    EXPECT_EQ(tour(f), nullptr);
}
