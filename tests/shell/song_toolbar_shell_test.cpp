// The song toolbar in the shell: it follows the active tab, and a click on a tool and then on the
// sheet places what the tool places (a segno, a repeat, a section label, a time-signature dialog's bar,
// a text, a barline), through the real buttons and the real workspace view.

#include "shell/shell_fixture.h"
#include "shell/song_toolbar.h"

#include "sheet/view/page_free_texts.h"
#include "shell/section_label_popup.h"
#include "widgets/popup_overlay.h"
#include "widgets/popup_rows.h"

#include <QGraphicsView>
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
    PageSheet& page() { return f.page(shell.activeIndex()); }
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
    const auto& id = page().state().editingFreeTextId;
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
