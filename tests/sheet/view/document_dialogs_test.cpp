/*
 * Puts the document questions on a real window and answers them with mouse clicks, or by taking
 * the question away. A call on the dialogs returns an answer object at once, and the tests read it
 * after runPosted has drained the event queue. Questions and buttons are found by object name, so
 * those names are part of what is tested here.
 */
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/view/document_dialogs.h"
#include "support/gui_app.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

struct DialogFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{}, preferences};
    AppSettingsScope scope{settings};
    QWidget window;
    // Members are built in this order and destroyed in reverse, so the dialogs go before the
    // window and the scope they were given.
    OverlayDocumentDialogs dialogs{&window, scope, {}};
    DialogFixture() {
        window.resize(900, 600);
        window.show();
    }
    // The open question; an answered one is only hidden until its deferred deletion.
    QWidget* question() const {
        for (QWidget* q : window.findChildren<QWidget*>(QStringLiteral("CompactQuestion")))
            if (q->isVisible()) return q;
        return nullptr;
    }
    // Needs an open question: the result of question() is dereferenced without a check.
    QAbstractButton* button(int index) const {
        return question()->findChild<QAbstractButton*>(QStringLiteral("CompactQuestionButton%1").arg(index));
    }
};

} // namespace

TEST(DocumentDialogs, TheDiscardQuestionAnswersByItsButtonsAndIgnoresClicksBesideIt) {
    DialogFixture f;
    const CvStrings s = CvStrings::of(f.scope);
    const auto answer = f.dialogs.discardChanges();
    ASSERT_NE(f.question(), nullptr);
    EXPECT_EQ(f.button(0)->text(), s.lyricsFlyoutCancel());
    EXPECT_EQ(f.button(2)->text(), s.fileSave());
    EXPECT_LE(f.window.findChild<QWidget*>(QStringLiteral("CompactQuestionPanel"))->width(),
              CompactQuestion::kMaxWidth);
    QTest::mouseClick(f.question(), Qt::LeftButton, {}, QPoint(5, 5));
    runPosted();
    EXPECT_FALSE(answer.isComplete()) << "a click beside a modal question does nothing";
    QTest::mouseClick(f.button(1), Qt::LeftButton);
    runPosted();
    EXPECT_EQ(answer.value(), std::optional<DiscardChoice>(DiscardChoice::discard));
    EXPECT_EQ(f.question(), nullptr) << "the question is gone once answered";
}

TEST(DocumentDialogs, TheQuitQuestionClosesByAClickBesideItWithoutAnAnswer) {
    DialogFixture f;
    const auto answer = f.dialogs.quitQuestion(QStringLiteral("Unsaved"), QStringLiteral("Save?"));
    ASSERT_NE(f.question(), nullptr);
    QTest::mouseClick(f.question(), Qt::LeftButton, {}, QPoint(5, 5));
    runPosted();
    ASSERT_TRUE(answer.isComplete());
    // Dereferencing value() yields an optional choice, and an empty one means closed without
    // choosing. Completion is asserted first so that there is something to dereference.
    EXPECT_EQ(*answer.value(), std::nullopt);

    const auto saved = f.dialogs.quitQuestion(QStringLiteral("Unsaved"), QStringLiteral("Save?"));
    QTest::mouseClick(f.button(2), Qt::LeftButton);
    runPosted();
    EXPECT_EQ(saved.value(), std::optional<QuitChoice>(QuitChoice::save));
}

TEST(DocumentDialogs, AQuestionThatGoesUnansweredAnswersNone) {
    DialogFixture f;
    const auto go = f.dialogs.firstSaveNotice();
    // The widget goes without a click, yet the answer must still complete, with false, or its
    // caller would wait forever.
    delete f.question();
    runPosted();
    EXPECT_EQ(go.value(), false);
}
