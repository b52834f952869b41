// Help mode in the real shell: the regions the toolbars, the sheet area, the bars and the sheet's
// header register, the marker at the sheet area's corner, and a drop on a bar's chord row that opens
// its topic. Bars of a tab in the background are no targets.
#include "dialogs/help_browser.h"
#include "dialogs/help_mode.h"
#include "shell/cv_workspace.h"
#include "shell_fixture.h"

#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

QList<HelpDropTarget> shown(ShellFixture& f, const QString& id) {
    QList<HelpDropTarget> out;
    for (const HelpDropTarget& r : helpRegionsShown(f.shell->helpController(), f.shell->window()))
        if (r.id == id) out << r;
    return out;
}

void openSong(ShellFixture& f, const QString& name, int bars) {
    const QString path = f.dir.filePath(name);
    QList<BarPtr> list;
    for (int i = 0; i < bars; ++i)
        list << Bar::make();
    writeTextFile(path, CvtFile::encode(*Song::make({.title = name, .bars = list})));
    f.shell->dateiInTabOeffnen(path);
    f.settle();
}

} // namespace

TEST(ShellHelpMode, RegionsOfTheWindowAndADropOnAChordRow) {
    ShellFixture f;
    f.shell->resize(1200, 800);
    f.shell->show();
    openSong(f, QStringLiteral("a.cvt"), 4);
    f.settle();
    HelpController& help = f.shell->helpController();
    for (const char* id : {"sheet", "tt", "tt.play", "sheet.balken", "sheet.notensystem", "sheet.headbar"})
        EXPECT_FALSE(help.areasFor(QString::fromLatin1(id)).isEmpty()) << id;

    HelpMarker* marker = f.shell->helpMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->isVisible());
    help.toggle();
    f.settle();
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->pos(), QPoint(4, 4));
    const QList<HelpDropTarget> rows = shown(f, QStringLiteral("sheet.balken"));
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(shown(f, QStringLiteral("sheet.headbar")).size(), 1);

    // A second tab in front: only its bars are framed and found.
    openSong(f, QStringLiteral("b.cvt"), 2);
    f.settle();
    EXPECT_EQ(shown(f, QStringLiteral("sheet.balken")).size(), 2);

    const QList<HelpDropTarget> front = shown(f, QStringLiteral("sheet.balken"));
    const QPoint target = front.first().rect.center().toPoint();
    ASSERT_EQ(helpRegionAt(help, f.shell->window(), QPointF(target))->id, QStringLiteral("sheet.balken"));
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(8, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(marker->mapFrom(f.shell->window(), target)),
                     QPointF(f.shell->window()->mapToGlobal(target)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(marker, &move);
    QTest::mouseRelease(marker, Qt::LeftButton, {}, marker->mapFrom(f.shell->window(), target));
    f.settle();
    EXPECT_FALSE(help.active());
    auto* browser = f.shell->window()->findChild<HelpBrowser*>(QStringLiteral("HelpBrowser"));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->selected(), nullptr);
    EXPECT_EQ(browser->selected()->id(), QStringLiteral("akkord/balken"));
    forgetHelpWindowPosition();
}
