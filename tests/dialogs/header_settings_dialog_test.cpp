// The song header dialog: what each row hands back and when, the key row with its lock, the
// time-signature and transposition steppers, and closing.
#include "dialogs/header_settings_dialog.h"

#include "dialogs/dialog_test_window.h"
#include "dialogs/header_keys.h"
#include "dialogs/help/help_browser.h"
#include "model/transpose.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "widgets/number_stepper.h"

#include <QComboBox>

using namespace cv;
using namespace cv::test;

namespace {

// Opens the dialog in a test window and records what it reports: each song handed back is appended
// to handed, and closed turns true when the dialog finishes. Both callbacks capture this, so the
// fixture must not be copied or moved.
struct HeaderFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings{AppSettings{.language = AppLanguage::en}, preferences};
    AppSettingsScope scope{settings};
    DialogWindow w;
    QList<SongPtr> handed;
    bool closed = false;

    explicit HeaderFixture(SongFields fields = {}) {
        showHeaderSettingsDialog(
            &w.window, scope, false, [this](SongPtr s) { handed << s; }, Song::make(std::move(fields)))
            .then(&w.guard, [this](const Done&) { closed = true; });
        // Posted events are run before the constructor returns, so a test body can look up the
        // dialog straight away.
        runPosted();
    }
    // The dialog is searched for by name on each call, so the result is null once it has closed. A
    // pointer kept from an earlier call is no longer valid then.
    HeaderSettingsDialog* dialog() const {
        return w.find<HeaderSettingsDialog>(QStringLiteral("HeaderSettingsDialog"));
    }
    // The old text is deleted before typing, so an empty text leaves an empty field. Nothing is
    // committed here; the test has to press outside, press a key or close the dialog.
    void type(HeaderTextField* field, const QString& text) {
        field->edit()->setFocus();
        field->edit()->selectAll();
        QTest::keyClick(field->edit(), Qt::Key_Delete);
        QTest::keyClicks(field->edit(), text);
    }
    // A press beside the fields, inside the dialog.
    void pressOutside() { click(w.find(QStringLiteral("HeaderTitle"))); }
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the signal is
    // sent by hand. The index is set first so that a handler reading the current entry sees the
    // new one.
    void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        runPosted();
    }
    void step(NumberStepper* s, bool up) { click(up ? static_cast<QWidget*>(s->upArrow()) : s->downArrow()); }
};

} // namespace

TEST(HeaderDialog, ClosingWithoutAnEditHandsNothingBack) {
    HeaderFixture f({.title = QStringLiteral("Blue")});
    ASSERT_NE(f.dialog(), nullptr);
    EXPECT_TRUE(f.dialog()->titleField()->edit()->hasFocus());
    click(f.w.find(QStringLiteral("close")));
    EXPECT_TRUE(f.closed);
    EXPECT_TRUE(f.handed.isEmpty());
    EXPECT_EQ(f.dialog(), nullptr);
}

TEST(HeaderDialog, ATypedTitleIsHandedBackWithItsBlanksBeforeCloseCloses) {
    HeaderFixture f;
    f.type(f.dialog()->titleField(), QStringLiteral(" Night Walk "));
    EXPECT_TRUE(f.handed.isEmpty()); // never per keystroke
    // A single click on close does two things in order: it hands back the pending title, then
    // closes the dialog.
    click(f.w.find(QStringLiteral("close")));
    ASSERT_EQ(f.handed.size(), 1);
    EXPECT_EQ(f.handed[0]->title, QStringLiteral(" Night Walk "));
    EXPECT_TRUE(f.closed);
}

TEST(HeaderDialog, EscapeAndABesideClickKeepATypedTitle) {
    for (const bool escape : {true, false}) {
        HeaderFixture f;
        f.type(f.dialog()->titleField(), QStringLiteral("Kept"));
        if (escape) {
            QTest::keyClick(f.dialog()->titleField()->edit(), Qt::Key_Escape);
            runPosted();
        } else {
            f.w.clickBeside(QStringLiteral("HeaderSettingsLayer"));
        }
        EXPECT_TRUE(f.closed) << escape;
        ASSERT_EQ(f.handed.size(), 1) << escape;
        EXPECT_EQ(f.handed[0]->title, QStringLiteral("Kept"));
    }
}

