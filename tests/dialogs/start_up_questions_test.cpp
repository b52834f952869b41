// The questions of the start: the start view (its remembered flag, no way out beside a tile, and
// waiting for a question already open), the language (bilingual whatever the language in force, one
// store for language and asked flag) and the restore question (a line per backup, the two answers).
#include "dialogs/language_picker_dialog.h"
#include "dialogs/restore_question_dialog.h"
#include "dialogs/start_view_dialog.h"

#include "dialogs/dialog_test_window.h"
#include "i18n/cv_strings.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "support/qstring_print.h"
#include "widgets/modal_host.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>

using namespace cv;
using namespace cv::test;

namespace {

// Opens the start view, the language picker and the restore question in a test window, works them
// with clicks and keys, and checks what they answer and store. Settings supplies the controller
// and scope over an in-memory store, and StartViewAsked adds a window with the start view already
// open. Panels are looked up by object name, so a test settles after opening before it touches
// anything. The answers reach the tests through then() callbacks that write into local variables.
// One test queues the start view behind another question, which must be answered first.
struct Settings {
    MemoryPreferenceStore preferences;
    // Members are initialised in the order they are declared, whatever the constructor lists: the
    // controller needs the store above it, and the scope below needs the controller.
    AppSettingsController controller;
    AppSettingsScope scope{controller};
    explicit Settings(AppLanguage language = AppLanguage::en)
        : controller(withLanguage(language), preferences) {}
    // Starts from default settings and changes the language alone. It is static because it runs
    // while the controller is still being constructed.
    static AppSettings withLanguage(AppLanguage language) {
        AppSettings s;
        s.language = language;
        return s;
    }
};

struct StartViewAsked {
    Settings settings;
    DialogWindow w;
    // The outer optional stays empty until the callback runs; the inner one is empty when the
    // question ended without a choice. A single optional could not tell "still open" from "closed
    // with no answer".
    std::optional<std::optional<StartViewChoice>> answer;

    StartViewAsked() {
        showStartViewDialog(&w.window, settings.scope)
            .then(&w.guard, [this](const std::optional<StartViewChoice>& a) { answer = a; });
        settle();
    }
    QWidget* find(const char* name) const { return w.find(QLatin1String(name)); }
};

} // namespace

