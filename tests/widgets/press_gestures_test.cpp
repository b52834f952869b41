/*
 * Replays scripted pointer stories against a long-press drag gesture and compares what it reported
 * with an expected list of words. Each story is a row of steps; the teller feeds them in order to
 * a fresh gesture and a hand-driven clock, so no real time passes. Results from the start
 * callback, from moves, releases and cancels all land in one string list, which makes their order
 * part of the check.
 */
#include "widgets/press_gestures.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace cv;
using namespace std::chrono_literals;

namespace {

// One step of a pointer story: press, move, wait, release, double click or lose the pointer.
struct Step {
    enum Kind { press, move, wait, release, forget, cancel } kind;
    // Steps are filled by position, so a wait writes {} here to reach its duration, while a
    // release can leave both out.
    QPointF at{};
    std::chrono::milliseconds ms{0};
};

struct Story {
    const char* name;
    bool timers;
    std::vector<Step> steps;
    QStringList heard;
};

QString pointText(QPointF p) {
    // The default number format drops trailing zeros, so a step of (3.0, 4.0) reads "3,4".
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// Hold 100 ms, slop 10.
QStringList tell(const Story& story) {
    // Declared before the gesture, which is given its address, so the clock is destroyed after it.
    ManualTimerSource clock;
    LongPressDrag gesture(100ms, 10);
    QStringList heard;
    for (const Step& s : story.steps) {
        switch (s.kind) {
        case Step::press:
            gesture.press(story.timers ? &clock : nullptr, s.at,
                          [&heard] { heard << QStringLiteral("start"); });
            break;
        case Step::move:
            // A move without a value leaves no entry, so moves before the hold stay silent in the
            // stories.
            if (const std::optional<QPointF> step = gesture.move(s.at)) heard << "step " + pointText(*step);
            break;
        case Step::wait:
            clock.advance(s.ms);
            break;
        case Step::release:
            switch (gesture.release()) {
            case LongPressDrag::Release::none:
                heard << QStringLiteral("nothing");
                break;
            case LongPressDrag::Release::tap:
                heard << QStringLiteral("tap");
                break;
            case LongPressDrag::Release::dragEnd:
                heard << QStringLiteral("end");
                break;
            }
            break;
        case Step::forget:
            gesture.forgetPress();
            break;
        case Step::cancel:
            if (gesture.cancel()) heard << QStringLiteral("cancelled drag");
            break;
        }
    }
    // Checked after the last step: a story that ends in a release must leave neither a press nor a
    // drag behind.
    if (gesture.pressed() || gesture.dragging()) heard << QStringLiteral("still held");
    return heard;
}

} // namespace

TEST(LongPressDrag, TellsTapsDragsAndDroppedPressesApart) {
    using S = Step;
    // With the press at (5, 5), x = 12 is 7 px away and within the slop of 10, while x = 16 is 11
    // px away and drops the press. Once the drag runs the slop no longer matters, and steps count
    // from the previous point: (8, 9) to (30, 9) gives 22,0.
    const std::vector<Story> stories{
        {"a quick press and release is a tap",
         true,
         {{S::press, {5, 5}}, {S::wait, {}, 50ms}, {S::release}},
         {"tap"}},
        {"a small wobble before the hold stays a tap",
         true,
         {{S::press, {5, 5}}, {S::move, {12, 5}}, {S::release}},
         {"tap"}},
        {"wandering past the slop drops the press",
         true,
         {{S::press, {5, 5}}, {S::move, {16, 5}}, {S::wait, {}, 200ms}, {S::release}},
         {"nothing"}},
        {"after the hold each move reports its own step",
         true,
         {{S::press, {5, 5}}, {S::wait, {}, 100ms}, {S::move, {8, 9}}, {S::move, {30, 9}}, {S::release}},
         {"start", "step 3,4", "step 22,0", "end"}},
        {"a double click forgets the press, so no drag starts later",
         true,
         {{S::press, {5, 5}}, {S::forget}, {S::wait, {}, 300ms}, {S::release}},
         {"nothing"}},
        {"losing the pointer ends a running drag",
         true,
         {{S::press, {5, 5}}, {S::wait, {}, 150ms}, {S::cancel}, {S::release}},
         {"start", "cancelled drag", "nothing"}},
        {"without timers a press can only be a tap",
         false,
         {{S::press, {5, 5}}, {S::move, {6, 6}}, {S::release}},
         {"tap"}},
        {"a release without a press is nothing", true, {{S::release}}, {"nothing"}},
        {"a press held and not let go is still held",
         true,
         {{S::press, {1, 1}}, {S::wait, {}, 120ms}},
         {"start", "still held"}},
    };
    for (const Story& story : stories)
        EXPECT_EQ(tell(story), story.heard) << story.name;
}
