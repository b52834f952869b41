#include "embed/plugin_registry.h"
#include "io/file_open_channel.h"
#include "platform/preference_store.h"
#include "runner/file_open_bridge.h"
#include "runner/main_host_window.h"
#include "runner/runner_application.h"
#include "runner/termination_requests.h"
#include "support/gui_app.h"

#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>

using namespace cv;
using cv::test::runPosted;

namespace {

// Must outlive the windows it opens, since they are given its bridge and settings and the factory
// captures its address. The directory comes before the settings because the settings file's path
// is taken from it.
struct Host {
    QTemporaryDir dir;
    QSettings frames{dir.filePath(QStringLiteral("frames.ini")), QSettings::IniFormat};
    CvFileOpenBridge bridge;
    std::optional<AppHost> started;
    // The library's end of "qx/window": answers confirmClose with the given reply.
    std::optional<MethodChannel> windowEnd;
    std::function<MethodResult()> reply = [] { return MethodResult::success(true); };
    // Every method the runner called on "qx/window", in order.
    QStringList called;

    // Constructing the window does not yet run the factory: `started` and `windowEnd` stay empty
    // until the event loop runs. Several windows may be opened from one Host; they share the
    // bridge and the kept frames, while `windowEnd` follows the library started last.
    std::unique_ptr<MainHostWindow> open() {
        return std::make_unique<MainHostWindow>(
            [this](const AppHost& host) -> QWidget* {
                started = host;
                windowEnd.emplace(QStringLiteral("qx/window"), *host.messenger);
                windowEnd->setMethodCallHandler([this](const MethodCall& call, MethodChannel::Answer answer) {
                    called << call.method;
                    // Only the close question uses the configurable reply; other calls, such as
                    // writeBackups, succeed with no value.
                    answer(call.method == QLatin1String("confirmClose") ? reply() : MethodResult::success());
                });
                return new QLabel(QStringLiteral("library"));
            },
            bridge, frames);
    }
};

// Centres the 1280 x 820 first size by stepping back half of it, 640 and 410, from the screen's
// middle. On an area of 1920 x 1000 at the origin the middle is (960, 500) and the window starts
// at (320, 90). QRect::center() would give 959 and 499 there, because its right and bottom edges
// are inclusive.
QRect firstFrame() {
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint mid(visible.x() + visible.width() / 2, visible.y() + visible.height() / 2);
    return QRect(mid - QPoint(640, 410), QSize(1280, 820));
}

} // namespace

TEST(MainHostWindow, FirstLaunchIsCentredAtTheFirstSizeAndNeverSmallerThanTheMinimum) {
    Host host;
    auto window = host.open();
    EXPECT_EQ(window->geometry(), firstFrame());
    EXPECT_EQ(window->minimumSize(), QSize(980, 640));
    window->show();
    window->resize(600, 400);
    EXPECT_EQ(window->size(), QSize(980, 640));
}

TEST(MainHostWindow, AFrameKeptFromAnEarlierRunIsRestoredAlsoWhenSmaller) {
    Host host;
    // Smaller than the first size of 1280 x 820 but above the minimum of 980 x 640, so neither of
    // those can explain the restored frame.
    const QRect kept(40, 30, 1000, 700);
    {
        auto first = host.open();
        first->show();
        first->setGeometry(kept);
        runPosted();
        EXPECT_TRUE(host.frames.contains(MainHostWindow::kFrameName));
    }
    auto second = host.open();
    EXPECT_EQ(second->geometry(), kept);
    second->show();
    second->move(60, 50);
    runPosted();
    // Read back rather than assumed: move() places the window with its decoration, while
    // geometry() leaves the decoration out.
    const QRect moved = second->geometry();
    EXPECT_NE(moved, kept);
    // The second window is still open here, so its move must have been stored when it happened and
    // not on closing.
    auto third = host.open();
    EXPECT_EQ(third->geometry(), moved) << "every move is kept";
}

