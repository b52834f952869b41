/*
 * Follows a song file's path from an open request to the library, with the runner's bridge on one
 * end of a local messenger pair and the library's channel on the other. The bridge picks one path
 * from the URLs and parks it until the library first asks; after that, paths go straight to the
 * library's handler. The tests run the posted events before they look at what was received.
 */
#include "embed/local_messenger.h"
#include "io/file_open_channel.h"
#include "runner/file_open_bridge.h"
#include "support/gui_app.h"

#include <QDir>

using namespace cv;
using cv::test::runPosted;

namespace {

QUrl file(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// The runner's bridge and the library's end of "cv/fileopen", as the program wires them.
struct Wiring {
    // Declared first because the channel below is built from its second end; members are destroyed
    // in reverse order, so the pair outlives both users.
    LocalMessengerPair pair;
    CvFileOpenBridge bridge;
    CvFileOpenChannel library{pair.second()};
    QStringList opened;

    Wiring() {
        bridge.attach(pair.first());
        library.onOpenFile([this](const QString& path) { opened << path; });
    }
    std::optional<QString> take() {
        auto result = library.takePendingOpen();
        runPosted();
        EXPECT_TRUE(result.isComplete());
        // The call's own value may be absent as well as the path within it; both become nullopt
        // here.
        return result.value().value_or(std::nullopt);
    }
};

} // namespace

TEST(FileOpenBridge, APathSentBeforeTheLibraryAskedIsParkedAndTakenOnce) {
    Wiring w;
    EXPECT_TRUE(w.bridge.handleOpen({file("/songs/first.cvt")}));
    EXPECT_TRUE(w.bridge.handleOpen({file("/songs/second.qxt")}));
    runPosted();
    EXPECT_TRUE(w.opened.isEmpty()) << "nothing is forwarded before the library asked";
    EXPECT_EQ(w.take(), QStringLiteral("/songs/second.qxt")) << "the later of two parks wins";
    EXPECT_EQ(w.take(), std::nullopt) << "a parked path is handed over once";
    EXPECT_TRUE(w.bridge.libraryReady());
}

TEST(FileOpenBridge, ALaterPathIsForwardedAtOnce) {
    Wiring w;
    EXPECT_EQ(w.take(), std::nullopt);
    EXPECT_TRUE(w.bridge.handleOpen({file("/songs/later.cvt")}));
    // Having asked once, even with an empty answer, the library counts as ready, so the path is
    // not held back.
    EXPECT_FALSE(w.bridge.parked());
    runPosted();
    EXPECT_EQ(w.opened, QStringList{QStringLiteral("/songs/later.cvt")});
}

TEST(FileOpenBridge, OnlyTheFirstSongFileOfARequestIsTaken) {
    struct Case {
        const char* name;
        QList<QUrl> urls;
        std::optional<QString> taken;
    };
    const QList<Case> cases = {
        {"a pdf is declined", {file("/songs/score.pdf")}, std::nullopt},
        {"MusicXML is declined", {file("/songs/tune.musicxml")}, std::nullopt},
        {"another scheme is declined", {QUrl("https://example.org/a.cvt")}, std::nullopt},
        {"nothing is declined", {}, std::nullopt},
        {"capitals are accepted", {file("/songs/LOUD.CVT")}, QStringLiteral("/songs/LOUD.CVT")},
        {"the first song file wins",
         {file("/songs/a.pdf"), file("/songs/b.qxt"), file("/songs/c.cvt")},
         QStringLiteral("/songs/b.qxt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wiring w;
        EXPECT_EQ(w.bridge.handleOpen(c.urls), c.taken.has_value());
        // Read before take(), which hands the path over.
        EXPECT_EQ(w.bridge.parked(), c.taken);
        EXPECT_EQ(w.take(), c.taken);
    }
}

TEST(FileOpenBridge, APdfArrivingWhileTheLibraryRunsReachesNothing) {
    Wiring w;
    // Makes the library ready first; otherwise the list below would be empty just because nothing
    // is forwarded yet.
    w.take();
    EXPECT_FALSE(w.bridge.handleOpen({file("/songs/score.pdf")}));
    runPosted();
    EXPECT_TRUE(w.opened.isEmpty());
}

TEST(FileOpenBridge, OtherCallsFromTheLibraryAreNotImplemented) {
    Wiring w;
    w.bridge.handleOpen({file("/songs/kept.cvt")});
    MethodChannel raw(CvFileOpenBridge::kChannelName, w.pair.second());
    auto result = raw.invokeMethod(QStringLiteral("openFile"), QStringLiteral("/x.cvt"));
    runPosted();
    ASSERT_TRUE(result.isComplete());
    EXPECT_EQ(result.value()->kind(), MethodResult::Kind::notImplemented);
    // A refused call does not count as asking: the path stays parked and the take() below still
    // gets it.
    EXPECT_FALSE(w.bridge.libraryReady());
    EXPECT_EQ(w.take(), QStringLiteral("/songs/kept.cvt"));
}

TEST(FileOpenBridge, LaunchArgumentsBecomeAbsoluteFileUrls) {
    // The first argument is the program's own name and yields no URL, so three arguments give two
    // documents.
    const QStringList args = {QStringLiteral("corvantis-pro"), QStringLiteral("song.cvt"),
                              QStringLiteral("/abs/other.qxt")};
    const QList<QUrl> urls = launchDocuments(args);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("song.cvt")));
    EXPECT_EQ(urls[1].toLocalFile(), QStringLiteral("/abs/other.qxt"));
}
