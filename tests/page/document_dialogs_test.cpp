/*
 * Puts the overlay questions up in a shown window and answers them with synthetic clicks and key
 * presses, and answers the save location through scripted file dialogs. The fixture owns the
 * window and the settings the questions take their texts from, and finds the open question by
 * object name and visibility. The question tests call runPosted after acting and before reading
 * the result, because the answer and the removal of the question go through the event loop.
 */
#include "i18n/cv_strings.h"
#include "page/document_dialogs.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "support/gui_app.h"
#include "widgets/compact_question.h"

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
    ScriptedFileDialogs files;
    QWidget window;
    // Declared last because it is built from the window, the scope and the file dialogs above;
    // members are destroyed in reverse order, so it also goes before them.
    OverlayDocumentDialogs dialogs{&window, scope, &files, {}};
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
    // The index is the number in the button's object name: in the discard question 0 cancels, 1
    // discards and 2 saves. A question must be open, as the lookup starts from it.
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
    // The click goes to the question widget near its top left corner and not to the panel inside
    // it, which holds the buttons.
    QTest::mouseClick(f.question(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(f.question(), Qt::Key_Escape);
    runPosted();
    EXPECT_FALSE(answer.isComplete()) << "neither a click beside a modal question nor Escape closes it";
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
    // Two optionals are nested here: value() is empty while the question is open, and the inner
    // one is empty when it closed without a choice. Completion is asserted first so that the
    // dereference reaches the inner one.
    ASSERT_TRUE(answer.isComplete());
    EXPECT_EQ(*answer.value(), std::nullopt);

    const auto saved = f.dialogs.quitQuestion(QStringLiteral("Unsaved"), QStringLiteral("Save?"));
    QTest::mouseClick(f.button(2), Qt::LeftButton);
    runPosted();
    EXPECT_EQ(saved.value(), std::optional<QuitChoice>(QuitChoice::save));
}

TEST(DocumentDialogs, EnterAnswersTheLastButton) {
    DialogFixture f;
    const auto go = f.dialogs.firstSaveNotice();
    QTest::keyClick(f.question(), Qt::Key_Return);
    runPosted();
    EXPECT_EQ(go.value(), true) << "Enter is the primary Continue";

    const auto quit = f.dialogs.quitQuestion(QStringLiteral("Unsaved"), QStringLiteral("Save?"));
    // Qt reports the main Return key and the keypad Enter as different keys, so both are tried.
    QTest::keyClick(f.question(), Qt::Key_Enter, Qt::KeypadModifier);
    runPosted();
    EXPECT_EQ(quit.value(), std::optional<QuitChoice>(QuitChoice::save));
}

TEST(DocumentDialogs, AQuestionThatGoesUnansweredAnswersNone) {
    DialogFixture f;
    const auto go = f.dialogs.firstSaveNotice();
    // Removes the question with no button pressed, as a closing window would; the caller still has
    // to get a result, here false.
    delete f.question();
    runPosted();
    EXPECT_EQ(go.value(), false);
}

TEST(DocumentDialogs, TheSaveLocationAsksTheFileDialogsForASongFile) {
    DialogFixture f;
    const auto chosen = f.dialogs.saveLocation(QStringLiteral("/songs"), QStringLiteral("Evening.cvt"));
    ASSERT_EQ(f.files.requests().size(), 1u);
    const ScriptedFileDialogs::Request& asked = f.files.requests().front();
    EXPECT_EQ(asked.kind, ScriptedFileDialogs::Kind::save);
    EXPECT_EQ(asked.types,
              (std::vector<FileTypeGroup>{{QStringLiteral("Corvantis"), {QStringLiteral("cvt")}}}));
    EXPECT_EQ(asked.initialDirectory, QStringLiteral("/songs"));
    EXPECT_EQ(asked.suggestedName, QStringLiteral("Evening.cvt"));
    EXPECT_FALSE(chosen.isComplete()) << "the answer comes when the dialog closes";
    f.files.answer(QStringLiteral("/songs/Evening.cvt"));
    EXPECT_EQ(chosen.value(), std::optional<std::optional<QString>>(QStringLiteral("/songs/Evening.cvt")));

    // The answer is queued before the request this time, so the result is complete on return,
    // unlike the first request, which waits for answer().
    f.files.script(std::nullopt);
    const auto cancelled = f.dialogs.saveLocation(std::nullopt, QStringLiteral("Ohne Titel.cvt"));
    ASSERT_TRUE(cancelled.isComplete());
    EXPECT_EQ(*cancelled.value(), std::nullopt);
    EXPECT_EQ(f.files.requests().back().initialDirectory, std::nullopt);
}
