// A colour-scheme switch on a page that is being edited: the page is painted again in the new
// colours while it eases into them, and neither the page nor any bar is built again for it.

#include "page/sheet_view_stage.h"

#include "page/note_name_flash.h"
#include "page/own_notes_badges.h"
#include "page/page_note_keys.h"
#include "support/image_compare.h"
#include "support/process_values.h"
#include "widgets/cv_theme_applier.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

using std::chrono::milliseconds;

// Eight bars of melody on the staff, with a section label and a repeat.
SongPtr melodySong() {
    SongFields f;
    f.title = QStringLiteral("Lantern Walk");
    for (int i = 0; i < 8; ++i) {
        Bar bar;
        bar.chordBars = {ChordBar{.lengthBeats = 4, .chord = QStringList{"F", "Dm7", "Gm7", "C7"}[i % 4]}};
        bar.notes = {Note{.lengthBeats = 1, .pitchMidi = 65 + i % 5},
                     Note{.startBeat = 1, .lengthBeats = 1, .pitchMidi = 69},
                     Note{.startBeat = 2, .lengthBeats = 2, .pitchMidi = 72 - i % 3}};
        if (i == 0) bar.sectionLabel = QStringLiteral("Intro");
        if (i == 3) bar.endBarline = Barline::repeatEnd;
        f.bars.append(Bar::make(std::move(bar)));
    }
    return Song::make(std::move(f));
}

// The sheet in mode B (the compass writes only there) in `scheme`.
AppSettings modeBIn(CvSchemeName scheme) {
    return AppSettings{.globalModus = SongModus::modeB, .language = AppLanguage::en, .schemeName = scheme};
}

// The page with what its bars draw in the scheme's accent on show: the compass's selected note with
// its move mark.
void startEditing(SheetViewStage& st) {
    st.fx.buses.songTools.request(SongToolAction::noteEdit);
    st.frame();
    ASSERT_TRUE(st.fx.page->noteKeys().noteEditMode());
    ASSERT_TRUE(st.fx.page->document().selection().note);
    // The note-name flash fades on the real clock, so neither page would show it at the same moment.
    for (QGraphicsItem* item : st.fx.page->scene()->items())
        if (dynamic_cast<NoteNameFlashItem*>(item)) item->setVisible(false);
}

// The page as its view shows it, through the pictures its items keep of themselves on screen.
QImage pageShot(SheetViewStage& st) {
    return st.view.grab(QRect(0, 0, 1300, 420)).toImage();
}

// Each bar item of the page with its build count.
QHash<const BarView*, int> barBuilds(const SheetViewStage& st) {
    QHash<const BarView*, int> builds;
    for (const PageItems::Line& line : st.fx.page->items().lines)
        for (QGraphicsItem* item : line.view->barItems()) {
            const auto* bar = static_cast<const BarView*>(item);
            builds.insert(bar, bar->buildCount());
        }
    return builds;
}

TEST(PageColourScheme, ASwitchRepaintsThePageInTheNewColoursWithoutBuildingABar) {
    const ProcessValuesGuard guard;
    SheetViewStage st(melodySong(), modeBIn(CvSchemeName::dunkel));
    milliseconds now{0};
    CvThemeBinding binding(*qApp, st.fx.settings, st.fx.frames, [&now] { return now; });
    startEditing(st);
    const QImage dark = pageShot(st);
    const int pageBuilds = st.fx.page->buildCount();
    const QHash<const BarView*, int> bars = barBuilds(st);
    ASSERT_EQ(bars.size(), 8);
    st.fx.settings.setSchemeName(CvSchemeName::hell);
    for (int ms : {0, 100, 200}) {
        SCOPED_TRACE(ms);
        now = milliseconds(ms);
        st.frame();
        EXPECT_EQ(st.fx.page->buildCount(), pageBuilds);
        EXPECT_EQ(barBuilds(st), bars) << "every bar item kept, none built again";
    }
    ASSERT_FALSE(binding.transitioning());
    const QImage switched = pageShot(st);
    EXPECT_FALSE(picturesMatch(switched, dark)) << "the accent of the selection and the cursor changed";

    // What a page built in the light scheme from the start paints.
    SheetViewStage fresh(melodySong(), modeBIn(CvSchemeName::hell));
    startEditing(fresh);
    const QImage built = pageShot(fresh);
    EXPECT_TRUE(picturesMatch(switched, built)) << worstTileDifference(switched, built);
    if (!picturesMatch(switched, built)) {
        switched.save(QStringLiteral("page_colour_scheme_switched.png"));
        built.save(QStringLiteral("page_colour_scheme_built.png"));
    }
}

// The own-notes badges are little chord boxes on the sheet, which is light in every scheme: their letters
// stay dark (a dark scheme's text colour is light, and a letter vanished in its box).
TEST(PageColourScheme, OwnNotesBadgesShowTheirLettersInEveryScheme) {
    for (const CvSchemeName scheme : {CvSchemeName::hell, CvSchemeName::dunkel}) {
        SCOPED_TRACE(enumName(scheme).toStdString());
        const ProcessValuesGuard guard;
        SheetViewStage st(melodySong(), modeBIn(scheme));
        int badges = 0;
        for (QGraphicsItem* item : st.fx.page->scene()->items()) {
            auto* badge = dynamic_cast<OwnNotesBadgeItem*>(item);
            if (!badge || !badge->isVisible()) continue;
            ++badges;
            const QRectF box = badge->sceneBoundingRect();
            QImage shot(box.size().toSize() * 4, QImage::Format_ARGB32_Premultiplied);
            shot.fill(Qt::white);
            QPainter p(&shot);
            st.fx.page->scene()->render(&p, QRectF(QPointF(0, 0), shot.size()), box);
            p.end();
            // The letters are far darker than the box's fill and its border.
            int ink = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    ink += qGray(shot.pixel(x, y)) < 80;
            EXPECT_GT(ink, 20) << badge->text().toStdString() << " shows no letter";
        }
        EXPECT_EQ(badges, 16) << "an M and a ? on each of the eight bars";
    }
}

} // namespace
