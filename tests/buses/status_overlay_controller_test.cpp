/*
 * Steps a ManualTimerSource by hand to check how long a status message stays and what ends it
 * early, without real waiting. The controller holds one message with its danger flag, duration and
 * show count, and message() becomes nullopt when the time is up or hide() is called. A new show()
 * replaces message and timer together. The timer source is declared before the controller in each
 * test, so it is still there when the controller cancels its timer on destruction.
 */
#include "buses/status_overlay_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;
using namespace std::chrono_literals;

TEST(StatusOverlayController, AMessageStaysForItsDuration) {
    struct Case {
        std::chrono::milliseconds duration; // 0: the default
        bool danger;
        std::chrono::milliseconds expected;
    };
    // The default is ten seconds. The danger flag does not stretch the time: the warning given 5s
    // stays exactly 5s.
    const Case cases[] = {
        {0ms, false, 10s}, {3s, false, 3s}, {4s, false, 4s}, {5s, true, 5s}, {14s, false, 14s}};
    for (const Case& c : cases) {
        ManualTimerSource timers;
        StatusOverlayController status(timers);
        QSignalSpy spy(&status, &RequestBus::changed);
        // Calls show() with the text alone, so its own defaults apply instead of a zero being
        // passed on.
        if (c.duration == 0ms) {
            status.show(QStringLiteral("Gespeichert"));
        } else {
            status.show(QStringLiteral("Gespeichert"), c.danger, c.duration);
        }
        EXPECT_EQ(status.duration(), c.expected);
        EXPECT_EQ(status.danger(), c.danger);
        // Checks both sides of the limit: still shown one millisecond before the end, gone exactly
        // at it.
        timers.advance(c.expected - 1ms);
        EXPECT_EQ(status.message(), QStringLiteral("Gespeichert")) << c.expected.count();
        timers.advance(1ms);
        EXPECT_EQ(status.message(), std::nullopt) << c.expected.count();
        EXPECT_FALSE(status.danger());
        // One signal for showing and one for the timed hiding.
        EXPECT_EQ(spy.count(), 2);
    }
}

TEST(StatusOverlayController, ANewerMessageReplacesTheOldAndOnlyItsOwnTimerHidesIt) {
    ManualTimerSource timers;
    StatusOverlayController status(timers);
    status.show(QStringLiteral("Erste"), true, 3s);
    timers.advance(2s);
    // Shown at 2s for 4s, so it is due at 6s. The advance to 5s passes the first message's end at
    // 3s, and the last second reaches 6s.
    status.show(QStringLiteral("Zweite"), false, 4s);
    EXPECT_EQ(status.message(), QStringLiteral("Zweite"));
    EXPECT_FALSE(status.danger()) << "a plain message after a warning is plain";
    timers.advance(3s); // the first message's time has long passed
    EXPECT_EQ(status.message(), QStringLiteral("Zweite"));
    timers.advance(1s);
    EXPECT_EQ(status.message(), std::nullopt);
}

TEST(StatusOverlayController, TheSameTextAgainStaysTheFullSecondDurationWithANewCount) {
    ManualTimerSource timers;
    StatusOverlayController status(timers);
    status.show(QStringLiteral("Hinweis"), false, 4s);
    const int firstCount = status.showCount();
    timers.advance(3s);
    status.show(QStringLiteral("Hinweis"), false, 4s);
    // The text is equal, so the count is what tells a view that the message was shown again.
    EXPECT_NE(status.showCount(), firstCount);
    // Shown again at 3s, the message is due at 7s. This step reaches 6.999s, well past the first
    // showing's end at 4s.
    timers.advance(3999ms);
    EXPECT_EQ(status.message(), QStringLiteral("Hinweis"));
    timers.advance(1ms);
    EXPECT_EQ(status.message(), std::nullopt);
}

TEST(StatusOverlayController, HideCancelsTheTimerAndNotifiesOnlyWhenSomethingWasShown) {
    ManualTimerSource timers;
    StatusOverlayController status(timers);
    QSignalSpy spy(&status, &RequestBus::changed);
    status.hide();
    EXPECT_EQ(spy.count(), 0);
    status.show(QStringLiteral("Modus"));
    status.hide();
    // One signal for show() and one for hide(); the earlier hide() with nothing shown added none.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(timers.hasPending());
    // Twice the default duration, so a timer still alive would have fired and raised the count.
    timers.advance(20s);
    EXPECT_EQ(spy.count(), 2);

    StatusOverlayScope scope(status);
    // The lookup includes the object it starts from, and a null start gives null.
    EXPECT_EQ(StatusOverlayScope::maybeOf(&scope), &status);
    EXPECT_EQ(StatusOverlayScope::maybeOf(nullptr), nullptr);
}

TEST(StatusOverlayController, DisposingCancelsTheTimer) {
    ManualTimerSource timers;
    auto status = std::make_unique<StatusOverlayController>(timers);
    status->show(QStringLiteral("Weg"));
    status.reset();
    EXPECT_FALSE(timers.hasPending());
    timers.advance(10s); // a timer firing into a gone controller would crash under ASan
}

// A message worked out at each read follows what it reads (the interface language): textsChanged
// tells the view to read it again, without a new count or a new time.
TEST(StatusOverlayController, AMessageReadAnewFollowsItsTextsForTheRestOfItsTime) {
    ManualTimerSource timers;
    StatusOverlayController status(timers);
    QSignalSpy spy(&status, &RequestBus::changed);
    status.textsChanged();
    EXPECT_EQ(spy.count(), 0) << "nothing shown, nothing to read again";
    QString language = QStringLiteral("de");
    // The text comes from a function that refers to the local variable, so changing the language
    // changes what message() returns without another show().
    status.show(
        [&language] { return language == "de" ? QStringLiteral("Geladen") : QStringLiteral("Loaded"); },
        false, 3s);
    const int count = status.showCount();
    EXPECT_EQ(status.message(), QStringLiteral("Geladen"));
    timers.advance(2s);
    language = QStringLiteral("en");
    status.textsChanged();
    // One signal for show() and one for textsChanged(), which does notify while a message is up.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(status.message(), QStringLiteral("Loaded"));
    EXPECT_EQ(status.showCount(), count);
    // 2s and 999ms make 2.999s of the 3s; a restart by textsChanged() would keep the message
    // beyond the next millisecond.
    timers.advance(999ms);
    EXPECT_EQ(status.message(), QStringLiteral("Loaded"));
    timers.advance(1ms);
    EXPECT_EQ(status.message(), std::nullopt) << "its time ran on from the show";
}
