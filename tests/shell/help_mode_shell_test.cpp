// Help mode in the real shell: the regions the toolbars, the sheet area, the bars and the sheet's
// header register, the marker at the sheet area's corner, and a drop on a bar's chord row that opens
// its topic. Bars of a tab in the background are no targets.
#include "dialogs/help/help_browser.h"
#include "dialogs/help/help_mode.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/cv_workspace.h"
#include "shell_fixture.h"
#include "widgets/modal_host.h"

#include <QDir>
#include <QTest>

using namespace cv;
using namespace cv::test;

namespace {

// Keeps only the regions of one id among those currently shown in the window. This differs from
// areasFor(), which answers from the register.
QList<HelpDropTarget> shown(ShellFixture& f, const QString& id) {
    QList<HelpDropTarget> out;
    for (const HelpDropTarget& r : helpRegionsShown(f.shell->helpController(), f.shell->window()))
        if (r.id == id) out << r;
    return out;
}

// Writes a song of empty bars to the fixture's folder and opens it in a tab; the file name doubles
// as the title.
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
    // Registration does not wait for help mode: the areas must be there before the first toggle.
    for (const char* id : {"sheet", "tt", "tt.play", "sheet.balken", "sheet.notensystem", "sheet.headbar"})
        EXPECT_FALSE(help.areasFor(QString::fromLatin1(id)).isEmpty()) << id;