TEST(StartViewDialog, ATileAnswersItsViewWithTheFlagAsItStandsThen) {
    // Clicks on the box and on the row flip the same flag, which starts off, so the expected flag
    // is true for an odd total: box 1 and row 1 make 2 clicks and give false.
    struct Case {
        const char* tile;
        int boxClicks;
        int rowClicks;
        StartViewChoice expected;
    };
    const Case cases[] = {
        {"StartViewChart", 0, 0, {StartView::chart, false}},
        {"StartViewNotes", 1, 0, {StartView::notes, true}},
        {"StartViewLastUsed", 1, 0, {StartView::lastUsed, true}},
        {"StartViewLastUsed", 2, 0, {StartView::lastUsed, false}},
        {"StartViewChart", 0, 1, {StartView::chart, true}},
        {"StartViewNotes", 0, 2, {StartView::notes, false}},
        {"StartViewNotes", 1, 1, {StartView::notes, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " box " + std::to_string(c.boxClicks) + " row " +
                     std::to_string(c.rowClicks));
        // A new window and new settings for each case, since a tile ends the question and no flag
        // may carry over into the next one.
        StartViewAsked d;
        for (int i = 0; i < c.boxClicks; ++i)
            click(d.find("StartViewDontAskBox"));
        QWidget* row = d.find("StartViewDontAsk");
        QWidget* label = d.find("StartViewDontAskLabel");
        ASSERT_NE(label, nullptr);
        for (int i = 0; i < c.rowClicks; ++i) {
            // On the text, which belongs to the row.
            QTest::mouseClick(row, Qt::LeftButton, {}, label->geometry().center());
            settle();
        }
        // Flipping the flag must not answer by itself; only the tile does.
        EXPECT_FALSE(d.answer.has_value());
        click(d.find(c.tile));
        // Both levels are asserted before the double dereference: the callback ran, and it brought
        // a choice.
        ASSERT_TRUE(d.answer.has_value());
        ASSERT_TRUE(d.answer->has_value());
        EXPECT_EQ(**d.answer, c.expected);
        EXPECT_EQ(d.find("StartViewPanel"), nullptr) << "the question is gone";
    }
}

TEST(StartViewDialog, NeitherEscapeNorAClickBesideItEndsTheQuestion) {
    StartViewAsked d;
    QTest::keyClick(d.find("StartViewPanel"), Qt::Key_Escape);
    // Gives a close set off by Escape the time to happen; without it the checks below could pass
    // too early.
    settle();
    d.w.clickBeside(QStringLiteral("StartView"));
    EXPECT_FALSE(d.answer.has_value());
    ASSERT_NE(d.find("StartViewPanel"), nullptr);
    EXPECT_TRUE(d.find("StartViewPanel")->isVisible());
}

TEST(StartViewDialog, ShowsItsTextsAndLightsATileUnderThePointer) {
    StartViewAsked d;
    EXPECT_EQ(labelTexts(&d.w.window, QStringLiteral("StartViewHeading")),
              QStringList{"How would you like to start?"});
    QWidget* tile = d.find("StartViewNotes");
    ASSERT_NE(tile, nullptr);
    QStringList texts;
    for (const QLabel* l : tile->findChildren<QLabel*>())
        texts << l->text();
    // The list is compared in order and in full, so a label added to the tile or moved within it
    // fails here.
    EXPECT_EQ(texts, (QStringList{"Notes & chords", "Staff with chord tones (mode B)"}));
    EXPECT_LE(d.find("StartViewPanel")->width(), 440);
    EXPECT_EQ(d.find("StartViewDontAskBox")->size(), QSize(22, 22));

    // Taken before the pointer arrives, as the picture to compare with. The check only asks that
    // the two differ, not which colours changed.
    const QImage before = tile->grab().toImage();
    QTest::mouseMove(tile, tile->rect().center());
    // The enter event is also sent by hand, so that the tile gets one even where moving the
    // pointer brings none.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(tile, &enter);
    const QImage hovered = tile->grab().toImage();
    EXPECT_NE(before, hovered) << "filled and outlined in the accent under the pointer";
    EXPECT_EQ(tile->cursor().shape(), Qt::PointingHandCursor);
}

// A question already open (the language at the first start) is answered first: the start-view
// question waits instead of lying over it.
TEST(StartViewDialog, WaitsForAQuestionAlreadyOpen) {
    Settings settings;
    DialogWindow w;
    std::optional<bool> first;
    showModal<bool>(
        &w.window,
        [](const ModalReply<bool>& reply) -> QWidget* {
            auto* button = new QPushButton(QStringLiteral("Earlier"));
            button->setObjectName(QStringLiteral("EarlierQuestion"));
            // The reply is captured by value, because the builder receives it as a reference that
            // need not outlive the call. The button as context ends the connection along with it.
            QObject::connect(button, &QPushButton::clicked, button, [reply] { reply.answer(true); });
            return button;
        },
        ModalOptions{.dismissible = false, .name = QStringLiteral("Earlier")})
        .then(&w.guard, [&](const std::optional<bool>& a) { first = a; });
    settle();
    std::optional<std::optional<StartViewChoice>> answer;
    showStartViewDialog(&w.window, settings.scope)
        .then(&w.guard, [&](const std::optional<StartViewChoice>& a) { answer = a; });
    settle();
    ModalHost* host = ModalHost::of(&w.window);
    EXPECT_EQ(host->openCount(), 1);
    // The missing panel alone could also mean that the request was dropped; one open and one
    // waiting show that it is queued.
    EXPECT_EQ(host->waitingCount(), 1);
    EXPECT_EQ(w.find(QStringLiteral("StartViewPanel")), nullptr) << "not over the open question";

    // The earlier question is answered; the start view comes next, in the language chosen there.
    settings.controller.setLanguage(AppLanguage::de);
    click(w.find(QStringLiteral("EarlierQuestion")));
    settle();
    EXPECT_EQ(first, true);
    ASSERT_NE(w.find(QStringLiteral("StartViewPanel")), nullptr);
    // The start view was requested while English was in force and the language changed while it
    // waited, so a German heading shows that its texts are made when its turn comes.
    EXPECT_EQ(labelTexts(&w.window, QStringLiteral("StartViewHeading")),
              QStringList{"Womit möchtest du starten?"});
    click(w.find(QStringLiteral("StartViewChart")));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(**answer, (StartViewChoice{StartView::chart, false}));
}

TEST(LanguagePickerDialog, ReadsTheSameInEveryLanguageAndListsTheFourLanguages) {
    for (AppLanguage inForce : {AppLanguage::de, AppLanguage::en, AppLanguage::es, AppLanguage::it}) {
        SCOPED_TRACE(static_cast<int>(inForce));
        Settings settings(inForce);
        DialogWindow w;
        showLanguagePickerDialog(&w.window, settings.controller);
        settle();
        QWidget* panel = w.find(QStringLiteral("LanguagePickerPanel"));
        ASSERT_NE(panel, nullptr);
        QStringList texts;
        for (const QLabel* l : panel->findChildren<QLabel*>())
            texts << l->text();
        // The same six texts are expected in all four passes, although the language in force
        // differs; the two bilingual lines come first, then the languages under their own names.
        EXPECT_EQ(texts, (QStringList{"Sprache · Language", "Sprache wählen · Choose your language",
                                      "Deutsch", "English", "Español", "Italiano"}));
        EXPECT_LE(panel->width(), 360);
    }
}

TEST(LanguagePickerDialog, ARowSetsTheLanguageAndTheAskedFlagInOneStoreThenCloses) {
    struct Case {
        AppLanguage inForce;
        const char* row;
        AppLanguage chosen;
    };
    const Case cases[] = {
        {AppLanguage::de, "LanguageRowIt", AppLanguage::it},
        {AppLanguage::en, "LanguageRowEs", AppLanguage::es},
        // The language already in force still marks the question as asked.
        {AppLanguage::de, "LanguageRowDe", AppLanguage::de},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Settings settings(c.inForce);
        DialogWindow w;
        bool closed = false;
        showLanguagePickerDialog(&w.window, settings.controller).then(&w.guard, [&](const Done&) {
            closed = true;
        });
        settle();
        // Created after the dialog has settled and before the click, so that it counts only what
        // choosing a row changes.
        QSignalSpy changes(&settings.controller, &AppSettingsController::changed);
        click(w.find(QLatin1String(c.row)));
        EXPECT_TRUE(closed);
        EXPECT_EQ(w.find(QStringLiteral("LanguagePickerPanel")), nullptr);
        EXPECT_EQ(settings.controller.settings().language, c.chosen);
        EXPECT_TRUE(settings.controller.settings().languagePrompted);
        // Language and flag come in a single notification, so a listener is not told of one before
        // the other. In the last case the language stays German and the flag alone changes.
        EXPECT_EQ(changes.count(), 1) << "one change of the preferences";
        // Reads the store itself rather than the controller's copy; a key that was not written
        // counts as false and fails.
        EXPECT_TRUE(settings.preferences.boolValue(QStringLiteral("cv.languagePrompted")).value_or(false));
    }
}

TEST(LanguagePickerDialog, NeitherEscapeNorAClickBesideItEndsTheQuestion) {
    Settings settings;
    DialogWindow w;
    bool closed = false;
    showLanguagePickerDialog(&w.window, settings.controller).then(&w.guard, [&](const Done&) {
        closed = true;
    });
    settle();
    QTest::keyClick(w.find(QStringLiteral("LanguagePickerPanel")), Qt::Key_Escape);
    settle();
    w.clickBeside(QStringLiteral("LanguagePicker"));
    EXPECT_FALSE(closed);
    // The question was not answered, so it must not be marked as asked.
    EXPECT_FALSE(settings.controller.settings().languagePrompted);
    EXPECT_NE(w.find(QStringLiteral("LanguagePickerPanel")), nullptr);
}

TEST(RestoreQuestion, ListsEachBackupWithItsNameOrUntitledAndItsTime) {
    const QDateTime time(QDate(2026, 3, 7), QTime(9, 5));
    const Sicherung named{
        .id = QStringLiteral("a"), .anzeigeName = QStringLiteral("Blue Moon"), .zeit = time};
    // The name is left out here and given as QString() in the next backup; both must lead to the
    // same untitled line.
    const Sicherung unnamed{.id = QStringLiteral("b"), .zeit = time};
    const Sicherung blank{.id = QStringLiteral("c"), .anzeigeName = QString(), .zeit = time};
    struct Case {
        AppLanguage language;
        // Holds UTF-8, since the Spanish word has an accented letter; that is why the expected
        // lines are built with fromUtf8 and not as Latin-1.
        const char* untitled;
    };
    const Case cases[] = {{AppLanguage::de, "Ohne Titel"},
                          {AppLanguage::en, "Untitled"},
                          {AppLanguage::es, "Sin título"},
                          {AppLanguage::it, "Senza titolo"}};
    for (const Case& c : cases) {
        const CvStrings t(c.language);
        // Taken from the same strings the line uses, so the checks fix the layout, a name, three
        // spaces and the time, without repeating the time's format.
        const QString when = t.sicherungZeit(time);
        EXPECT_EQ(restoreQuestionLine(named, t), QStringLiteral("Blue Moon   ") + when);
        EXPECT_EQ(restoreQuestionLine(unnamed, t),
                  QString::fromUtf8(c.untitled) + QStringLiteral("   ") + when);
        EXPECT_EQ(restoreQuestionLine(blank, t),
                  QString::fromUtf8(c.untitled) + QStringLiteral("   ") + when);
    }
    DialogWindow w;
    showRestoreQuestion(&w.window, CvStrings(AppLanguage::en), {named, unnamed});
    settle();
    EXPECT_EQ(labelTexts(&w.window, QStringLiteral("RestoreQuestionTitle")),
              QStringList{"Unsaved changes found"});
    const CvStrings en(AppLanguage::en);
    // The line's wording was checked against literals above, so here it is enough that the dialog
    // shows one line per backup in the order given.
    EXPECT_EQ(labelTexts(&w.window, QStringLiteral("RestoreQuestionLine")),
              (QStringList{restoreQuestionLine(named, en), restoreQuestionLine(unnamed, en)}));
}

TEST(RestoreQuestion, RestoreAnswersTrueDiscardFalseAndNothingElseEndsIt) {
    const Sicherung backup{.id = QStringLiteral("a"), .zeit = QDateTime::currentDateTime()};
    for (const auto& [button, expected] :
         {std::pair{"RestoreQuestionRestore", true}, std::pair{"RestoreQuestionDiscard", false}}) {
        SCOPED_TRACE(button);
        DialogWindow w;
        std::optional<std::optional<bool>> answer;
        showRestoreQuestion(&w.window, CvStrings(AppLanguage::en), {backup})
            .then(&w.guard, [&](const std::optional<bool>& a) { answer = a; });
        settle();
        // Escape and the click beside come first and on the same dialog, so the button below also
        // shows that the question was still there to be answered.
        QTest::keyClick(w.find(QStringLiteral("RestoreQuestionPanel")), Qt::Key_Escape);
        settle();
        w.clickBeside(QStringLiteral("RestoreQuestion"));
        EXPECT_FALSE(answer.has_value()) << "neither Escape nor a click beside it";
        click(w.find(QLatin1String(button)));
        ASSERT_TRUE(answer.has_value());
        // Discard is an answer holding false, which differs from the empty answer of a dismissal
        // at the end of this test.
        EXPECT_EQ(*answer, std::optional<bool>(expected));
    }
    // Dismissed from outside (the window goes): no answer.
    std::optional<std::optional<bool>> answer;
    {
        DialogWindow w;
        // No guard is passed here, and the variable is declared outside the block, so the callback
        // still has a valid place to write while the window is on its way out.
        showRestoreQuestion(&w.window, CvStrings(AppLanguage::en), {backup})
            .then([&](const std::optional<bool>& a) { answer = a; });
        settle();
        ModalHost::of(&w.window)->dismissAll();
        settle();
    }
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}
