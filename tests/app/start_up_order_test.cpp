// The first start with empty preferences, on a clock the test moves and with the frames flushed: the
// language question at once over the splash, the start-view question after the splash and after the
// language was chosen (in that language), the title question for the factory preset's song once the
// start view is answered, and the tour one second after the title question; never two questions at
// once.
#include "app/corvantis_app.h"
#include "app/splash_gate.h"
#include "audio/audio_engine.h"
#include "i18n/cv_strings.h"
#include "page/hosted_page.h"
#include "platform/bookmark_service.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/standard_folders.h"
#include "settings/preset_store.h"
#include "shell/cv_app_shell.h"
#include "shell/cv_workspace.h"
#include "shell/transient_message_bar.h"
#include "support/gui_app.h"
#include "support/qstring_print.h"
#include "widgets/cv_status_overlay.h"
#include "widgets/modal_host.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpression>

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

using namespace cv;
using cv::test::runPosted;
using namespace std::chrono_literals;

namespace {

struct FirstStart {
    QTemporaryDir dir;
    MemoryPreferenceStore preferences;
    PathBookmarkService bookmarks;
    FixedStandardFolders folders{dir.path(), dir.path()};
    ManualTimerSource timers;
    ScriptedFileDialogs fileDialogs;
    QMainWindow window;
    CorvantisApp* app = nullptr;
    int tours = 0;
    int mostQuestionsAtOnce = 0;

    explicit FirstStart(const AppSettings& stored = AppSettings{}) {
        app = new CorvantisApp(stored,
                               AppRootServices{preferences, bookmarks, folders, timers, nullptr,
                                               [] {
                                                   return std::make_unique<AudioEngine>(AudioEngineParts{
                                                       .soundFont = SoundFontSource::fromFile(
                                                           "/usr/share/sounds/sf2/TimGM6mb.sf2")});
                                               },
                                               &fileDialogs},
                               &window);
        app->shell().dialogOpeners().tutorial = [this] { ++tours; };
        window.setCentralWidget(app);
        window.resize(1280, 820);
        window.show();
        settle();
    }
    ~FirstStart() { settle(); }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            app->frames().flush();
            runPosted();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (ModalHost* host = ModalHost::of(app))
                mostQuestionsAtOnce = std::max(mostQuestionsAtOnce, host->openCount());
        }
    }
    void wait(std::chrono::milliseconds total) {
        for (auto done = 0ms; done < total; done += 50ms) {
            timers.advance(50ms);
            settle();
        }
    }
    QWidget* shown(const char* name) const {
        for (QWidget* w : window.findChildren<QWidget*>(QLatin1String(name)))
            if (w->isVisible()) return w;
        return nullptr;
    }
    void clickOn(const char* name) {
        QWidget* w = shown(name);
        ASSERT_NE(w, nullptr) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void endSplash() {
        timers.advance(SplashGate::kShowTime);
        app->splashGate().fadeAnimation()->setCurrentTime(SplashGate::kFadeMs);
        settle();
    }
};

// The fixed pieces of every catalogue text whose German differs from its English: a shown text that
// holds one of them reads in German. Pieces shorter than eight characters say too little to tell.
QStringList germanOnlyPieces() {
    struct Row {
        const char16_t* de;
        const char16_t* en;
    };
#define CV_TEXT(name, de, en, es, it) Row{de, en},
#define CV_PIECES(name, de, en, es, it) Row{de, en},
#define CV_COMPOSED(name)
    const Row rows[] = {
#include "i18n/texts/all_texts.inc"
    };
#undef CV_TEXT
#undef CV_PIECES
#undef CV_COMPOSED
    static const QRegularExpression argument(QStringLiteral("\\{[a-zA-Z]+\\}"));
    QStringList pieces;
    for (const Row& row : rows) {
        const QString de = QString::fromUtf16(row.de);
        const QString en = QString::fromUtf16(row.en);
        if (de == en) continue;
        for (const QString& piece : de.split(argument, Qt::SkipEmptyParts)) {
            const QString trimmed = piece.trimmed();
            if (trimmed.size() >= 8 && !en.contains(trimmed)) pieces << trimmed;
        }
    }
    pieces.removeDuplicates();
    return pieces;
}

// Every text the window shows now: labels, buttons, fields' hints, tooltips, the status pill and the
// message bar.
QStringList shownTexts(const QWidget& window) {
    QStringList texts;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w)) texts << button->text();
        if (const auto* field = qobject_cast<const QLineEdit*>(w)) texts << field->placeholderText();
        if (const auto* pill = qobject_cast<const CvStatusOverlay*>(w); pill && pill->pillShown())
            texts << pill->text();
        if (const auto* bar = qobject_cast<const TransientMessageBar*>(w)) texts << bar->text();
        texts << w->toolTip();
    }
    texts.removeAll(QString());
    return texts;
}

} // namespace