    HelpMarker* marker = f.shell->helpMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->isVisible());
    help.toggle();
    f.settle();
    EXPECT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->pos(), QPoint(4, 4));
    // One region for each of the four bars, whereas the head bar has a single one.
    const QList<HelpDropTarget> rows = shown(f, QStringLiteral("sheet.balken"));
    ASSERT_EQ(rows.size(), 4);
    ASSERT_EQ(shown(f, QStringLiteral("sheet.headbar")).size(), 1);

    // A second tab in front: only its bars are framed and found.
    openSong(f, QStringLiteral("b.cvt"), 2);
    f.settle();
    EXPECT_EQ(shown(f, QStringLiteral("sheet.balken")).size(), 2);

    const QList<HelpDropTarget> front = shown(f, QStringLiteral("sheet.balken"));
    // The region's rectangle is in window coordinates, so the point is mapped into the marker's
    // own coordinates for each mouse event below.
    const QPoint target = front.first().rect.center().toPoint();
    // Makes sure the point really hits a chord row; a wrong topic later is then down to the drop
    // and not to the aim.
    ASSERT_EQ(helpRegionAt(help, f.shell->window(), QPointF(target))->id, QStringLiteral("sheet.balken"));
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(8, 10));
    // Built by hand so that the move carries the left button as held, which makes it part of a
    // drag. The button that caused the event is none, as for any move.
    QMouseEvent move(QEvent::MouseMove, QPointF(marker->mapFrom(f.shell->window(), target)),
                     QPointF(f.shell->window()->mapToGlobal(target)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(marker, &move);
    QTest::mouseRelease(marker, Qt::LeftButton, {}, marker->mapFrom(f.shell->window(), target));
    f.settle();
    // The drop does two things: it ends help mode and opens the browser at the topic of the chord
    // row.
    EXPECT_FALSE(help.active());
    auto* browser = f.shell->window()->findChild<HelpBrowser*>(QStringLiteral("HelpBrowser"));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(browser->selected(), nullptr);
    EXPECT_EQ(browser->selected()->id(), QStringLiteral("akkord/balken"));
    // The browser's position lives in a shared store that outlasts this shell, so it is put back
    // for the tests that follow.
    HelpOutlineStore::shared().browserPosition()->reset();
}

// The help pictures are drawn by the program itself: the window in help mode with the marker, and a
// bar while the marker is held over its chord row. CV_UPDATE_GOLDEN=1 writes them to images/help.
TEST(ShellHelpMode, DrawsTheHelpPictures) {
    // The program's own faces, as the real window draws with them.
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    ShellFixture f;
    f.shell->resize(1100, 720);
    f.shell->show();
    f.shell->dateiInTabOeffnen(QStringLiteral(CV_TEST_DATA_DIR "/songs/harbour_lights.cvt"));
    f.settle();
    HelpController& help = f.shell->helpController();
    // Taken before help mode starts, as the untinted picture that the dragged one is compared
    // with.
    const QImage before = f.shell->grab().toImage();
    help.toggle();
    f.settle();
    const QImage modeShot = f.shell->grab().toImage();
    HelpMarker* marker = f.shell->helpMarker();
    const QRect markerBox(marker->mapTo(f.shell->window(), QPoint(0, 0)), marker->size());
    int gold = 0;
    // The box is in window coordinates and is used directly as pixel positions in the picture.
    // QRect's bottom() and right() still belong to the rectangle, hence <=.
    for (int y = markerBox.top(); y <= markerBox.bottom(); ++y)
        for (int x = markerBox.left(); x <= markerBox.right(); ++x) {
            const QColor c = modeShot.pixelColor(x, y);
            // Adds 1 for each pixel in the golden range, for instance red 218, green 165, blue 32;
            // white fails on its green and blue.
            gold += c.red() > 180 && c.green() > 130 && c.green() < 190 && c.blue() < 90;
        }
    EXPECT_GT(gold, 40) << "the golden marker stands in the sheet area's corner";

    const QList<HelpDropTarget> rows = shown(f, QStringLiteral("sheet.balken"));
    ASSERT_FALSE(rows.isEmpty());
    const QRectF row = rows.first().rect;
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(8, 10));
    // A quarter of the width right of the centre is three quarters along the row: still inside it,
    // but well away from the left edge where the tint is measured.
    const QPoint over = row.center().toPoint() + QPoint(int(row.width() / 4), 0);
    QMouseEvent move(QEvent::MouseMove, QPointF(marker->mapFrom(f.shell->window(), over)),
                     QPointF(f.shell->window()->mapToGlobal(over)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(marker, &move);
    f.settle();
    // The button has not been released, so this picture shows the row while the marker hovers over
    // it.
    const QImage dragShot = f.shell->grab().toImage();
    // Three pixels in from the left edge at half height, far from the pointer, so that the colour
    // compared is the row's own.
    const QPoint inRow = (row.topLeft() + QPointF(3, row.height() / 2)).toPoint();
    EXPECT_NE(dragShot.pixelColor(inRow), before.pixelColor(inRow))
        << "the chord row under the marker is tinted";
    // Leaving help mode has to end the drag as well, although no release was ever sent.
    help.deactivate();
    f.settle();
    EXPECT_FALSE(marker->isDragging());

    const QRect markerPicture =
        QRect(0, f.shell->topToolbarPlace()->mapTo(f.shell.get(), QPoint(0, 0)).y(), 760, 330)
            .intersected(modeShot.rect());
    // Adds 30 pixels to the left, 40 above, 150 to the right and 120 below, then clips to the
    // picture, because copying beyond an image's edge would add blank pixels.
    const QRect barPicture = row.toAlignedRect().adjusted(-30, -40, 150, 120).intersected(dragShot.rect());
    // Only the presence of the variable counts, so even a value of 0 writes the pictures. Without
    // it the test just checks the colours and the drag.
    if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
        const QDir pictures(QStringLiteral(CV_TEST_DATA_DIR "/../../images/help"));
        QDir().mkpath(pictures.path());
        ASSERT_TRUE(modeShot.copy(markerPicture).save(pictures.filePath(QStringLiteral("hilfe-marker.png"))));
        ASSERT_TRUE(dragShot.copy(barPicture).save(pictures.filePath(QStringLiteral("takt-zonen.png"))));
        QWidget* toolbar = f.shell->topToolbarPlace();
        const QRect toolbarPicture(toolbar->mapTo(f.shell.get(), QPoint(0, 0)), toolbar->size());
        ASSERT_TRUE(modeShot.copy(toolbarPicture).save(pictures.filePath(QStringLiteral("top-toolbar.png"))));
    }
}

// The Help menu's and the File menu's entries reach the help windows through the shell's openers.
TEST(ShellHelpMode, TheShellOpensTheHelpBrowserTheShortcutListAndAbout) {
    ShellFixture f;
    f.shell->resize(1200, 800);
    f.shell->show();
    f.settle();
    struct Case {
        std::function<void()> open;
        const char* name;
    };
    ShellDialogOpeners& openers = f.shell->dialogOpeners();
    // The openers are copied here, so the shell must have filled them in by now.
    const std::vector<Case> cases{
        {openers.helpBrowser, "HelpBrowser"},
        {openers.shortcuts, "ShortcutsDialog"},
        {openers.about, "AboutDialog"},
    };
    for (const Case& c : cases) {
        // Calling an empty std::function throws, so a missing opener is reported by name first.
        ASSERT_TRUE(bool(c.open)) << c.name;
        c.open();
        f.settle();
        // Dialogs are found by object name anywhere below the shell, which is why each one has to
        // be gone before the next turn.
        QWidget* dialog = f.shell->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_TRUE(dialog->isVisible()) << c.name;
        ModalHost::of(f.shell.get())->dismissAll();
        f.settle();
        // Objects given to deleteLater() may survive ordinary event handling; this deletes them
        // now, so no dismissed dialog lingers into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    HelpOutlineStore::shared().browserPosition()->reset();
}
