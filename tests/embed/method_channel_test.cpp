/*
 * Checks method calls between two ends of an in-process messenger pair, where a channel at each
 * end shares a name and messages move only when the event loop runs. A call starts at the library
 * end, reaches the handler set on the runner end, and its answer travels back into the pending
 * result. The tests therefore invoke, pump posted events, and then inspect. They cover answers
 * given at once, later or twice, missing handlers, values that cannot be encoded, and malformed
 * bytes in both directions.
 */
#include "embed/local_messenger.h"
#include "embed/method_channel.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::runPosted;

namespace {

// Pumps the posted events before reading, so the returned optional stays empty if the answer has
// not arrived by then.
std::optional<MethodResult> await(const AsyncResult<MethodResult>& result) {
    runPosted();
    return result.value();
}

} // namespace

TEST(MethodChannel, CallsReachTheOtherEndAndAnswersComeBackLater) {
    LocalMessengerPair pair;
    MethodChannel library(QStringLiteral("qx/window"), pair.first());
    MethodChannel runner(QStringLiteral("qx/window"), pair.second());

    MethodChannel::Answer heldAnswer;
    runner.setMethodCallHandler([&](const MethodCall& call, MethodChannel::Answer answer) {
        if (call.method == QLatin1String("echo")) {
            answer(MethodResult::success(call.arguments));
        } else if (call.method == QLatin1String("confirmClose")) {
            heldAnswer = answer; // answered later, as after a dialog
        } else if (call.method == QLatin1String("fail")) {
            answer(MethodResult::failure({QStringLiteral("nope"), QStringLiteral("kaputt"), qlonglong(5)}));
            answer(MethodResult::success()); // a second answer is ignored
        } else {
            answer(MethodResult::notImplemented());
        }
    });

    const QVariant args = QVariantMap{{QStringLiteral("list"), QVariantList{true, qlonglong(2)}}};
    auto echo = library.invokeMethod(QStringLiteral("echo"), args);
    // Must be checked before any pumping, since the next await delivers the call and its answer.
    EXPECT_FALSE(echo.isComplete()) << "delivered on the event loop";
    auto echoed = await(echo);
    ASSERT_TRUE(echoed);
    EXPECT_TRUE(echoed->isSuccess());
    EXPECT_EQ(echoed->value(), args);

    auto close = library.invokeMethod(QStringLiteral("confirmClose"));
    runPosted();
    // The handler has run by now but only stored its answer, so the result stays pending until
    // heldAnswer is invoked below.
    EXPECT_FALSE(close.isComplete());
    heldAnswer(MethodResult::success(true));
    EXPECT_EQ(await(close)->value(), QVariant(true));

    auto failed = await(library.invokeMethod(QStringLiteral("fail")));
    // The handler answered with failure first and success second, so an error here shows that the
    // first answer stands.
    EXPECT_EQ(failed->kind(), MethodResult::Kind::error);
    EXPECT_EQ(failed->error(), (MethodError{QStringLiteral("nope"), QStringLiteral("kaputt"), qlonglong(5)}));

    EXPECT_EQ(await(library.invokeMethod(QStringLiteral("other")))->kind(),
              MethodResult::Kind::notImplemented);
}

TEST(MethodChannel, NoHandlerGivesNotImplementedAndUnencodableArgumentsAnError) {
    LocalMessengerPair pair;
    MethodChannel library(QStringLiteral("cv/fileopen"), pair.first());
    // Has to run before the runner below installs its handler, while nothing answers on the second
    // end.
    EXPECT_EQ(await(library.invokeMethod(QStringLiteral("takePendingOpen")))->kind(),
              MethodResult::Kind::notImplemented);

    MethodChannel runner(QStringLiteral("cv/fileopen"), pair.second());
    bool called = false;
    runner.setMethodCallHandler([&](const MethodCall&, MethodChannel::Answer answer) {
        called = true;
        answer(MethodResult::success(2.5)); // a real: not carried by the encoding
    });
    auto badArgs = await(library.invokeMethod(QStringLiteral("x"), QVariant(1.5)));
    EXPECT_EQ(badArgs->kind(), MethodResult::Kind::error);
    // The argument 1.5 fails before the handler is reached. The next call carries no arguments, so
    // it does reach the handler, and there the answer 2.5 causes the error.
    EXPECT_FALSE(called);
    auto badAnswer = await(library.invokeMethod(QStringLiteral("x")));
    EXPECT_TRUE(called);
    EXPECT_EQ(badAnswer->kind(), MethodResult::Kind::error);

    // An empty handler removes the previous one, so calls are answered as if none had been set.
    runner.setMethodCallHandler({});
    EXPECT_EQ(await(library.invokeMethod(QStringLiteral("x")))->kind(), MethodResult::Kind::notImplemented);
}

TEST(MethodChannel, MalformedMessagesAreAnsweredWithAnErrorReply) {
    LocalMessengerPair pair;
    MethodChannel runner(QStringLiteral("cv/fileopen"), pair.second());
    bool handled = false;
    runner.setMethodCallHandler([&](const MethodCall&, MethodChannel::Answer answer) {
        handled = true;
        answer(MethodResult::success());
    });
    for (const QByteArray& garbage :
         {QByteArray(), QByteArray("\x04\xff\xff\xff\xff", 5), QByteArray("\x07", 1)}) {
        // The outer optional records whether the callback ran, the inner one whether it was given
        // any bytes. Both must be set before the double dereference below.
        std::optional<std::optional<QByteArray>> reply;
        pair.first().send(QStringLiteral("cv/fileopen"), garbage,
                          [&](std::optional<QByteArray> r) { reply = r; });
        runPosted();
        ASSERT_TRUE(reply && *reply);
        const auto envelope = StandardMethodCodec::decodeEnvelope(**reply);
        ASSERT_TRUE(std::holds_alternative<MethodResult>(envelope));
        EXPECT_EQ(std::get<MethodResult>(envelope).kind(), MethodResult::Kind::error);
    }
    EXPECT_FALSE(handled);

    // A malformed reply reaches the caller as an error result.
    pair.second().setHandler(QStringLiteral("raw"), [](const QByteArray&, BinaryMessenger::Reply reply) {
        // The explicit length keeps the leading zero byte, which would otherwise end the string
        // and leave the array empty.
        reply(QByteArray("\x00\x09", 2));
    });
    MethodChannel raw(QStringLiteral("raw"), pair.first());
    EXPECT_EQ(await(raw.invokeMethod(QStringLiteral("x")))->kind(), MethodResult::Kind::error);
}