// The first start on a machine without sound: the start preset's notice and the message that sound
// is unavailable are given under the splash, while the interface still speaks its default German.
// Once English is chosen every text shown is English: the notice at once, the message when the
// splash has gone and it shows, the start-view question.
TEST(FirstStart, AfterEnglishIsChosenEveryTextShownIsEnglishAlsoThoseGivenBefore) {
    FirstStart f;
    emit f.app->shell().audioEngine().unavailableChanged(true);
    f.settle();
    const CvStrings german(AppLanguage::de);
    const CvStrings english(AppLanguage::en);
    const auto* pill = f.window.findChild<CvStatusOverlay*>();
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(pill->pillShown()) << "the start preset's notice";
    EXPECT_EQ(pill->text(), german.presetLoaded(QStringLiteral("default")))
        << "given in the default language";

    f.clickOn("LanguageRowEn");
    ASSERT_EQ(f.app->settingsController().settings().language, AppLanguage::en);
    ASSERT_TRUE(pill->pillShown());
    EXPECT_EQ(pill->text(), english.presetLoaded(QStringLiteral("default")));
    const QStringList germanPieces = germanOnlyPieces();
    ASSERT_GT(germanPieces.size(), 300) << "the catalogue was read";
    const auto expectEnglish = [&germanPieces](const QStringList& texts) {
        for (const QString& text : texts)
            for (const QString& piece : germanPieces)
                EXPECT_FALSE(text.contains(piece))
                    << text.toStdString() << " holds \"" << piece.toStdString() << '"';
    };
    expectEnglish(shownTexts(f.window));

    f.endSplash();
    const TransientMessageBar& bar = f.app->shell().messageBar();
    ASSERT_TRUE(bar.isVisible()) << "the message waited for the splash";
    EXPECT_EQ(bar.text(), english.audioUnavailable());
    ASSERT_NE(f.shown("StartViewPanel"), nullptr);
    expectEnglish(shownTexts(f.window));
}

TEST(FirstStart, LanguageThenStartViewThenTitleThenTheTourOneSecondLater) {
    FirstStart f;
    // At once, over the splash: the language question, and nothing else.
    ASSERT_TRUE(f.app->splashGate().showing());
    ASSERT_NE(f.shown("LanguagePickerPanel"), nullptr);
    EXPECT_EQ(f.shown("StartViewPanel"), nullptr);
    // The factory preset went into the presets folder and into the first tab.
    const QString factory = f.dir.filePath(QStringLiteral("Corvantis Projects/Presets/default.cvt"));
    ASSERT_TRUE(QFileInfo::exists(factory));
    CvAppShell& shell = f.app->shell();
    EXPECT_EQ(shell.workspaceOf(shell.tab(0))->page().song()->bars.size(),
              PresetStore::load(factory).song->bars.size());

    // The splash goes; the start view waits for the language.
    f.endSplash();
    ASSERT_FALSE(f.app->splashGate().showing());
    f.wait(1000ms);
    EXPECT_NE(f.shown("LanguagePickerPanel"), nullptr);
    EXPECT_EQ(f.shown("StartViewPanel"), nullptr) << "not stacked over the language question";
    EXPECT_EQ(f.shown("NewSongTitleField"), nullptr);

    f.clickOn("LanguageRowIt");
    EXPECT_EQ(f.app->settingsController().settings().language, AppLanguage::it);
    EXPECT_TRUE(f.app->settingsController().settings().languagePrompted);
    ASSERT_NE(f.shown("StartViewPanel"), nullptr);
    QStringList heading;
    for (const QLabel* l : f.window.findChildren<QLabel*>(QStringLiteral("StartViewHeading")))
        heading << l->text();
    EXPECT_EQ(heading, QStringList{"Come vuoi iniziare?"}) << "in the language just chosen";
    f.wait(1000ms);
    EXPECT_EQ(f.shown("NewSongTitleField"), nullptr) << "the title question waits its turn";

    f.clickOn("StartViewChart");
    EXPECT_EQ(f.shown("StartViewPanel"), nullptr);
    f.wait(300ms);
    ASSERT_NE(f.shown("NewSongTitleField"), nullptr) << "the preset's song has no file: its title is asked";
    f.wait(2000ms);
    EXPECT_EQ(f.tours, 0) << "no tour while the title question is open";

    f.clickOn("NewSongTitleCancel");
    EXPECT_EQ(f.shown("NewSongTitleField"), nullptr);
    f.wait(950ms);
    EXPECT_EQ(f.tours, 0);
    f.wait(100ms);
    EXPECT_EQ(f.tours, 1) << "one second after the title question";
    EXPECT_EQ(f.mostQuestionsAtOnce, 1) << "one question at a time";

    // The next start asks for the language no more (the start view was not to be remembered). The
    // settings are written at most every half second of real time, so the answer may still be on its way.
    QTRY_COMPARE_WITH_TIMEOUT(f.preferences.boolValue(QStringLiteral("cv.languagePrompted")),
                              std::optional<bool>(true), 5000);
}

// The splash's signal reaches the shell through the real gate: with the language chosen at an earlier
// start, the start-view question comes when the splash has faded, not before.
TEST(FirstStart, TheStartViewQuestionWaitsForTheSplashToFade) {
    AppSettings stored;
    stored.languagePrompted = true;
    stored.askTitleOnNewSong = false;
    stored.tutorialAtStart = false;
    FirstStart f(stored);
    f.timers.advance(SplashGate::kShowTime - 1ms);
    f.settle();
    EXPECT_EQ(f.shown("StartViewPanel"), nullptr) << "not under the splash";
    f.timers.advance(1ms);
    ASSERT_TRUE(f.app->splashGate().fading());
    // The fade runs on the real clock: held here, or a slow machine lets it end while the test settles.
    f.app->splashGate().fadeAnimation()->pause();
    f.settle();
    EXPECT_EQ(f.shown("StartViewPanel"), nullptr) << "not while it fades";
    f.app->splashGate().fadeAnimation()->setCurrentTime(SplashGate::kFadeMs);
    f.settle();
    EXPECT_NE(f.shown("StartViewPanel"), nullptr);
    EXPECT_EQ(f.mostQuestionsAtOnce, 1);
}
