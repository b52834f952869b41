// The first start with empty preferences, on a clock the test moves and with the frames flushed: the
// language question at once over the splash, the start-view question after the splash and after the
// language was chosen (in that language), the title question for the factory preset's song once the
// start view is answered, and the tour one second after the title question; never two questions at
// once.
#include "app/corvantis_app.h"
#include "app/splash_gate.h"
#include "audio/audio_engine.h"
#include "platform/bookmark_service.h"
#include "platform/file_dialogs.h"
#include "platform/memory_preference_store.h"
#include "platform/standard_folders.h"
#include "settings/preset_store.h"
#include "sheet/view/page_sheet.h"
#include "shell/cv_app_shell.h"
#include "shell/cv_workspace.h"
#include "support/gui_app.h"
#include "widgets/modal_host.h"

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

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

} // namespace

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

    // The next start asks for the language no more (the start view was not to be remembered).
    EXPECT_EQ(f.preferences.boolValue(QStringLiteral("cv.languagePrompted")), std::optional<bool>(true));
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
