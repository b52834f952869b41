/*
 * Drives a queue of work that runs once the current frame has ended, either through flush() or
 * through the event loop. Work is queued with a context object and dropped if that object is gone
 * by then. Closing a tab uses the same queue to delay the deletion of its buses.
 */
#include "buses/frame_scheduler.h"
#include "buses/tab_buses.h"
#include "support/event_loop.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace cv;

TEST(FrameScheduler, RunsQueuedWorkInOrderWhenTheFrameEndsAndLaterWorkInTheNextFrame) {
    FrameScheduler frames;
    std::vector<int> ran;
    frames.afterFrame(&frames, [&] {
        ran.push_back(1);
        frames.afterFrame(&frames, [&] { ran.push_back(3); }); // one frame later
    });
    frames.afterFrame(&frames, [&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    frames.flush();
    // Work queued during a flush waits for the next one, so work that queues itself again cannot
    // keep a single flush running forever.
    EXPECT_EQ(ran, (std::vector{1, 2}));
    EXPECT_TRUE(frames.hasPending());
    frames.flush();
    EXPECT_EQ(ran, (std::vector{1, 2, 3}));
    EXPECT_FALSE(frames.hasPending());
}

TEST(FrameScheduler, TheEventLoopEndsTheFrameAndWorkOfAGoneContextIsDropped) {
    FrameScheduler frames;
    auto context = std::make_unique<QObject>();
    bool ran = false, dropped = true;
    frames.afterFrame(&frames, [&] { ran = true; });
    frames.afterFrame(context.get(), [&] { dropped = false; });
    context.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }));
    EXPECT_TRUE(dropped);
}

TEST(TabBuses, DisposedOneFrameAfterTheTabClosedAnsweringOpenQuestions) {
    FrameScheduler frames;
    auto buses = std::make_unique<TabBuses>(frames);
    QPointer<SongIoBus> songIo = &buses->songIo;
    auto close = buses->tabAktion.schliessenAnfragen();
    TabBuses::disposeAfterFrame(std::move(buses), frames);
    EXPECT_TRUE(songIo) << "still there while the closing frame runs";
    EXPECT_FALSE(close.isComplete());
    frames.flush();
    EXPECT_FALSE(songIo);
    // Deleting the buses answers the open close question with false, so its asker is not left
    // waiting.
    EXPECT_EQ(close.value(), false);
}
