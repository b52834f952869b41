/*
 * Checks the splash gate alone and then the whole app built on in-memory preferences and
 * hand-moved timers. Time runs on two tracks: advancing the timers ends the splash's show time and
 * starts the fade, and setting the fade animation's current time ends the fade. Posted events must
 * then be run before the completion signal and what depends on it can be checked.
 */
#include "app/corvantis_app.h"
#include "app/splash_gate.h"
#include "audio/audio_engine.h"
#include "embed/local_messenger.h"
#include "embed/method_channel.h"
#include "i18n/cv_strings.h"
#include "platform/bookmark_service.h"
#include "platform/memory_preference_store.h"
#include "platform/standard_folders.h"
#include "shell/cv_app_shell.h"
#include "shell/transient_message_bar.h"
#include "support/gui_app.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

using namespace cv;
using cv::test::runPosted;

namespace {

// A widget that counts the input reaching it.
struct InputProbe : QWidget {
    using QWidget::QWidget;
    // The handlers below do not pass events on to QWidget, so what is counted here stays accepted
    // and goes no further up the parents.
    int presses = 0, keys = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

struct Gate {
    // Completions are delivered to this context, so a gate dying with the fixture cannot post
    // into whichever test runs next.
    QObject context;
    // Declared before the gate and therefore destroyed after it, since members go in reverse order
    // and the gate is built on this source.
    ManualTimerSource timers;
    InputProbe* probe = nullptr;
    std::unique_ptr<SplashGate> gate;
    int completions = 0;
    Gate() {
        // The probe takes the shell's place under the splash. It belongs to the parent it is
        // given, so the pointer must not be used once the gate is reset.
        gate = std::make_unique<SplashGate>(timers, [this](const SplashDoneScope&, QWidget* parent) {
            probe = new InputProbe(parent);
            probe->setFocusPolicy(Qt::StrongFocus);
            return probe;
        });
        // Subscribed before the gate is shown, and counted instead of flagged, so that a second
        // completion would be noticed.
        SplashDoneScope::of(&gate->splashDoneScope()).then(&context, [this](const Done&) { ++completions; });
        gate->resize(400, 300);
        gate->show();
        runPosted();
    }
};

} // namespace

TEST(SplashGate, ShowsThreeSecondsFadesAndThenSignalsOnce) {
    Gate g;
    ASSERT_TRUE(g.gate->showing());
    EXPECT_EQ(g.gate->splash()->geometry(), g.gate->rect());
    // The limit is pinned from both sides: no fade at 2999 ms, a running one at 3000 ms.
    g.timers.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(g.gate->fading());
    g.timers.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(g.gate->fading());
    EXPECT_EQ(g.gate->fadeAnimation()->duration(), 450);
    runPosted();
    EXPECT_EQ(g.completions, 0) << "the signal waits for the end of the fade";
    // Jumping to the full duration finishes the animation at once, without waiting in real time.
    g.gate->fadeAnimation()->setCurrentTime(450);
    runPosted();
    EXPECT_FALSE(g.gate->showing());
    EXPECT_EQ(g.completions, 1);
    // Destroying a gate can complete the signal too, as the next test shows; after a finished fade
    // it must not do so again.
    g.gate.reset();
    runPosted();
    EXPECT_EQ(g.completions, 1) << "completed once only";
}

// The gate is destroyed while the splash still shows. The signal has to come all the same, or
// whatever waits for it would never go on.
TEST(SplashGate, GoingAwayEarlyCompletesTheSignal) {
    Gate g;
    g.gate.reset();
    runPosted();
    EXPECT_EQ(g.completions, 1);
    g.timers.advance(std::chrono::seconds(5)); // the cancelled timer stays silent
}

TEST(SplashGate, ClicksAndKeysReachTheShellBeneathTheSplash) {
    Gate g;
    ASSERT_TRUE(g.gate->showing());
    // childAt passes over widgets that are transparent for mouse events, so finding the probe at
    // the centre of the 400 by 300 gate shows that the pointer goes through the splash.
    QWidget* hit = g.gate->childAt(QPoint(200, 150));
    EXPECT_EQ(hit, g.probe) << "the splash is not hit by the pointer";
    // mouseClick delivers to the widget it is handed without looking for one under the pointer,
    // which is why the hit was looked up first.
    QTest::mouseClick(hit, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(g.probe->presses, 1);
    EXPECT_EQ(g.gate->splash()->focusPolicy(), Qt::NoFocus);
    g.probe->setFocus();
    // Fatal on failure, because the key press below is sent to whichever widget has the focus.
    ASSERT_EQ(QApplication::focusWidget(), g.probe);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_EQ(g.probe->keys, 1);
}

// Widgets used without any splash above them must not wait for one, so the scope found for a null
// widget counts as complete.
TEST(SplashDoneScope, WithoutAGateTheSignalHasAlreadyCome) {
    EXPECT_TRUE(SplashDoneScope::of(nullptr).isComplete());
}

TEST(CorvantisApp, BuildsTheShellBeneathTheSplashWithTitleAndLocale) {
    QTemporaryDir dir;
    MemoryPreferenceStore preferences;
    PathBookmarkService bookmarks;
    FixedStandardFolders folders(dir.path(), dir.path());
    ManualTimerSource timers;
    // Declared after the services so that it is destroyed first, taking the app, its child, with
    // it while those services still exist.
    QMainWindow window;
    auto* app = new CorvantisApp(AppSettings{},
                                 AppRootServices{preferences, bookmarks, folders, timers, nullptr,
                                                 [] {
                                                     return std::make_unique<AudioEngine>(AudioEngineParts{
                                                         .soundFont = SoundFontSource::fromFile(
                                                             "/usr/share/sounds/sf2/TimGM6mb.sf2")});
                                                 }},
                                 &window);
    window.setCentralWidget(app);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvantis Pro"));
    // A default-constructed QLocale reads the process-wide default, so this checks global state,
    // not something of the window.
    EXPECT_EQ(QLocale().name(), QStringLiteral("en_US"));
    EXPECT_EQ(app->splashGate().child(), &app->shell()) << "the shell does not wait for the splash";
    EXPECT_EQ(app->shell().tabCount(), 1);

    // A change of the preferences goes through the one controller and is stored.
    app->settingsController().setInstrumentPatch(12);
    // No events are run after the change, so it has to reach both the engine and the store within
    // the setter's call.
    EXPECT_EQ(app->shell().audioEngine().instrument(), 12);
    EXPECT_EQ(preferences.intValue(QStringLiteral("cv.instrumentPatch")), 12);
}

// The file the program was started with is broken: the error waits for the splash and then shows for
// its full time, in the language in force when it shows, also when the first start's language
// question was answered over the splash after the error was found.
TEST(CorvantisApp, TheErrorAboutAFileGivenAtStartShowsOnceTheSplashIsGoneForItsFullTime) {
    struct Case {
        const char* chosenRow; // none: the question stays unanswered
        AppLanguage shown;
    };
    // Unanswered, the language stays at the default, German. Clicking the English row comes after
    // the error was found, so a text fixed at that moment would still be German.
    const Case cases[] = {{nullptr, AppLanguage::de}, {"LanguageRowEn", AppLanguage::en}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosenRow ? c.chosenRow : "no answer");
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.cvt"));
        {
            // The enclosing scope ends f here, which flushes and closes the file before the app
            // can read it.
            QFile f(broken);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{ not a song");
        }
        // The runner's end of "cv/fileopen", holding the file the program was started with.
        LocalMessengerPair channels;
        MethodChannel runnerEnd(QStringLiteral("cv/fileopen"), channels.first());
        // Installed before the app is built, so that even its first question finds an answer. The
        // handler ignores which method is called and gives the broken file's path each time.
        runnerEnd.setMethodCallHandler(
            [&](const MethodCall&, MethodChannel::Answer answer) { answer(MethodResult::success(broken)); });
        MemoryPreferenceStore preferences;
        PathBookmarkService bookmarks;
        FixedStandardFolders folders(dir.path(), dir.path());
        ManualTimerSource timers;
        QMainWindow window;
        auto* app =
            new CorvantisApp(AppSettings{},
                             AppRootServices{preferences, bookmarks, folders, timers, &channels.second(),
                                             [] {
                                                 return std::make_unique<AudioEngine>(AudioEngineParts{
                                                     .soundFont = SoundFontSource::fromFile(
                                                         "/usr/share/sounds/sf2/TimGM6mb.sf2")});
                                             }},
                             &window);
        window.setCentralWidget(app);
        window.resize(1000, 700);
        window.show();
        // One round can post work that only the next delivers, so the way from the channel's
        // answer to the failed load gets several.
        for (int i = 0; i < 4; ++i) {
            app->frames().flush();
            runPosted();
        }
        TransientMessageBar& bar = app->shell().messageBar();
        ASSERT_TRUE(app->splashGate().showing());
        EXPECT_FALSE(bar.isVisible()) << "nothing is told under the splash";
        if (c.chosenRow) {
            QWidget* row = window.findChild<QWidget*>(QLatin1String(c.chosenRow));
            ASSERT_NE(row, nullptr);
            QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
            runPosted();
        }

        // The order matters: the show time must run out before there is a fade to end, and the
        // posted events then carry the signal to the shell.
        timers.advance(SplashGate::kShowTime);
        app->splashGate().fadeAnimation()->setCurrentTime(SplashGate::kFadeMs);
        runPosted();
        ASSERT_FALSE(app->splashGate().showing());
        EXPECT_TRUE(bar.isVisible()) << "the error shows once the page can be seen";
        // Only the wording in the expected language is compared; whatever the bar adds after it is
        // left open.
        EXPECT_TRUE(bar.text().startsWith(CvStrings(c.shown).invalidFile(QString()).trimmed()))
            << bar.text().toStdString();
        // Counted from the moment the splash went. Had the time started when the error was found,
        // the splash's show time would already have used some of it.
        timers.advance(TransientMessageBar::kDuration - std::chrono::milliseconds(1));
        EXPECT_TRUE(bar.isVisible()) << "for its full time from then";
        timers.advance(std::chrono::milliseconds(1));
        EXPECT_FALSE(bar.isVisible());
    }
}

// A build or installation that lost its fonts draws every music symbol as an empty box: the window says
// so once the page can be seen, in the language in force; with the fonts in place it says nothing.
TEST(CorvantisApp, TellsInTheWindowWhenTheMusicFontsAreMissing) {
    QTemporaryDir empty;
    struct Case {
        const char* name;
        QString folder;
        AppLanguage language;
        bool told;
    };
    // Each row uses another language, so a text fixed to one of them would fail. The path ending
    // in "gone" is never created, and the last row is the counter-check that must stay silent.
    const Case cases[] = {
        {"no font folder found", QString(""), AppLanguage::en, true},
        {"a folder without fonts", empty.path(), AppLanguage::it, true},
        {"a folder that is gone", empty.filePath(QStringLiteral("gone")), AppLanguage::de, true},
        {"the fetched fonts", QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts")), AppLanguage::es,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MemoryPreferenceStore preferences;
        PathBookmarkService bookmarks;
        FixedStandardFolders folders(dir.path(), dir.path());
        ManualTimerSource timers;
        QMainWindow window;
        AppRootServices services{
            preferences, bookmarks, folders, timers, nullptr, [] {
                return std::make_unique<AudioEngine>(AudioEngineParts{
                    .soundFont = SoundFontSource::fromFile("/usr/share/sounds/sf2/TimGM6mb.sf2")});
            }};
        // Has to be set before the services are moved into the app below.
        services.fontFolder = c.folder;
        // With the language marked as already asked, the first start's language question stays
        // away and the row's language is in force from the beginning.
        auto* app = new CorvantisApp(AppSettings{.languagePrompted = true, .language = c.language},
                                     std::move(services), &window);
        window.setCentralWidget(app);
        window.resize(1000, 700);
        window.show();
        runPosted();
        TransientMessageBar& bar = app->shell().messageBar();
        EXPECT_FALSE(bar.isVisible()) << "nothing is told under the splash";
        timers.advance(SplashGate::kShowTime);
        app->splashGate().fadeAnimation()->setCurrentTime(SplashGate::kFadeMs);
        runPosted();
        ASSERT_FALSE(app->splashGate().showing());
        EXPECT_EQ(bar.isVisible(), c.told);
        // The text is checked along with the visibility: in the silent case no message may have
        // been set at all.
        EXPECT_EQ(bar.text(), c.told ? CvStrings(c.language).musicFontsMissing() : QString());
    }
}
