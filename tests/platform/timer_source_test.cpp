/*
 * Checks a timer source whose clock moves only when the test advances it, and one that runs on
 * Qt's event loop. In both, the returned handle keeps the timer alive, and dropping it before the
 * timer is due cancels it.
 */
#include "platform/timer_source.h"
#include "support/event_loop.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace cv;
using namespace std::chrono_literals;

TEST(ManualTimerSource, FiresDueTimersInOrderEachAtItsOwnTime) {
    ManualTimerSource timers;
    std::vector<std::pair<int, long long>> fired; // which, at what time
    auto record = [&](int which) { return [&, which] { fired.push_back({which, timers.now().count()}); }; };
    auto late = timers.startOneShot(300ms, record(3));
    auto early = timers.startOneShot(100ms, record(1));
    auto cancelled = timers.startOneShot(200ms, record(99));
    std::unique_ptr<PendingTimer> chained;
    auto tie = timers.startOneShot(100ms, [&] {
        fired.push_back({2, timers.now().count()});
        chained = timers.startOneShot(50ms, record(4)); // started while firing: due at 150
    });
    cancelled.reset();
    // One step covers three timers: two due at 100, in the order they were started, and the
    // chained one at 150. Each sees its own due time as now, not 299.
    timers.advance(299ms);
    EXPECT_EQ(fired, (std::vector<std::pair<int, long long>>{{1, 100}, {2, 100}, {4, 150}}));
    timers.advance(1ms);
    EXPECT_EQ(fired.back(), (std::pair<int, long long>{3, 300}));
    EXPECT_FALSE(timers.hasPending());
}

TEST(QtTimerSource, FiresOnTheEventLoopUnlessTheHandleWasDropped) {
    QtTimerSource timers;
    bool fired = false, dropped = false;
    auto kept = timers.startOneShot(5ms, [&] { fired = true; });
    timers.startOneShot(1ms, [&] { dropped = true; }); // handle dropped at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }));
    // The dropped timer was due first, so it would have fired by now.
    EXPECT_FALSE(dropped);
}
