/*
 * Drives the status overlay through its controller and reads the result from the overlay's state,
 * animations and grabbed pixels. Time comes from two places: the manual timer source, which makes
 * the controller hide a message, and the fade and countdown animations, which the tests set to a
 * point themselves. Advancing the timers does not move the animations, so a test that needs a fade
 * finished has to end it.
 */
#include "theme/cv_colors.h"
#include "widgets/cv_status_overlay.h"
#include "widgets/widget_test_app.h"

#include <QPushButton>
#include <QTest>

using namespace cv;
using namespace std::chrono_literals;

namespace {

class StatusOverlayTest : public ::testing::Test {
  public:
    StatusOverlayTest() : controller(timers), scope(controller), overlay(scope, &window) {
        window.resize(700, 300);
        overlay.placePill({12, 12});
    }
    // Runs the fade in or out to its end.
    void finishFade() {
        // Setting a running animation to its full duration ends it at once, with no event loop;
        // one that is not running is left alone.
        if (overlay.fadeAnimation()->state() == QAbstractAnimation::Running)
            overlay.fadeAnimation()->setCurrentTime(overlay.fadeAnimation()->duration());
    }
    QColor pixelAt(QPointF p) { return overlay.grab().toImage().pixelColor(p.toPoint()); }

    // The order of the members matters: the overlay is a child of the window, so it has to be
    // destroyed first and leave its parent, or the window would delete a member.
    QWidget window;
    ManualTimerSource timers;
    StatusOverlayController controller;
    StatusOverlayScope scope;
    CvStatusOverlay overlay;
};

TEST_F(StatusOverlayTest, MessageFadesInWithAFullCountdownAndFadesOutWhenTheControllerHides) {
    EXPECT_FALSE(overlay.pillShown());
    controller.show("Gespeichert", false, 3s);
    EXPECT_TRUE(overlay.pillShown());
    EXPECT_EQ(overlay.fadeAnimation()->duration(), 180);
    finishFade();
    EXPECT_DOUBLE_EQ(overlay.visibility(), 1.0);
    EXPECT_EQ(overlay.text(), QStringLiteral("Gespeichert"));
    EXPECT_EQ(overlay.countdownAnimation()->duration(), 3000);
    // The countdown is the share of time elapsed, so 0 is a full bar.
    EXPECT_DOUBLE_EQ(overlay.countdown(), 0.0);

    timers.advance(3s); // the controller's timer hides it
    EXPECT_EQ(overlay.fadeAnimation()->duration(), 900);
    EXPECT_TRUE(overlay.pillShown()); // still fading out
    finishFade();
    EXPECT_FALSE(overlay.pillShown());
}

TEST_F(StatusOverlayTest, ANewShowReplacesAtOnceAndRefillsTheCountdownEvenForTheSameText) {
    controller.show("Gespeichert", false, 4s);
    finishFade();
    overlay.countdownAnimation()->setCurrentTime(2000);
    EXPECT_NEAR(overlay.countdown(), 0.5, 1e-9);
    const QRectF pill = overlay.pillRect();
    const double barY = pill.bottom() - 1;
    EXPECT_NE(pixelAt({pill.left() + 4, barY}), pixelAt({pill.right() - 4, barY})) << "half the bar is gone";

    struct Step {
        const char* text;
        bool danger;
    };
    for (const Step& s : {Step{"Gespeichert", false}, Step{"MIDI-Aufnahme bereit", true}}) {
        // Moves the countdown off zero first (1000 of 4000 ms is 0.25 on the first pass), so that
        // the zero after the show proves a refill.
        overlay.countdownAnimation()->setCurrentTime(1000);
        controller.show(s.text, s.danger, 5s);
        EXPECT_NE(overlay.fadeAnimation()->state(), QAbstractAnimation::Running)
            << "no fade between messages";
        EXPECT_DOUBLE_EQ(overlay.visibility(), 1.0);
        EXPECT_EQ(overlay.text(), QString::fromUtf8(s.text));
        EXPECT_DOUBLE_EQ(overlay.countdown(), 0.0);
        EXPECT_EQ(overlay.countdownAnimation()->duration(), 5000);
    }
}

TEST_F(StatusOverlayTest, DangerDotIsMutedRedWhileTheCountdownStaysGreen) {
    for (bool danger : {false, true}) {
        controller.show("Hinweis", danger, 4s);
        // On the second pass the message replaces the first without a fade, so this does nothing.
        finishFade();
        const QRectF pill = overlay.pillRect();
        const QColor dot = pixelAt({pill.left() + 10 + 4.5, pill.center().y()});
        const QColor expected = danger ? CvColors::dangerMuted() : CvColors::success();
        EXPECT_NEAR(dot.red(), expected.red(), 3) << danger;
        EXPECT_NEAR(dot.green(), expected.green(), 3) << danger;
        const QColor bar = pixelAt({pill.center().x(), pill.bottom() - 1});
        EXPECT_GT(bar.green(), bar.red()) << danger;
    }
}

TEST_F(StatusOverlayTest, ClicksOnThePillReachTheSheetBelow) {
    QPushButton sheet("sheet", &window);
    sheet.setGeometry(window.rect());
    // The button was added last and lies on top; without raising the overlay, the button would be
    // hit even if the pill took clicks.
    overlay.raise();
    window.show();
    controller.show("Gespeichert");
    finishFade();
    const QPoint onPill = overlay.mapTo(&window, overlay.pillRect().center().toPoint());
    EXPECT_EQ(window.childAt(onPill), &sheet);
}

} // namespace
