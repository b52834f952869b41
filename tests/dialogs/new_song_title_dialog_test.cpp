// The title question: Continue only with a title that is more than blanks, the title answered
// trimmed, the keep-asking box travelling in every answer, and no way out beside the buttons and
// Enter.
#include "dialogs/new_song_title_dialog.h"

#include "dialogs/dialog_test_window.h"
#include "i18n/cv_strings.h"
#include "support/qstring_print.h"

#include <QAbstractButton>
#include <QLineEdit>

using namespace cv;
using namespace cv::test;

namespace {

// Each test builds an Asked, which opens the question over its own window and lets the
// continuation copy the answer into the optional; while that is empty, the question is still open.
// The tests type and click through the accessors, which look the widgets up by object name on each
// call, and then compare the answer as a whole. The last test does without the struct, because it
// passes no parent window.
struct Asked {
    DialogWindow w;
    std::optional<NewSongTitleAnswer> answer;

    // The continuation captures `this`, so the object must stay where it was built for as long as
    // an answer can arrive.
    Asked() {
        showNewSongTitleDialog(&w.window, CvStrings(AppLanguage::en))
            .then(&w.guard, [this](const NewSongTitleAnswer& a) { answer = a; });
        settle();
    }
    // Null once the question is answered, which the answer test uses to see that the dialog is
    // gone.
    QLineEdit* field() const { return w.find<QLineEdit>(QStringLiteral("NewSongTitleField")); }
    QAbstractButton* button(const char* name) const { return w.find<QAbstractButton>(QLatin1String(name)); }
    QAbstractButton* box() const { return button("NewSongTitleKeepAskingBox"); }
    // The keys go to the text already there, so two calls add up: three blanks and then "x" leave
    // "   x" in the field.
    void type(const QString& text) {
        QTest::keyClicks(field(), text);
        settle();
    }
};

} // namespace

TEST(NewSongTitleDialog, OpensWithTheFocusInAnEmptyFieldAndTheBoxTicked) {
    Asked d;
    ASSERT_NE(d.field(), nullptr);
    EXPECT_TRUE(d.field()->hasFocus());
    EXPECT_EQ(d.field()->placeholderText(), QStringLiteral("Song title"));
    EXPECT_TRUE(d.box()->isChecked());
    EXPECT_FALSE(d.button("NewSongTitleContinue")->isEnabled());
    EXPECT_TRUE(d.button("NewSongTitleCancel")->isEnabled());
    EXPECT_EQ(labelTexts(&d.w.window, QStringLiteral("NewSongTitleHeading")), QStringList{"New song"});
}

TEST(NewSongTitleDialog, BlanksKeepContinueDisabledAndEnterDoesNothing) {
    Asked d;
    d.type(QStringLiteral("   "));
    EXPECT_FALSE(d.button("NewSongTitleContinue")->isEnabled());
    // The key is tried apart from the button, because a disabled button does not by itself stop a
    // key handler from answering.
    QTest::keyClick(d.field(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(d.answer.has_value());
    d.type(QStringLiteral("x"));
    EXPECT_TRUE(d.button("NewSongTitleContinue")->isEnabled());
}

TEST(NewSongTitleDialog, AnswersTheTitleWithoutOuterBlanks) {
    struct Case {
        const char* how;
        bool clearBox;
        NewSongTitleAnswer expected;
    };
    // Continue and Cancel run with both states of the box, Enter only with the box ticked. In the
    // Cancel rows a title has been typed too, and it must not reach the answer.
    const Case cases[] = {
        {"enter", false, {QStringLiteral("Blue  Moon"), true}},
        {"continue", false, {QStringLiteral("Blue  Moon"), true}},
        {"continue", true, {QStringLiteral("Blue  Moon"), false}},
        {"cancel", false, {std::nullopt, true}},
        {"cancel", true, {std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.clearBox ? " box cleared" : " box ticked"));
        Asked d;
        // Two blanks in front and one behind are cut, while the two between the words stay: "Blue
        // Moon".
        d.type(QStringLiteral("  Blue  Moon "));
        if (c.clearBox) click(d.box());
        const std::string how = c.how;
        if (how == "enter") {
            QTest::keyClick(d.field(), Qt::Key_Return);
            settle();
        } else {
            click(d.button(how == "continue" ? "NewSongTitleContinue" : "NewSongTitleCancel"));
        }
        ASSERT_TRUE(d.answer.has_value());
        EXPECT_EQ(*d.answer, c.expected);
        EXPECT_EQ(d.field(), nullptr) << "the question is gone";
    }
}

TEST(NewSongTitleDialog, TheLabelTogglesTheBoxAsTheBoxDoes) {
    Asked d;
    QWidget* row = d.w.find(QStringLiteral("NewSongTitleKeepAsking"));
    QWidget* label = d.w.find(QStringLiteral("NewSongTitleKeepAskingLabel"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(label, nullptr);
    // The click is sent to the row itself. geometry() is relative to the label's parent, so the
    // point fits only while the label is a direct child of the row.
    QTest::mouseClick(row, Qt::LeftButton, {}, label->geometry().center());
    settle();
    EXPECT_FALSE(d.box()->isChecked());
    click(d.box());
    EXPECT_TRUE(d.box()->isChecked());
    click(d.box());
    EXPECT_FALSE(d.box()->isChecked());
}

TEST(NewSongTitleDialog, NeitherEscapeNorAClickBesideItEndsTheQuestion) {
    Asked d;
    QTest::keyClick(d.field(), Qt::Key_Escape);
    settle();
    d.w.clickBeside(QStringLiteral("NewSongTitle"));
    EXPECT_FALSE(d.answer.has_value());
    // Checked beside the answer, since a dialog that vanished without answering would also leave
    // the optional empty.
    EXPECT_NE(d.field(), nullptr);
}

TEST(NewSongTitleDialog, WithoutAWindowTheAnswerIsNoTitleAndKeepAsking) {
    std::optional<NewSongTitleAnswer> answer;
    // The lambda writes to a local by reference, so it has to run before the test returns.
    showNewSongTitleDialog(nullptr, CvStrings(AppLanguage::en)).then([&](const NewSongTitleAnswer& a) {
        answer = a;
    });
    runPosted();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (NewSongTitleAnswer{std::nullopt, true}));
}