TEST(HeaderDialog, EnterWithAnUnchangedComposerClosesAndAnEmptiedOneIsHandedBack) {
    {
        HeaderFixture f({.composer = QStringLiteral("Trad.")});
        f.dialog()->composerField()->edit()->setFocus();
        QTest::keyClick(f.dialog()->composerField()->edit(), Qt::Key_Return);
        runPosted();
        EXPECT_TRUE(f.closed);
        // Return on an unchanged field closes without handing a song back. Emptying the field is a
        // real edit, as the second block shows: it hands back an empty composer and leaves the
        // dialog open.
        EXPECT_TRUE(f.handed.isEmpty());
    }
    {
        HeaderFixture f({.composer = QStringLiteral("Trad.")});
        f.type(f.dialog()->composerField(), QString());
        f.pressOutside();
        ASSERT_EQ(f.handed.size(), 1);
        EXPECT_EQ(f.handed[0]->composer, QString());
        EXPECT_FALSE(f.closed);
    }
}

// Each case starts at 120 and checks the song handed back and the text then shown. Typing 19 hands
// back 20 and rewrites the field to 20. The typed 120 with blanks equals the current tempo, so
// nothing is handed back, yet the field is tidied to 120.
TEST(HeaderDialog, TempoIsKeptInItsRangeAndANonNumberRestoresIt) {
    struct Case {
        const char* typed;
        std::optional<int> handed;
        const char* shown;
    };
    for (const Case& c : {Case{"19", 20, "20"}, Case{"401", 400, "400"}, Case{"-5", 20, "20"},
                          Case{"abc", std::nullopt, "120"}, Case{"", std::nullopt, "120"},
                          Case{" 120 ", std::nullopt, "120"}, Case{"96", 96, "96"}}) {
        HeaderFixture f({.tempoBpm = 120});
        f.type(f.dialog()->tempoField(), QString::fromUtf8(c.typed));
        f.pressOutside();
        EXPECT_EQ(f.dialog()->tempoField()->edit()->text(), QString::fromUtf8(c.shown)) << c.typed;
        if (c.handed) {
            ASSERT_EQ(f.handed.size(), 1) << c.typed;
            EXPECT_EQ(f.handed[0]->tempoBpm, *c.handed);
        } else {
            EXPECT_TRUE(f.handed.isEmpty()) << c.typed;
        }
    }
}

TEST(HeaderDialog, StyleListAndFreeTextShowEachOther) {
    HeaderFixture f({.playStyle = QStringLiteral("Tango nuevo")});
    HeaderSettingsDialog* d = f.dialog();
    // A style that is not in the list selects no entry, so the index is -1 and the placeholder is
    // visible. The free text field still shows the style.
    EXPECT_EQ(d->styleList()->currentIndex(), -1); // the none label as its hint
    EXPECT_EQ(d->styleList()->placeholderText(), QStringLiteral("none"));
    EXPECT_EQ(d->styleField()->edit()->text(), QStringLiteral("Tango nuevo"));
    f.choose(d->styleList(), d->styleList()->findData(QStringLiteral("Swing")));
    ASSERT_EQ(f.handed.size(), 1);
    EXPECT_EQ(f.handed.last()->playStyle, QStringLiteral("Swing"));
    EXPECT_EQ(d->styleField()->edit()->text(), QStringLiteral("Swing"));
    // Entry 0 clears the style. The list does not stay on it but returns to -1, the same display
    // as for a style it does not know.
    f.choose(d->styleList(), 0);
    ASSERT_EQ(f.handed.size(), 2);
    EXPECT_EQ(f.handed.last()->playStyle, QString());
    EXPECT_EQ(d->styleField()->edit()->text(), QString());
    EXPECT_EQ(d->styleList()->currentIndex(), -1);
}

TEST(HeaderDialog, ChoosingTheShownEntryHandsBackAnEqualSong) {
    HeaderFixture f({.feel = SongFeel::swing, .clef = Clef::bass});
    HeaderSettingsDialog* d = f.dialog();
    // The index does not change here, but activated is still sent, and the lists hand back a song
    // each time. Text fields differ: they stay silent when their value is unchanged.
    f.choose(d->feelList(), d->feelList()->currentIndex());
    f.choose(d->clefList(), d->clefList()->currentIndex());
    ASSERT_EQ(f.handed.size(), 2);
    EXPECT_EQ(f.handed[1]->feel, SongFeel::swing);
    EXPECT_EQ(f.handed[1]->clef, Clef::bass);
    // The clef is stored in the list as an int, so the enum value has to be converted for the
    // search to match.
    f.choose(d->clefList(), d->clefList()->findData(int(Clef::violin)));
    EXPECT_EQ(f.handed.last()->clef, Clef::violin);
}

