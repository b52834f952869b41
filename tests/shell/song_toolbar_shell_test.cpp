// The song toolbar in the shell: it follows the active tab, and a click on a tool and then on the
// sheet places what the tool places (a segno, a repeat, a section label, a time-signature dialog's bar,
// a text, a barline), through the real buttons and the real workspace view.

#include "shell/shell_fixture.h"
#include "shell/song_toolbar.h"

#include "i18n/cv_strings.h"
#include "page/chord_cells.h"
#include "page/page_free_texts.h"
#include "shell/section_label_popup.h"
#include "widgets/popup_overlay.h"
#include "widgets/popup_rows.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

struct ShellTools : ::testing::Test {
    ShellFixture f;
    CvAppShell& shell = *f.shell;

    void SetUp() override {
        shell.resize(1280, 820);
        shell.show();
        f.settle();
    }
    void TearDown() override { nextTurn(); }
    static void nextTurn() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CvSongToolbar* bar() { return shell.songToolbar(); }
    QGraphicsView* view() { return shell.workspaceOf(shell.tab(shell.activeIndex()))->view(); }
    HostedPage& page() { return f.page(shell.activeIndex()); }
    void tap(const char* id) {
        QTest::mouseClick(bar()->button(QString::fromLatin1(id)), Qt::LeftButton);
        nextTurn();
        f.settle();
    }
    // A click on the sheet at a page point, through the workspace's view.
    void clickSheet(QPointF scene) {
        const QPoint p = view()->mapFromScene(scene);
        QTest::mouseMove(view()->viewport(), p);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, p);
        nextTurn();
        f.settle();
    }
    QPointF inBar(int bar) { return page().geometry().barRectForIdx(bar).center(); }
    // A point in a bar at a share of its width.
    QPointF inBar(int bar, double share) {
        const QRectF r = page().geometry().barRectForIdx(bar);
        return {r.left() + r.width() * share, r.center().y()};
    }
    // A pointer move over the workspace's view with `buttons` held.
    void moveOnSheet(QPointF scene, Qt::MouseButtons buttons = Qt::NoButton) {
        const QPoint p = view()->mapFromScene(scene);
        QMouseEvent e(QEvent::MouseMove, p, view()->viewport()->mapToGlobal(p), Qt::NoButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &e);
    }
    // A drag across the sheet in steps.
    void dragOnSheet(QPointF from, QPointF to) {
        moveOnSheet(from);
        QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, view()->mapFromScene(from));
        for (int step = 1; step <= 5; ++step) {
            moveOnSheet(from + (to - from) * step / 5.0, Qt::LeftButton);
            f.settle();
        }
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, view()->mapFromScene(to));
        nextTurn();
        f.settle();
    }
    // The visible chord block that lies in a bar.
    ChordBlockItem* blockIn(int bar) {
        const QRectF r = page().geometry().barRectForIdx(bar);
        for (QGraphicsItem* item : view()->scene()->items()) {
            auto* b = dynamic_cast<ChordBlockItem*>(item);
            if (b && b->isVisible() && r.contains(b->sceneBoundingRect().center())) return b;
        }
        return nullptr;
    }
    std::vector<popup::MenuRow*> menuRows() {
        std::vector<popup::MenuRow*> rows;
        for (popup::Panel* p : shell.window()->findChildren<popup::Panel*>()) {
            if (!p->isVisible()) continue;
            for (auto* r : p->findChildren<popup::MenuRow*>())
                rows.push_back(r);
        }
        return rows;
    }
};

} // namespace

TEST_F(ShellTools, TheColumnStandsBesideTheSheetAndFollowsTheActiveTab) {
    EXPECT_EQ(shell.songToolbarPlace()->width(), int(CvSongToolbar::kStartWidth));
    EXPECT_EQ(bar()->inputs().songTools, &shell.tab(0).songTools());
    shell.neuerTab();
    f.settle();
    EXPECT_EQ(bar()->inputs().songTools, &shell.tab(1).songTools());
    shell.tab(1).textTool().activate();
    EXPECT_TRUE(bar()->button(QStringLiteral("st.text"))->inputs().active);
    shell.tabWechselnAuf(0);
    f.settle();
    EXPECT_FALSE(bar()->button(QStringLiteral("st.text"))->inputs().active);
}

