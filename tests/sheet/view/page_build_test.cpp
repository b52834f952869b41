/*
 * Checks how the page turns a song, the print mode and the settings into its height, items and
 * scopes. A test changes one input on a PageFixture, runs a few frames so the page can build, and
 * then compares geometry, items or the build count. The build count is the measure of whether a
 * change was worth a new build, so it is taken before the change and compared afterwards.
 */
#include "sheet/view/page_fixture.h"
#include "sheet/view/page_items.h"

#include "model/song_geometry.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Twelve bars fill three lines of four. Without a title the song has no header, so the height
// holds lines and margins alone.
SongPtr threeLines(const QString& title = {}) {
    SongFields f;
    f.title = title;
    for (int i = 0; i < 12; ++i)
        f.bars.append(Bar::make());
    return Song::make(std::move(f));
}

QImage render(QGraphicsScene& scene) {
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    // Starts transparent so that a spot the scene leaves unpainted differs from white in the pixel
    // checks.
    image.fill(Qt::transparent);
    QPainter p(&image);
    scene.render(&p, QRectF(), scene.sceneRect());
    return image;
}

} // namespace

TEST(PageBuild, OnScreenThePaperShowsAtLeastThirteenLinesInPrintExactlyTheSongs) {
    PageFixture fx;
    fx.page->setSong(threeLines());
    fx.frame(2);
    ASSERT_EQ(lineCount(*fx.page->song()), 3);
    const PageGeometry screen = fx.page->geometry();
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), screen.lineTopY(13) + 48);
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), 32 + 13 * 136.0 + 48); // a plain line is 136 on screen
    EXPECT_EQ(fx.page->scene()->sceneRect(), QRectF(0, 0, 1300, fx.page->heightPx()));

    fx.buses.printMode.setVariant(PrintModeVariant::formal);
    fx.frame(2);
    EXPECT_TRUE(fx.page->isPrint());
    // In print the minimum of thirteen lines falls away, and the height ends 48 below the third
    // line.
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), fx.page->geometry().lineTopY(3) + 48);
    // The print paper is white to its edge.
    const QImage image = render(*fx.page->scene());
    EXPECT_EQ(image.pixelColor(650, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, int(fx.page->heightPx()) / 2), QColor(Qt::white));
}

TEST(PageBuild, TheTitleBlockTakesItsRoomOnlyWhileTheSongHasAHeader) {
    PageFixture fx;
    fx.page->setSong(threeLines());
    fx.frame(2);
    const double plain = fx.page->heightPx();
    // Before the first header the block may be missing or merely hidden; both count as taking no
    // room.
    EXPECT_TRUE(!fx.page->items().titleBlock || !fx.page->items().titleBlock->isVisible());

    fx.page->setSong(threeLines(QStringLiteral("Autumn Song")));
    fx.frame(2);
    ASSERT_NE(fx.page->items().titleBlock, nullptr);
    EXPECT_TRUE(fx.page->items().titleBlock->isVisible());
    EXPECT_EQ(fx.page->items().titleBlock->pos(), QPointF(88, 32));
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), plain + 64);
}

TEST(PageBuild, TheScopesFollowTheSongsKeyAndTheSelection) {
    PageFixture fx;
    Song::Changes c;
    c.clef = Clef::bass;
    c.keySigFlats = 3;
    fx.page->setSong(fx.page->song()->copyWith(c));
    fx.page->document().selection().bars = {2, 3};
    emit fx.page->document().selectionChanged();
    fx.frame(2);
    const KeySig key =
        KeySigScope::of(&const_cast<KeySigScope&>(fx.page->items().keySigScope), nullptr, [] {});
    EXPECT_EQ(key, (KeySig{12, 3, 0}));
    EXPECT_EQ(fx.page->items().selection.state().bars, (QList<int>{2, 3}));
}

TEST(PageBuild, ALineReportChangesTheLayoutOnlyWhenItMoved) {
    PageFixture fx;
    fx.frame(6); // the lines report their layouts and the page settles
    const int builds = fx.page->buildCount();
    const LineLayout settled = fx.page->lineLayouts().value(0);
    ASSERT_EQ(settled.barLefts.size(), 5);

    LineLayout nudged = settled;
    // A shift of 0.005 counts as no move: the report is dropped, so the stored lefts keep their
    // old value and no build follows. The 0.02 further down is large enough to be stored, which
    // puts the tolerance between the two.
    nudged.barLefts[1] += 0.005;
    fx.page->reportLineLayout(0, nudged);
    fx.frame(2);
    EXPECT_EQ(fx.page->buildCount(), builds);
    EXPECT_EQ(fx.page->lineLayouts().value(0).barLefts, settled.barLefts);

    LineLayout moved = settled;
    moved.barLefts[1] += 0.02;
    fx.page->reportLineLayout(0, moved);
    // Read without running a frame first, because a report that counts is stored at once.
    EXPECT_EQ(fx.page->lineLayouts().value(0).barLefts, moved.barLefts);
    fx.frame(4); // the line reports its own layout again and the page settles back
    EXPECT_EQ(fx.page->lineLayouts().value(0).barLefts, settled.barLefts);
}

TEST(PageBuild, IsBuiltAgainForTheSettingsItShowsAndForNoOthers) {
    PageFixture fx;
    fx.page->setSong(threeLines());
    fx.frame(2);
    struct Case {
        const char* what;
        std::function<void(AppSettingsController&)> change;
        bool builds;
    };
    const std::vector<Case> cases{
        {"lyrics font", [](auto& c) { c.setLyricsFont(LyricsFont::handwritten); }, true},
        {"lyrics size", [](auto& c) { c.setLyricsFontSize(20); }, true},
        {"repeated headers", [](auto& c) { c.setShowRepeatedHeaders(true); }, true},
        {"zoom", [](auto& c) { c.setZoomState(false, 0.8); }, false},
        {"reverb", [](auto& c) { c.setReverb({.on = true}); }, false},
        {"keyboard layout", [](auto& c) { c.setKeyboardLayout(KeyboardLayout::us); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, since all cases change the same page one after another. The
        // check below asks only for more builds than before, not how many a change costs.
        const int before = fx.page->buildCount();
        c.change(fx.settings);
        fx.frame(2);
        EXPECT_EQ(fx.page->buildCount() > before, c.builds);
    }
}