TEST(MainHostWindow, AKeptFrameComesBackInsideTheScreenMovedFirstThenShrunk) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(screen.height(), 800) << "the runner's tests run on the screen of runner_screen.json";
    struct Case {
        const char* name;
        QRect kept;
        QRect restored;
    };
    // QRect::bottom() and right() are the last pixel inside, hence the + 1 where a frame is set
    // flush with an edge. On a screen 1000 high at y 0, bottom() is 999: the third frame is kept
    // at y 699 and comes back at 1000 - 700 = 300.
    const QList<Case> cases = {
        {"as high as the screen, 20 px down", QRect(100, screen.y() + 20, 1280, screen.height()),
         QRect(100, screen.y(), 1280, screen.height())},
        {"taller than the screen", QRect(100, screen.y() + 20, 1280, screen.height() + 300),
         QRect(100, screen.y(), 1280, screen.height())},
        {"half below the bottom", QRect(200, screen.bottom() - 300, 1000, 700),
         QRect(200, screen.bottom() + 1 - 700, 1000, 700)},
        {"beyond the right edge", QRect(screen.right() - 100, 40, 1000, 700),
         QRect(screen.right() + 1 - 1000, 40, 1000, 700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        {
            auto first = host.open();
            first->show();
            first->setGeometry(c.kept);
            runPosted();
            // Stops the case if the window did not take the frame as given, since the restored one
            // would then prove nothing.
            ASSERT_EQ(first->geometry(), c.kept);
        }
        auto second = host.open();
        EXPECT_EQ(second->geometry(), c.restored);
        EXPECT_TRUE(screen.contains(second->geometry())) << "the status bar at its bottom is on the screen";
    }
}

TEST(MainHostWindow, TheLibraryStartsOnceThePlugInsAndChannelsExist) {
    Host host;
    // No window exists yet, so the bridge has to hold the path until the library asks for it
    // below.
    host.bridge.handleOpen({QUrl::fromLocalFile(QStringLiteral("/songs/launch.cvt"))});
    auto window = host.open();
    EXPECT_FALSE(host.started) << "the library starts from the event loop";
    runPosted();
    ASSERT_TRUE(host.started);
    EXPECT_EQ(host.started->window, window.get());
    EXPECT_EQ(qobject_cast<QLabel*>(window->centralWidget())->text(), QStringLiteral("library"));
    EXPECT_EQ(host.started->plugins->pluginNames(),
              (QStringList{plugins::kBookmarks, plugins::kStandardFolders, plugins::kPreferences,
                           plugins::kUrlOpener}));
    EXPECT_NE(host.started->plugins->service<PreferenceStore>(plugins::kPreferences), nullptr);

    // The file the program was launched with waits for the library on "cv/fileopen".
    CvFileOpenChannel library(*host.started->messenger);
    auto parked = library.takePendingOpen();
    runPosted();
    ASSERT_TRUE(parked.isComplete());
    EXPECT_EQ(*parked.value(), QStringLiteral("/songs/launch.cvt"));
}

TEST(MainHostWindow, TheWindowClosesOnlyWhenTheLibraryAnswersTrue) {
    struct Case {
        const char* name;
        MethodResult reply;
        bool closes;
    };
    // Just a boolean true is consent; the text "true", an empty success and both kinds of refusal
    // leave the window open.
    const QList<Case> cases = {
        {"true closes", MethodResult::success(true), true},
        {"false keeps the window", MethodResult::success(false), false},
        {"null keeps the window", MethodResult::success(), false},
        {"a text is no consent", MethodResult::success(QStringLiteral("true")), false},
        {"an error keeps the window", MethodResult::failure({QStringLiteral("x"), {}, {}}), false},
        {"not implemented keeps the window", MethodResult::notImplemented(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        host.reply = [reply = c.reply] { return reply; };
        auto window = host.open();
        window->show();
        // Starts the library, so that its handler is in place to answer the close question.
        runPosted();
        EXPECT_FALSE(window->close()) << "the first answer is always no: the library decides";
        EXPECT_TRUE(window->isVisible());
        runPosted();
        EXPECT_EQ(window->isVisible(), !c.closes);
        // Expected true just for the reply that closed the window; a refused close must leave it
        // false.
        EXPECT_EQ(window->forceClose(), c.closes);
    }
}

TEST(MainHostWindow, WithoutALibraryEndTheWindowStaysOpen) {
    Host host;
    // The factory returns no widget and sets no handler, so the close question finds nobody to
    // answer it.
    auto window =
        std::make_unique<MainHostWindow>([](const AppHost&) { return nullptr; }, host.bridge, host.frames);
    window->show();
    runPosted();
    window->close();
    runPosted();
    EXPECT_TRUE(window->isVisible()) << "no reply is no consent";
}

TEST(TerminationRequests, SigtermBacksUpTheWorkThenClosesTheWindowAsItsCloseButtonDoes) {
    for (const bool libraryAgrees : {false, true}) {
        SCOPED_TRACE(libraryAgrees ? "the library agrees" : "the library keeps the window");
        Host host;
        host.reply = [&] { return MethodResult::success(libraryAgrees); };
        auto window = host.open();
        window->show();
        runPosted();
        struct sigaction before {};
        sigaction(SIGTERM, nullptr, &before);
        {
            TerminationRequests termination;
            // An assertion, not an expectation: with no handler installed, SIGTERM's default
            // action would end the test process at the raise below.
            ASSERT_TRUE(termination.active());
            QObject::connect(&termination, &TerminationRequests::requested, window.get(),
                             [&window] { window->closeForTermination(); });
            // Two signals before the event loop runs again make one request; the test process lives
            // on, since the signal only asks.
            ASSERT_EQ(std::raise(SIGTERM), 0);
            ASSERT_EQ(std::raise(SIGTERM), 0);
            runPosted();
            // The backups first, so a SIGKILL that follows while the question stands loses nothing;
            // then the library is asked, as for the close button.
            EXPECT_EQ(host.called,
                      (QStringList{QStringLiteral("writeBackups"), QStringLiteral("confirmClose")}));
            EXPECT_EQ(window->isVisible(), !libraryAgrees);
        }
        struct sigaction after {};
        sigaction(SIGTERM, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << "SIGTERM is given back when the requests go";
    }
}

TEST(RunnerApplication, FileOpenEventsGoToTheBridge) {
    CvFileOpenBridge bridge;
    EXPECT_TRUE(handleFileOpenEvent(QFileOpenEvent(QUrl::fromLocalFile(QStringLiteral("/s/a.cvt"))), bridge));
    EXPECT_EQ(bridge.parked(), QStringLiteral("/s/a.cvt"));
    EXPECT_FALSE(
        handleFileOpenEvent(QFileOpenEvent(QUrl::fromLocalFile(QStringLiteral("/s/b.pdf"))), bridge));
    // The declined pdf leaves the path parked earlier in place.
    EXPECT_EQ(bridge.parked(), QStringLiteral("/s/a.cvt"));
}