TEST(HeaderDialog, MinorSwitchMovesToTheRelativeKeyAndListsMinorKeys) {
    HeaderFixture f({.keySigSharps = 2, .keyName = QStringLiteral("D-Dur")});
    HeaderSettingsDialog* d = f.dialog();
    EXPECT_FALSE(d->isMinor());
    // The item data holds the stored key name, such as D-Dur, whatever the interface language. The
    // visible label is built separately, so lookups go through the data.
    EXPECT_EQ(d->keyList()->currentData().toString(), QStringLiteral("D-Dur"));
    // The right half of the toggle is "Moll".
    QTest::mouseClick(d->keyMode(), Qt::LeftButton, {}, QPoint(d->keyMode()->width() - 5, 5));
    runPosted();
    ASSERT_EQ(f.handed.size(), 1);
    EXPECT_EQ(f.handed[0]->keyName, QStringLiteral("h-Moll"));
    EXPECT_EQ(f.handed[0]->keySigSharps, 2);
    EXPECT_EQ(f.handed[0]->keySigFlats, 0);
    EXPECT_EQ(d->keyList()->count(), 15);
    EXPECT_EQ(d->keyList()->itemData(0).toString(), QStringLiteral("a-Moll"));
    EXPECT_EQ(d->keyList()->currentData().toString(), QStringLiteral("h-Moll"));
    EXPECT_EQ(d->keyList()->currentText(),
              CvStrings(AppLanguage::en).keyNameLabel(QStringLiteral("h-Moll"), false) +
                  QStringLiteral("  (2\u266f)"));
    // Choosing a key keeps the mode.
    f.choose(d->keyList(), d->keyList()->findData(QStringLiteral("c-Moll")));
    EXPECT_EQ(f.handed.last()->keyName, QStringLiteral("c-Moll"));
    EXPECT_EQ(f.handed.last()->keySigFlats, 3);
    EXPECT_TRUE(d->isMinor());
}

TEST(HeaderDialog, AKeyNamedInMinorOpensInMinor) {
    // No signature is given, so the mode can come from the name alone. Fis-MOLL shows that its
    // case does not matter, although table names are matched exactly.
    for (const char* name : {"fis-Moll", "Fis-MOLL", "c-Moll"}) {
        HeaderFixture f({.keyName = QString::fromUtf8(name)});
        EXPECT_TRUE(f.dialog()->isMinor()) << name;
        EXPECT_EQ(f.dialog()->keyList()->itemData(0).toString(), QStringLiteral("a-Moll"));
    }
}

TEST(HeaderDialog, APartLocksTheKeyRowButTheTranspositionStepperStillMovesTheSong) {
    // A transpose value other than 0 marks a part, and that locks the key list and the mode
    // toggle. The click on the toggle below therefore hands nothing back.
    HeaderFixture f({.keySigFlats = 1, .keyName = QStringLiteral("F-Dur"), .transpose = 2});
    HeaderSettingsDialog* d = f.dialog();
    EXPECT_TRUE(d->keyLocked());
    EXPECT_FALSE(d->keyList()->isEnabled());
    ASSERT_NE(f.w.find<QLabel>(QStringLiteral("part")), nullptr);
    EXPECT_EQ(f.w.find<QLabel>(QStringLiteral("part"))->text(), *transposeBadgeLabel(2));
    const QStringList hints = labelTexts(d, QStringLiteral("hint"));
    EXPECT_TRUE(hints.contains(CvStrings(AppLanguage::en).headerKeyLockedHint()));
    QTest::mouseClick(d->keyMode(), Qt::LeftButton, {}, QPoint(d->keyMode()->width() - 5, 5));
    runPosted();
    EXPECT_TRUE(f.handed.isEmpty());
    f.step(d->transposeStepper(), true);
    ASSERT_EQ(f.handed.size(), 1);
    const SongPtr moved = f.handed[0];
    // The stepper shifts the song itself and leaves the part's own transposition at 2. The
    // expected key is that of an untransposed F-Dur song moved by 1.
    EXPECT_EQ(moved->transpose, 2);
    EXPECT_EQ(moved->keyName,
              verschoben(Song::make({.keySigFlats = 1, .keyName = QStringLiteral("F-Dur")}), 1)->keyName);
    // The list can only show names from its table, so the expected entry is looked up through
    // matchedHeaderKey, which falls back to C major for a name outside it.
    EXPECT_EQ(d->keyList()->currentData().toString(), headerKeyName(matchedHeaderKey(moved->keyName), false));
}

