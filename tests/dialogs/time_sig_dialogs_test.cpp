// The time-signature dialog's steppers, title and answers, and the cut question's list.
#include "dialogs/time_sig_dialogs.h"

#include "dialogs/dialog_test_window.h"
#include "widgets/number_stepper.h"

using namespace cv;
using namespace cv::test;

namespace {

// Works the time-signature dialog through its steppers and buttons, and the cut question through
// its list and its ways out. Opened keeps the window, the English strings and the answer of the
// first dialog; the cut tests open theirs directly. The outer optional of an answer fills once the
// callback has run, and the inner one is empty when the dialog was left without a result. Posted
// events must be run after opening, before any widget is looked up.
struct Opened {
    DialogWindow w;
    CvStrings strings{AppLanguage::en};
    std::optional<std::optional<TimeSig>> answer;

    void open(int bar, int num, int den) {
        showTimeSigDialog(&w.window, strings, bar, num, den)
            .then(&w.guard, [this](const std::optional<TimeSig>& a) { answer = a; });
        runPosted();
    }
    NumberStepper* stepper(const char* name) const { return w.find<NumberStepper>(QLatin1String(name)); }
    // Returns void because ASSERT_NE leaves the function with a plain return; a missing stepper
    // therefore ends this call, not the test that made it.
    void step(const char* name, bool up, int times) {
        NumberStepper* s = stepper(name);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < times; ++i)
            click(up ? static_cast<QWidget*>(s->upArrow()) : s->downArrow());
    }
};

} // namespace

TEST(TimeSigDialog, TitleNamesTheBarAndStepsStopAtTheirBounds) {
    Opened d;
    d.open(9, 3, 4);
    EXPECT_EQ(labelTexts(&d.w.window, QStringLiteral("TimeSigDialogTitle")),
              QStringList{d.strings.timeSigDialogTitle(9)});
    EXPECT_EQ(d.stepper("numerator")->text(), QStringLiteral("3"));
    // 40 clicks overshoot on purpose: from 3 to 32 takes 29, and the other 11 must change nothing.
    // On the way down 31 clicks reach 1 and 9 are left over.
    d.step("numerator", true, 40);
    EXPECT_EQ(d.stepper("numerator")->text(), QStringLiteral("32"));
    d.step("numerator", false, 40);
    EXPECT_EQ(d.stepper("numerator")->text(), QStringLiteral("1"));

    // Read after every click, because the denominator doubles or halves: from 4 up to 8 and 16,
    // then down again to 1, staying put at either end.
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        d.step("denominator", true, 1);
        seen << d.stepper("denominator")->text();
    }
    EXPECT_EQ(seen, (QStringList{"8", "16", "16", "16"}));
    seen.clear();
    for (int i = 0; i < 6; ++i) {
        d.step("denominator", false, 1);
        seen << d.stepper("denominator")->text();
    }
    EXPECT_EQ(seen, (QStringList{"8", "4", "2", "1", "1", "1"}));
    EXPECT_FALSE(d.answer);
}

TEST(TimeSigDialog, ApplyAnswersTheSteppedSignatureAndCancelOrABesideClickNone) {
    {
        Opened d;
        d.open(1, 4, 4);
        d.step("numerator", false, 1);
        d.step("denominator", true, 1);
        click(d.w.find(QStringLiteral("apply")));
        ASSERT_TRUE(d.answer);
        ASSERT_TRUE(*d.answer);
        // One step down from 4 gives 3 and one step up from 4 gives 8, so 4/4 becomes 3/8.
        EXPECT_EQ(**d.answer, (TimeSig{.den = 8, .num = 3}));
    }
    {
        Opened d;
        d.open(1, 4, 4);
        click(d.w.find(QStringLiteral("cancel")));
        ASSERT_TRUE(d.answer);
        EXPECT_FALSE(*d.answer);
    }
    {
        Opened d;
        d.open(1, 4, 4);
        d.w.clickBeside(QStringLiteral("TimeSigDialogLayer"));
        ASSERT_TRUE(d.answer);
        EXPECT_FALSE(*d.answer);
        EXPECT_EQ(d.w.find(QStringLiteral("TimeSigDialog")), nullptr);
    }
}

TEST(TimeSigCutDialog, ListsTheFirstThreeBarsAndCountsTheRest) {
    DialogWindow w;
    const CvStrings s(AppLanguage::en);
    // Five bars: the first three get a line of their own, and the remaining 5 − 3 = 2 are only
    // counted.
    const QList<TimeSigOverflow> overflow{{2, 1, 0}, {3, 0, 2}, {5, 1, 1}, {6, 1, 0}, {8, 2, 0}};
    std::optional<std::optional<bool>> answer;
    showTimeSigCutDialog(&w.window, s, overflow).then(&w.guard, [&answer](const std::optional<bool>& a) {
        answer = a;
    });
    runPosted();
    EXPECT_EQ(labelTexts(&w.window, QStringLiteral("TimeSigCutBody")), QStringList{s.timeSigCutBody(5)});
    EXPECT_EQ(labelTexts(&w.window, QStringLiteral("TimeSigCutLine")),
              (QStringList{s.timeSigCutLine(2, 1, 0), s.timeSigCutLine(3, 0, 2), s.timeSigCutLine(5, 1, 1)}));
    EXPECT_EQ(labelTexts(&w.window, QStringLiteral("TimeSigCutMore")), QStringList{s.timeSigCutMore(2)});
    // The check above has the same function on both sides and would miss a text that ignores its
    // number; this one looks for the 2 itself.
    EXPECT_TRUE(s.timeSigCutMore(2).contains(u'2'));
    click(w.find(QStringLiteral("confirm")));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::optional<bool>(true));
}

TEST(TimeSigCutDialog, OneBarHasNoMoreLineAndABesideClickAnswersNone) {
    DialogWindow w;
    const CvStrings s(AppLanguage::de);
    std::optional<std::optional<bool>> answer;
    showTimeSigCutDialog(&w.window, s, {{4, 2, 3}}).then(&w.guard, [&answer](const std::optional<bool>& a) {
        answer = a;
    });
    runPosted();
    EXPECT_EQ(labelTexts(&w.window, QStringLiteral("TimeSigCutLine")),
              QStringList{s.timeSigCutLine(4, 2, 3)});
    EXPECT_TRUE(labelTexts(&w.window, QStringLiteral("TimeSigCutMore")).isEmpty());
    EXPECT_NE(s.timeSigCutBody(1), s.timeSigCutBody(2));
    w.clickBeside(QStringLiteral("TimeSigCutDialogLayer"));
    ASSERT_TRUE(answer);
    // The value tested is itself an optional, so this asks for an empty one; an answer holding
    // false would fail here.
    EXPECT_FALSE(*answer);
}
