// The tile that is one button: which press and release make a tap in each press mode, whether the
// press reaches the parent, the hover flag, and what an untappable tile still does.
#include "widgets/tap_tile.h"
#include "widgets/widget_test_app.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <vector>

using namespace cv;

namespace {

// The parent counts the presses that reach it.
class PressCountingParent : public QWidget {
  public:
    int presses = 0;

  protected:
    // Accepting ends the event's way up, so the counter grows once for a press that the tile lets
    // through.
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
};

// Sent straight to the widget and handled before the call returns, so hover can be tested without
// moving a real pointer.
void sendEnter(QWidget* w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

void sendLeave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

enum class TapStep { pressLeft, pressRight, releaseLeft, releaseRight, releaseLeftOutside, leave };

// Every step goes to the tile itself, even a release outside it, as happens when a pressed widget
// holds the mouse.
void run(QWidget* w, const std::vector<TapStep>& steps) {
    const QPoint inside(10, 10);
    // For the 40 px tile this is x = 60: beyond the tile but still within its 100 px parent.
    const QPoint outside(w->width() + 20, 10);
    for (TapStep s : steps) {
        switch (s) {
        case TapStep::pressLeft:
            QTest::mousePress(w, Qt::LeftButton, {}, inside);
            break;
        case TapStep::pressRight:
            QTest::mousePress(w, Qt::RightButton, {}, inside);
            break;
        case TapStep::releaseLeft:
            QTest::mouseRelease(w, Qt::LeftButton, {}, inside);
            break;
        case TapStep::releaseRight:
            QTest::mouseRelease(w, Qt::RightButton, {}, inside);
            break;
        case TapStep::releaseLeftOutside:
            QTest::mouseRelease(w, Qt::LeftButton, {}, outside);
            break;
        case TapStep::leave:
            sendLeave(w);
            break;
        }
    }
}

TEST(TapTile, EachPressModeTapsOnItsOwnReleases) {
    using P = TapTile::Press;
    struct Case {
        const char* what;
        std::vector<TapStep> steps;
        // The first two modes agree in every row, since they judge the release alone: left button,
        // inside the tile. The third also needs a press that is still valid, and leaving the tile
        // or releasing another button in between makes it void.
        int passOn, keep, required; // taps in each mode
    };
    const std::vector<Case> cases = {
        {"click inside", {TapStep::pressLeft, TapStep::releaseLeft}, 1, 1, 1},
        {"a release alone", {TapStep::releaseLeft}, 1, 1, 0},
        {"released outside", {TapStep::pressLeft, TapStep::releaseLeftOutside}, 0, 0, 0},
        {"left the tile in between", {TapStep::pressLeft, TapStep::leave, TapStep::releaseLeft}, 1, 1, 0},
        {"right click", {TapStep::pressRight, TapStep::releaseRight}, 0, 0, 0},
        {"another button's release in between",
         {TapStep::pressLeft, TapStep::releaseRight, TapStep::releaseLeft},
         1,
         1,
         0},
        {"two clicks",
         {TapStep::pressLeft, TapStep::releaseLeft, TapStep::pressLeft, TapStep::releaseLeft},
         2,
         2,
         2},
    };
    for (const Case& c : cases) {
        for (const auto& [mode, expected] : {std::pair{P::passOn, c.passOn}, std::pair{P::keep, c.keep},
                                             std::pair{P::required, c.required}}) {
            // A new parent and tile for each mode, so no half-finished press carries over from one
            // run to the next.
            PressCountingParent parent;
            parent.resize(100, 60);
            int taps = 0;
            // The parent owns the tile and deletes it at the end of the round.
            auto* tile = new TapTile([&] { ++taps; }, &parent, mode);
            tile->setGeometry(0, 0, 40, 30);
            run(tile, c.steps);
            EXPECT_EQ(taps, expected) << c.what << ", mode " << int(mode);
        }
    }
}

TEST(TapTile, OnlyAPassedOnPressReachesTheParent) {
    using P = TapTile::Press;
    for (const auto& [mode, reaches] : {std::pair{P::passOn, true}, {P::keep, false}, {P::required, false}}) {
        PressCountingParent parent;
        parent.resize(100, 60);
        auto* tile = new TapTile([] {}, &parent, mode);
        tile->setGeometry(0, 0, 40, 30);
        // A whole click, yet at most one press may arrive: the release must not count as another.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(parent.presses, reaches ? 1 : 0) << int(mode);
    }
}

TEST(TapTile, HoverFollowsThePointerAndAnUntappableTileOnlyStopsTaps) {
    int taps = 0;
    // The mode that needs a press, so the clicks below only count if both press and release are
    // taken.
    TapTile tile([&] { ++taps; }, nullptr, TapTile::Press::required);
    tile.resize(40, 30);
    EXPECT_FALSE(tile.hovered());
    EXPECT_EQ(tile.cursor().shape(), Qt::PointingHandCursor);
    sendEnter(&tile);
    EXPECT_TRUE(tile.hovered());

    // Switched off while the pointer is over the tile, so cursor and hover flag can be seen to
    // part ways: the cursor changes at once, the flag waits for a leave event.
    tile.setTappable(false);
    EXPECT_FALSE(tile.tappable());
    EXPECT_EQ(tile.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(tile.hovered()) << "the hover stays; the look decides what to show";
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 0);

    tile.setTappable(true);
    EXPECT_EQ(tile.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(10, 10));
    // One and not two: the click made while taps were off is not delivered later.
    EXPECT_EQ(taps, 1);
    sendLeave(&tile);
    EXPECT_FALSE(tile.hovered());
}

TEST(TapTile, AnActionMayTakeItsOwnTileAway) {
    QWidget parent;
    int taps = 0;
    // Declared ahead of the tile because the closure captures this variable by reference and reads
    // it only when the tap comes.
    TapTile* tile = nullptr;
    tile = new TapTile(
        [&taps, &tile] {
            // The closure runs while its tile is destroyed, so whoever calls it must keep it alive
            // apart from the tile's own members. After this the tile must not be touched either,
            // neither by the release handler nor by the test.
            delete tile;
            ++taps; // the closure is still alive after its tile went
        },
        &parent);
    tile->setGeometry(0, 0, 40, 30);
    // A release without a press is enough, as the tile is built with the default mode and that one
    // taps on the release alone.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &release);
    EXPECT_EQ(taps, 1);
    // A deleted child takes itself off its parent's list, so the parent does not delete it a
    // second time at the end of the test.
    EXPECT_TRUE(parent.findChildren<TapTile*>().isEmpty());
}

} // namespace