TEST(HeaderDialog, TimeSignatureStepsStopAtTheirBoundsAndStillHandBack) {
    HeaderFixture f({.timeSigNumerator = 32, .timeSigDenominator = 12});
    HeaderSettingsDialog* d = f.dialog();
    // The numerator is already at its upper bound of 32. The step changes nothing, but a song is
    // handed back all the same.
    f.step(d->numeratorStepper(), true);
    ASSERT_EQ(f.handed.size(), 1);
    EXPECT_EQ(f.handed[0]->timeSigNumerator, 32);
    f.step(d->denominatorStepper(), true);
    EXPECT_EQ(f.handed.last()->timeSigDenominator, 16); // a 12 steps up to the cap, not to 24
    f.step(d->denominatorStepper(), true);
    EXPECT_EQ(f.handed.last()->timeSigDenominator, 16);
    // Halving from 16 passes 8, 4 and 2 and reaches 1 on the fourth press, so the last two presses
    // push against the lower bound.
    for (int i = 0; i < 6; ++i)
        f.step(d->denominatorStepper(), false);
    EXPECT_EQ(f.handed.last()->timeSigDenominator, 1);
    EXPECT_EQ(d->denominatorStepper()->text(), QStringLiteral("1"));
    // Every song handed back carries the edits before it.
    EXPECT_EQ(f.handed.last()->timeSigNumerator, 32);
}

TEST(HeaderDialog, EditsOfDifferentRowsAccumulate) {
    HeaderFixture f({.tempoBpm = 100});
    HeaderSettingsDialog* d = f.dialog();
    f.type(d->titleField(), QStringLiteral("A"));
    f.pressOutside();
    f.type(d->tempoField(), QStringLiteral("140"));
    f.pressOutside();
    f.step(d->numeratorStepper(), false);
    // Each committed edit hands back one song, three in all. The last one holds all three changes
    // because each edit builds on the song before it; the numerator goes from its default 4 to 3.
    ASSERT_EQ(f.handed.size(), 3);
    EXPECT_EQ(f.handed[2]->title, QStringLiteral("A"));
    EXPECT_EQ(f.handed[2]->tempoBpm, 140);
    EXPECT_EQ(f.handed[2]->timeSigNumerator, 3);
}

// The key row's "?" opens the help at the key topic over the dialog, also while a part locks the row;
// closing the help leaves the dialog open with nothing handed back.
TEST(HeaderDialog, TheKeyRowsQuestionMarkOpensTheKeyTopicOverTheDialog) {
    // The two values cover the open row and the row locked by a part. The help button has to work
    // in both.
    for (int transpose : {0, 2}) {
        SCOPED_TRACE(transpose);
        HeaderFixture f({.keyName = QStringLiteral("F-Dur"), .transpose = transpose});
        HeaderSettingsDialog* d = f.dialog();
        ASSERT_NE(d->keyHelp(), nullptr);
        EXPECT_EQ(d->keyLocked(), transpose != 0);
        EXPECT_EQ(d->keyHelp()->toolTip(), CvStrings(AppLanguage::en).harmonyHelpTip());
        if (transpose == 0) f.w.window.grab().save(QStringLiteral(CV_BUILD_DIR "/header_key_help.png"));
        click(d->keyHelp());
        settle();
        auto* browser = f.w.find<HelpBrowser>(QStringLiteral("HelpBrowser"));
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->selected(), nullptr);
        // The topic id is the same in each interface language, while the title is translated, so
        // the two are checked separately.
        EXPECT_EQ(browser->selected()->id(), QStringLiteral("song-header/tonart"));
        EXPECT_EQ(browser->selected()->title, QStringLiteral("Key")) << "in the interface's language";
        click(f.w.find(QStringLiteral("HelpBrowserClose")));
        settle();
        EXPECT_EQ(f.w.find(QStringLiteral("HelpBrowser")), nullptr);
        // The pointer is compared with the one taken before the help opened, which shows that the
        // dialog was kept and not closed and built again.
        EXPECT_EQ(f.dialog(), d) << "the header dialog stays open under the help";
        EXPECT_FALSE(f.closed);
        EXPECT_TRUE(f.handed.isEmpty());
    }
}