TEST_F(ShellTools, EachToolThenTheSheetPlacesWhatTheToolPlaces) {
    tap("st.segno");
    clickSheet(inBar(1));
    EXPECT_TRUE(page().song()->bars[1]->segnoMarker);

    tap("st.coda");
    clickSheet(inBar(2));
    EXPECT_TRUE(page().song()->bars[2]->codaMarker);

    tap("st.wdh");
    clickSheet(inBar(4));
    EXPECT_EQ(page().song()->bars[3]->endBarline, Barline::repeatStart) << "a repeat that begins at bar 4";

    tap("st.strich");
    auto rows = menuRows();
    ASSERT_EQ(rows.size(), 2u);
    QTest::mouseClick(rows[0], Qt::LeftButton); // double barline
    nextTurn();
    clickSheet(inBar(6));
    EXPECT_EQ(page().song()->bars[6]->endBarline, Barline::doubleBarline);

    tap("st.section");
    auto* letter = shell.window()->findChild<SectionLetterButton*>(QStringLiteral("SectionLetter-B"));
    ASSERT_TRUE(letter);
    QTest::mouseClick(letter, Qt::LeftButton);
    nextTurn();
    clickSheet(inBar(8));
    EXPECT_EQ(page().song()->bars[8]->sectionLabel, QStringLiteral("B"));

    tap("st.text");
    EXPECT_TRUE(shell.tab(0).textTool().active());
    const QPointF below(500, page().heightPx() - 60);
    clickSheet(below);
    ASSERT_EQ(page().song()->freeTexts.size(), 1);
    f.settle();
    const auto& id = page().freeTexts().state().editingFreeTextId;
    ASSERT_TRUE(id);
    QPlainTextEdit* field = page().freeTexts().item(*id)->editor();
    ASSERT_TRUE(field);
    QTest::keyClicks(field, QStringLiteral("Intro"));
    QTest::keyClick(field, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(page().song()->freeTexts[0]->text, QStringLiteral("Intro"));
    EXPECT_FALSE(bar()->button(QStringLiteral("st.text"))->inputs().active);

    tap("st.volta");
    EXPECT_NE(shell.tab(0).volta().state(), VoltaModeState::idle);
    tap("st.volta");
    EXPECT_EQ(shell.tab(0).volta().state(), VoltaModeState::idle);

    tap("st.scissors");
    EXPECT_TRUE(shell.tab(0).cutMode().active());
    tap("st.scissors");
    EXPECT_FALSE(shell.tab(0).cutMode().active());
}

TEST_F(ShellTools, TheJumpVoltaScissorsAndTimeSignatureToolsThenTheSheet) {
    // A song of eight bars with a four-beat chord each, opened as the user opens a file.
    QList<BarPtr> bars;
    for (int i = 0; i < 8; ++i) {
        Bar bar;
        bar.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringLiteral("Am7")}};
        bars << Bar::make(std::move(bar));
    }
    const QString path = f.dir.filePath(QStringLiteral("changes.cvt"));
    writeTextFile(path, CvtFile::encode(*Song::make({.title = QStringLiteral("Changes"), .bars = bars})));
    shell.dateiInTabOeffnen(path);
    f.settle();
    ASSERT_EQ(page().song()->bars.size(), 8);
    const int undoAtStart = int(page().document().undoStack().size());

    // Da Capo ▸ "D.C. al Fine", then bar 8.
    tap("st.dacapo");
    const auto rows = menuRows();
    const auto alFine = std::find_if(rows.begin(), rows.end(), [](popup::MenuRow* r) {
        return r->item().label == QStringLiteral("D.C. al Fine");
    });
    ASSERT_NE(alFine, rows.end());
    QTest::mouseClick(*alFine, Qt::LeftButton);
    nextTurn();
    clickSheet(inBar(7));
    EXPECT_EQ(page().song()->bars[7]->jumpInstruction, JumpInstruction::dcAlFine);

    // The volta tool: the first ending dragged over bar 2, the second over bar 3.
    tap("st.volta");
    dragOnSheet(inBar(1, 0.3), inBar(1, 0.7));
    EXPECT_EQ(shell.tab(shell.activeIndex()).volta().state(), VoltaModeState::settingVolta2);
    dragOnSheet(inBar(2, 0.3), inBar(2, 0.7));
    ASSERT_EQ(page().song()->voltaPairs.size(), 1);
    EXPECT_EQ(page().song()->voltaPairs[0]->endings[0]->firstBar, 1);
    EXPECT_EQ(page().song()->voltaPairs[0]->endings[1]->firstBar, 2);
    EXPECT_EQ(shell.tab(shell.activeIndex()).volta().state(), VoltaModeState::idle);

    // The scissors over bar 5's chord, on the grid at two beats: two blocks of two beats.
    tap("st.scissors");
    ChordBlockItem* block = blockIn(4);
    ASSERT_TRUE(block);
    const QRectF box = block->sceneBoundingRect();
    const QPointF cut(box.left() + box.width() / 2, box.center().y());
    moveOnSheet(box.topLeft() - QPointF(20, 20)); // a move from elsewhere, so the hover starts
    moveOnSheet(cut);
    clickSheet(cut);
    ASSERT_EQ(page().song()->bars[4]->chordBars.size(), 2);
    EXPECT_DOUBLE_EQ(page().song()->bars[4]->chordBars[0].lengthBeats, 2);
    EXPECT_FALSE(shell.tab(shell.activeIndex()).cutMode().active());

    // Every placement above is its own undo step.
    EXPECT_EQ(int(page().document().undoStack().size()), undoAtStart + 4);

    // The time signature tool asks for the clicked bar's new signature.
    tap("st.timesig");
    clickSheet(inBar(3));
    QLabel* title = nullptr;
    for (QLabel* l : shell.window()->findChildren<QLabel*>(QStringLiteral("TimeSigDialogTitle")))
        if (l->isVisible()) title = l;
    ASSERT_TRUE(title) << "the time signature dialog";
    EXPECT_EQ(title->text(), CvStrings(f.settings.settings().language).timeSigDialogTitle(4));
}

TEST_F(ShellTools, ChangeShortcutsInTheNotesFlyoutOpensTheSettings) {
    tap("st.noten");
    const auto rows = menuRows();
    const auto change = std::find_if(rows.begin(), rows.end(), [](popup::MenuRow* r) {
        const QString* value = std::any_cast<QString>(&r->item().value);
        return value && *value == QStringLiteral("change-shortcuts");
    });
    ASSERT_NE(change, rows.end());
    QTest::mouseClick(*change, Qt::LeftButton);
    nextTurn();
    f.settle();
    QWidget* dialog = nullptr;
    for (QWidget* w : shell.window()->findChildren<QWidget*>(QStringLiteral("SettingsDialog")))
        if (w->isVisible()) dialog = w;
    EXPECT_TRUE(dialog) << "the settings window";
    EXPECT_TRUE(menuRows().empty()) << "the flyout closed";
}
