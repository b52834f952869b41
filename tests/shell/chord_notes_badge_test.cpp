// The chord-notes badge over the sheet: shown exactly while the active tab's mode is on, at the
// status pill's corner above it, following the tab that is active.
#include "shell_fixture.h"

#include "widgets/chord_notes_mode_badge.h"
#include "widgets/cv_status_overlay.h"

#include <QTest>

using namespace cv;
using namespace cv::test;

TEST(ChordNotesBadge, ShowsWhileTheActiveTabsModeIsOn) {
    ShellFixture f;
    f.settings.setLanguage(AppLanguage::en);
    f.settings.setAskTitleOnNewSong(false);
    f.shell->resize(1280, 820);
    f.shell->show();
    f.settle();
    ChordNotesModeBadge* badge = f.shell->chordNotesBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());

    f.shell->activeTab().chordNotesMode().setValue(true);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->pos(), QPoint(12, 12));
    EXPECT_EQ(badge->parentWidget(), f.shell->sheetArea());
    EXPECT_EQ(badge->text(), QStringLiteral("Chord-notes mode (M): own notes hidden"));
    const QList<QObject*> order = f.shell->sheetArea()->children();
    EXPECT_GT(order.indexOf(badge), order.indexOf(f.shell->statusPill())) << "painted above the pill";
    badge->grab().save(QStringLiteral(CV_BUILD_DIR "/chord-notes-badge.png"));

    // Another tab without the mode: no badge; back again: the badge.
    f.shell->neuerSong();
    f.settle();
    EXPECT_FALSE(badge->isVisible());
    f.shell->tabWechselnAuf(0);
    f.settle();
    EXPECT_TRUE(badge->isVisible());
    f.shell->activeTab().chordNotesMode().setValue(false);
    EXPECT_FALSE(badge->isVisible());
}
