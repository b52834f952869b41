#include "embed/local_messenger.h"
#include "io/file_open_channel.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

using namespace cv;
using namespace Qt::StringLiterals;
using cv::test::runPosted;

namespace {

// The runner's end: a parked path handed over once.
struct Runner {
    MethodChannel channel;
    std::optional<QString> parked;
    explicit Runner(BinaryMessenger& messenger) : channel(CvFileOpenChannel::kName, messenger) {
        // The handler keeps this, so a Runner has to stay at its address for as long as calls can
        // reach it.
        channel.setMethodCallHandler([this](const MethodCall& call, MethodChannel::Answer answer) {
            if (call.method == QLatin1String("takePendingOpen")) {
                // std::exchange hands out the path and empties parked in one step, so a second
                // call finds nothing and answers with an invalid QVariant.
                answer(MethodResult::success(parked ? QVariant(*std::exchange(parked, std::nullopt))
                                                    : QVariant()));
            } else {
                answer(MethodResult::notImplemented());
            }
        });
    }
    // An empty optional means that no answer had come after the posted events ran, which is not
    // the same as a failure answer.
    std::optional<MethodResult> openFile(const QVariant& argument, const QString& method = u"openFile"_s) {
        auto result = channel.invokeMethod(method, argument);
        runPosted();
        return result.value();
    }
};

// The answer once complete: none (nothing complete) differs from an answered none.
using Taken = std::optional<std::optional<QString>>;
// The outer optional is filled and the inner one empty. A plain Taken() would mean that no answer
// came at all.
const Taken kAnsweredNone{std::optional<QString>()};

Taken take(const CvFileOpenChannel& channel) {
    auto result = channel.takePendingOpen();
    runPosted();
    return result.value();
}

} // namespace

// Five calls get the same empty success answer, but just the first, openFile with a real path,
// reaches the callback. An empty string, no value, a number and an unknown method are dropped
// without a sign to the caller.
TEST(CvFileOpenChannel, OpenFileHandsOverExactlyNonEmptyTextPaths) {
    LocalMessengerPair pair;
    CvFileOpenChannel library(pair.first());
    Runner runner(pair.second());
    QStringList opened;
    library.onOpenFile([&](const QString& path) { opened.append(path); });

    const QString path = QStringLiteral("/Users/ä/Lieder/Blue Bossa.cvt");
    struct Case {
        QString method;
        QVariant argument;
    };
    const Case cases[] = {
        {u"openFile"_s, path},         {u"openFile"_s, QString()}, {u"openFile"_s, QVariant()},
        {u"openFile"_s, qlonglong(3)}, {u"other"_s, path},
    };
    for (const Case& c : cases) {
        auto answer = runner.openFile(c.argument, c.method);
        // Has to be an assertion, because the next lines dereference answer.
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->isSuccess()) << "every call gets an empty success answer";
        EXPECT_FALSE(answer->value().isValid());
    }
    EXPECT_EQ(opened, QStringList{path});

    // Setting a second callback replaces the first: opened stays at one path while replaced
    // receives the new one.
    QStringList replaced;
    library.onOpenFile([&](const QString& p) { replaced.append(p); });
    runner.openFile(path);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(replaced, QStringList{path});
}

TEST(CvFileOpenChannel, TakePendingOpenGivesTheParkedPathOnce) {
    LocalMessengerPair pair;
    CvFileOpenChannel library(pair.first());
    // Has to come before the Runner is built, since this is the case where nobody handles the call
    // on the other end.
    EXPECT_EQ(take(library), kAnsweredNone) << "no runner bridge: none, nothing logged";

    Runner runner(pair.second());
    runner.parked = QStringLiteral("/tmp/Parked.cvt");
    EXPECT_EQ(take(library), Taken(u"/tmp/Parked.cvt"_s));
    EXPECT_EQ(take(library), kAnsweredNone);
}

TEST(CvFileOpenChannel, AnErrorAnswerIsLoggedAndGivesNone) {
    LocalMessengerPair pair;
    CvFileOpenChannel library(pair.first());
    MethodChannel runner(CvFileOpenChannel::kName, pair.second());
    runner.setMethodCallHandler([](const MethodCall&, MethodChannel::Answer answer) {
        answer(MethodResult::failure({u"busy"_s, u"not ready"_s, {}}));
    });
    // Static because qInstallMessageHandler takes a plain function pointer, so the lambda cannot
    // capture a local. It is cleared because a static keeps its content when the test is repeated
    // in one process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg) warnings.append(text);
        });
    const auto taken = take(library);
    // Put back before the checks, so the capturing handler covers nothing but the call under test.
    qInstallMessageHandler(previous);
    EXPECT_EQ(taken, kAnsweredNone);
    EXPECT_EQ(warnings, QStringList{u"[FileOpen] takePendingOpen-Fehler: busy not ready"_s});
}
