// The arrangement check on songs built here: the headline, the flow rows with their bars, ranges
// and marks, the findings, the contrast rules, the jump examples picture and a reference picture.
#include "dialogs/harmony/arrangement_check_dialog.h"

#include "dialogs/dialog_test_window.h"
#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "support/image_compare.h"
#include "theme/cv_colors.h"
#include "widgets/small_controls.h"

#include <QDir>
#include <QPixmap>

using namespace cv;
using namespace cv::test;

namespace {

// Takes the list by value because the loop moves the bars out of it. A caller passing a named list
// keeps its own copy intact.
SongPtr songOf(QList<Bar> bars) {
    SongFields f;
    for (Bar& b : bars)
        f.bars << Bar::make(std::move(b));
    return Song::make(std::move(f));
}

// The size constructor fills the list with n default bars, so the tests set just the fields they
// are about.
QList<Bar> plainBars(int n) {
    return QList<Bar>(n);
}

// A B section repeated, a segno at bar 5, To Coda at bar 8, D.S. al Coda at bar 10, the coda at 11.
SongPtr jumpSong() {
    // Indices count from 0 while the bar numbers above count from 1, so bars[4] is bar 5. The
    // repeat end in bars[3] has no repeat start before it, so playback goes back to bar 1.
    QList<Bar> bars = plainBars(12);
    bars[0].sectionLabel = QStringLiteral("A");
    bars[3].endBarline = Barline::repeatEnd;
    bars[4].sectionLabel = QStringLiteral("B");
    bars[4].segnoMarker = true;
    bars[7].jumpInstruction = JumpInstruction::toCoda;
    bars[9].jumpInstruction = JumpInstruction::dsAlCoda;
    bars[10].codaMarker = true;
    bars[10].sectionLabel = QStringLiteral("Coda");
    return songOf(bars);
}

// Two errors (D.S. without segno, al Fine without Fine) and one note (a coda nothing leads to).
SongPtr faultySong() {
    // The marks sit in bars 4, 6 and 7. No bar has a segno or a Fine, which leaves both jumps
    // without a target, and no jump leads to the coda in bar 6.
    QList<Bar> bars = plainBars(8);
    bars[3].jumpInstruction = JumpInstruction::ds;
    bars[5].codaMarker = true;
    bars[6].jumpInstruction = JumpInstruction::dcAlFine;
    return songOf(bars);
}

// Opens the dialog on a song and records when it closes. The member order matters: the scope
// refers to the settings, which were given the preferences, and members are destroyed in reverse,
// so the window goes before all three.
struct ArrangementFixture {
    MemoryPreferenceStore preferences;
    AppSettingsController settings;
    AppSettingsScope scope{settings};
    DialogWindow w;
    bool closed = false;

    explicit ArrangementFixture(SongPtr song, AppLanguage language = AppLanguage::en)
        : settings(AppSettings{.language = language}, preferences) {
        // The segno and coda signs come from the music font.
        static const bool fonts =
            registerMusicFonts(QDir::cleanPath(QStringLiteral(CV_BUILD_DIR "/../fonts"))).isEmpty();
        // Registration runs once per process, in the first fixture made, but its result is checked
        // in every fixture, so a failure shows in each test that depends on the signs.
        EXPECT_TRUE(fonts);
        // The callback writes to this fixture, so it is tied to w.guard, a member of the same
        // fixture, and not left without an owner.
        showArrangementCheckDialog(&w.window, scope, std::move(song)).then(&w.guard, [this](const Done&) {
            closed = true;
        });
        settle();
    }
    // Searches the window afresh on each call instead of keeping a pointer. After closing it gives
    // null, and the tests use that as proof that the dialog is gone.
    ArrangementCheckDialog* dialog() const {
        return w.find<ArrangementCheckDialog>(QStringLiteral("ArrangementCheckDialog"));
    }
    // value(0) gives an empty string when no such label exists, so a missing headline shows as a
    // failed comparison and not as an index out of range.
    QString headline() const { return labelTexts(dialog(), QStringLiteral("ArrangementHeadline")).value(0); }
};

} // namespace

TEST(ArrangementCheck, ASongWithoutFindingsSaysSoAndHasNoFindingsSection) {
    ArrangementFixture f(jumpSong());
    ASSERT_NE(f.dialog(), nullptr);
    // The report belongs to the dialog, so this reference must not be used once the dialog has
    // closed.
    const ArrangementReport& r = f.dialog()->report();
    ASSERT_TRUE(r.issues.isEmpty());
    // The number of bars comes from the report, not from a literal, so this checks that the
    // headline and the report agree. The hint further down must give the same number.
    EXPECT_EQ(f.headline(), QStringLiteral("Nothing to report. The song runs for %1 bars, repeats included.")
                                .arg(r.gespielteTakte()));
    EXPECT_EQ(f.w.find(QStringLiteral("ArrangementIssuesLabel")), nullptr);
    EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("ArrangementFlowHint")).value(0),
              QStringLiteral(
                  "Top to bottom: this is how the song plays. The bar shows the length, the names are your "
                  "sections. %1 bars in total.")
                  .arg(r.gespielteTakte()));
    EXPECT_EQ(f.dialog()->width(), 660);
}

TEST(ArrangementCheck, FlowRowsShowTheirReasonLengthRangeAndMarks) {
    ArrangementFixture f(jumpSong());
    const ArrangementReport& r = f.dialog()->report();
    ArrangementFlow* flow = f.dialog()->flow();
    ASSERT_NE(flow, nullptr);
    // Asserted because the loops below use segment indices as row indices.
    ASSERT_EQ(flow->rowCount(), r.segments.size());
    const CvStrings en(AppLanguage::en);
    QStringList reasons;
    QStringList ranges;
    for (const ArrangementSegment& s : r.segments) {
        reasons << arrangementGrundText(en, s);
        ranges << arrangementBereich(en, s);
    }
    // Bars 1–4, again, then on to the D.S., back to the segno, to the coda.
    EXPECT_EQ(reasons.first(), QStringLiteral("start"));
    EXPECT_TRUE(reasons.contains(QStringLiteral("repeat")));
    EXPECT_TRUE(reasons.contains(QStringLiteral("D.S.")));
    EXPECT_TRUE(reasons.contains(QStringLiteral("to coda")));
    EXPECT_EQ(ranges.first(), QStringLiteral("bars 1–4"));

    // The longest run fills the column; the others in proportion.
    int longestRow = 0;
    for (int i = 0; i < r.segments.size(); ++i) {
        const ArrangementSegment& s = r.segments[i];
        // The longest run gets 190 and the others their share, with 14 as the floor. If the
        // longest had ten bars, a run of four would be 190 * 4 / 10 = 76 wide. lastBar is included
        // in the run, hence the + 1.
        const double expected = 190.0 * (s.lastBar - s.firstBar + 1) / flow->longest();
        EXPECT_DOUBLE_EQ(flow->barRect(i).width(), std::max(14.0, expected));
        if (s.lastBar - s.firstBar + 1 == flow->longest()) longestRow = i;
    }
    // Without this line the formula could hold for every row while none was known to reach the
    // full width.
    EXPECT_DOUBLE_EQ(flow->barRect(longestRow).width(), 190);

    // The run through the segno (bar 5) and To Coda (bar 8) carries both marks in bar order.
    bool found = false;
    for (int i = 0; i < r.segments.size(); ++i) {
        if (r.segments[i].firstBar != 4) continue;
        // Records that such a run was met at all. Without it the loop would pass silently if no
        // segment started at the segno.
        found = true;
        EXPECT_EQ(flow->marks(i),
                  (QList<ArrangementMarkAt>{{ArrangementMarke::segno, 4}, {ArrangementMarke::toCoda, 7}}));
        EXPECT_LT(flow->markRect(i, 0).right(), flow->markRect(i, 1).left());
    }
    EXPECT_TRUE(found);
}

TEST(ArrangementCheck, MarksInASegmentComeInBarOrderAndInTheirOrderWithinABar) {
    QList<Bar> bars = plainBars(6);
    // The fields are set in a different order from the one expected, so the result cannot simply
    // follow the assignments. Within one bar the order is segno, coda, fine, To Coda.
    bars[2].fineMarker = true;
    bars[2].segnoMarker = true;
    bars[2].codaMarker = true;
    bars[2].jumpInstruction = JumpInstruction::toCoda;
    // A second segno two bars later shows that the bar comes first in the ordering: it stands
    // after the To Coda of bar index 2, not beside the other segno.
    bars[4].segnoMarker = true;
    const SongPtr song = songOf(bars);
    // Built by hand and passed straight to markenIn, without a dialog. The song ends at index 5,
    // so the indices 6 to 9 of this range name bars that do not exist.
    const ArrangementSegment s{.firstBar = 1, .lastBar = 9};
    EXPECT_EQ(markenIn(*song, s), (QList<ArrangementMarkAt>{{ArrangementMarke::segno, 2},
                                                            {ArrangementMarke::coda, 2},
                                                            {ArrangementMarke::fine, 2},
                                                            {ArrangementMarke::toCoda, 2},
                                                            {ArrangementMarke::segno, 4}}))
        << "bars past the song's end are left out";
}

TEST(ArrangementCheck, AOneBarRunOfAFortyBarSongIsFourteenWide) {
    // The last bar repeats on its own.
    QList<Bar> bars = plainBars(40);
    // With the repeat start and end on the same bar, playback runs through bars 1 to 40 and then
    // plays bar 40 once more alone. Its share would be 190 / 40 = 4.75, so the floor of 14 decides
    // the width.
    bars[39].leadingRepeat = true;
    bars[39].endBarline = Barline::repeatEnd;
    ArrangementFixture f(songOf(bars));
    ArrangementFlow* flow = f.dialog()->flow();
    ASSERT_NE(flow, nullptr);
    const ArrangementReport& r = f.dialog()->report();
    int oneBarRuns = 0;
    for (int i = 0; i < r.segments.size(); ++i) {
        const ArrangementSegment& s = r.segments[i];
        if (s.firstBar != s.lastBar) continue;
        ++oneBarRuns;
        EXPECT_DOUBLE_EQ(flow->barRect(i).width(), 14);
    }
    // Makes sure the width check above ran at least once.
    EXPECT_GE(oneBarRuns, 1);
    EXPECT_EQ(flow->longest(), 40);
}

TEST(ArrangementCheck, FindingsAreCountedInTheHeadlineAndListedWithTheirBars) {
    const struct Case {
        AppLanguage language;
        QString headline;
    } cases[] = {
        {AppLanguage::en,
         QStringLiteral("2 error(s), 1 note(s). An error means playback does something other than "
                        "the sheet promises.")},
        {AppLanguage::de,
         QStringLiteral("2 Fehler, 1 Hinweis. Fehler heißt: die Wiedergabe tut etwas anderes, als "
                        "das Blatt verspricht.")},
    };
    for (const Case& c : cases) {
        ArrangementFixture f(faultySong(), c.language);
        const ArrangementReport& r = f.dialog()->report();
        // Three findings are required here because the loop below reads issues, texts and bars at
        // indices 0 to 2.
        ASSERT_EQ(r.issues.size(), 3);
        EXPECT_EQ(f.headline(), c.headline);
        EXPECT_NE(f.w.find(QStringLiteral("ArrangementIssuesLabel")), nullptr);
        const QStringList texts = labelTexts(f.dialog(), QStringLiteral("ArrangementIssueText"));
        const QStringList bars = labelTexts(f.dialog(), QStringLiteral("ArrangementIssueBar"));
        ASSERT_EQ(texts.size(), 3);
        const CvStrings strings(c.language);
        for (int i = 0; i < 3; ++i) {
            // The second argument is the number of further bars to mention. None of these findings
            // has any, so it is 0.
            EXPECT_EQ(texts[i], strings.arrangementIssueText(r.issues[i].kind, 0));
            // Bars in the report count from 0 and the label counts from 1. A finding that belongs
            // to no bar still has a label, but an empty one, which keeps texts and bars in step.
            EXPECT_EQ(bars[i], r.issues[i].bar ? strings.harmonyBar(*r.issues[i].bar + 1) : QString());
        }
        // The dots must agree with the headline: two errors and one note.
        EXPECT_EQ(f.dialog()->findChildren<QWidget*>(QStringLiteral("ArrangementErrorDot")).size(), 2);
        EXPECT_EQ(f.dialog()->findChildren<QWidget*>(QStringLiteral("ArrangementNoteDot")).size(), 1);
    }
}

TEST(ArrangementCheck, BarsThatNeverSoundNameHowManyMoreThereAre) {
    // A D.C. al Fine with the Fine at bar 2 and the jump at bar 4: bars 5–8 never sound.
    QList<Bar> bars = plainBars(8);
    // Playback runs through bars 1 to 4, jumps to the start and ends at the Fine in bar 2. The
    // indices 4 to 7 are never reached. One finding covers them: its bar is 4, and the other three
    // are its related bars.
    bars[1].fineMarker = true;
    bars[3].jumpInstruction = JumpInstruction::dcAlFine;
    ArrangementFixture f(songOf(bars));
    const ArrangementReport& r = f.dialog()->report();
    const auto it = std::find_if(r.issues.begin(), r.issues.end(), [](const ArrangementIssue& i) {
        return i.kind == ArrangementIssueKind::taktKlingtNie;
    });
    // Checked before `it` is dereferenced in the lines below.
    ASSERT_NE(it, r.issues.end());
    EXPECT_EQ(it->bar, 4);
    EXPECT_EQ(it->relatedBars.size(), 3);
    EXPECT_TRUE(labelTexts(f.dialog(), QStringLiteral("ArrangementIssueText"))
                    .contains(QStringLiteral("This bar never sounds in any pass (and 3 more).")));
    EXPECT_TRUE(
        labelTexts(f.dialog(), QStringLiteral("ArrangementIssueBar")).contains(QStringLiteral("Bar 5")));
}

TEST(ArrangementCheck, ASongWithoutBarsHasNoFlow) {
    ArrangementFixture f(Song::make({}));
    // The flow is a null pointer here, not a widget with no rows, so code that uses flow() must
    // allow for that.
    EXPECT_EQ(f.dialog()->flow(), nullptr);
    EXPECT_EQ(labelTexts(f.dialog(), QStringLiteral("ArrangementFlowEmpty")),
              QStringList{QStringLiteral("The song has no bars yet.")});
}

TEST(ArrangementCheck, CloseEscapeAndABesideClickCloseIt) {
    // 0 is the Close button, 1 the Escape key and 2 a click on the layer beside the dialog. Each
    // way ends the dialog, so each needs a new fixture.
    for (const int way : {0, 1, 2}) {
        ArrangementFixture f(jumpSong());
        if (way == 0) click(f.w.find(QStringLiteral("ArrangementClose")));
        if (way == 1) {
            QTest::keyClick(f.dialog(), Qt::Key_Escape);
            settle();
        }
        if (way == 2) f.w.clickBeside(QStringLiteral("ArrangementCheckLayer"));
        EXPECT_TRUE(f.closed) << way;
        EXPECT_EQ(f.dialog(), nullptr);
    }
}

TEST(ArrangementCheck, LabelsOnTheBarTakeTheInkThatReadsBetter) {
    const QColor white(0xFFFFFFFF);
    const QColor dark(0xFF1B2330);
    // Black on white and a colour on itself are the two ends of the contrast scale: 1.05 / 0.05 =
    // 21 and 1.05 / 1.05 = 1.
    EXPECT_NEAR(kontrast(white, QColor(0xFF000000)), 21.0, 1e-9);
    EXPECT_NEAR(kontrast(white, white), 1.0, 1e-9);
    EXPECT_EQ(schriftAufBalken(QColor(0xFF1F4FB0)), white);
    EXPECT_EQ(schriftAufBalken(QColor(0xFFBFD6FF)), dark);
    // A grey with equal contrast to both is rare; the rule picks white on a tie.
    EXPECT_EQ(schriftAufBalken(white), dark);
    EXPECT_EQ(balkenGrund(false), CvColors::accent());
    const QColor pale = balkenGrund(true);
    EXPECT_NE(pale, CvColors::accent());
    // The pale ground has to stand out less from the panel than the accent does; being merely a
    // different colour is not enough.
    EXPECT_LT(kontrast(pale, CvColors::panelBg()), kontrast(CvColors::accent(), CvColors::panelBg()));
}

TEST(ArrangementCheck, TheJumpExamplesPictureOfEachLanguageFallsBackToGerman) {
    for (const char* language : {"de", "en", "es", "it"}) {
        const QString path = sprungzieleBildPfad(QLatin1String(language));
        // A pixmap that cannot be loaded is null, so this shows that the picture for the language
        // really exists. For "fr" below the lookup must give the German path.
        EXPECT_FALSE(QPixmap(path).isNull()) << path.toStdString();
        EXPECT_EQ(sprungzieleBildFuer(QLatin1String(language)), path);
    }
    EXPECT_EQ(sprungzieleBildFuer(QStringLiteral("fr")), sprungzieleBildPfad(QStringLiteral("de")));

    ArrangementFixture f(jumpSong());
    click(f.w.find(QStringLiteral("ArrangementExamplesLink")));
    QWidget* picture = f.w.find(QStringLiteral("SprungzieleBild"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry().topLeft(), QPoint(28, 40));
    // The test window is 900 by 700. Margins of 28 at the sides and 40 above and below leave 844
    // by 620.
    EXPECT_EQ(picture->size(), QSize(900 - 56, 700 - 80));
    auto* label = f.w.find<QLabel>(QStringLiteral("SprungzieleBildPicture"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->pixmap().isNull());
    EXPECT_LE(label->pixmap().width(), 940);
    click(f.w.find(QStringLiteral("SprungzieleBildClose")));
    EXPECT_EQ(f.w.find(QStringLiteral("SprungzieleBild")), nullptr);
    EXPECT_NE(f.dialog(), nullptr) << "the check stays open under the picture";
}

TEST(ArrangementCheck, ALongFlowScrollsSoCloseStaysInTheWindow) {
    // Sixty two-bar repeats: some sixty runs, far taller than the window.
    QList<Bar> bars = plainBars(120);
    // Each pair of bars is a repeat of its own: bars 1 and 2, then 3 and 4, up to 119 and 120.
    for (int i = 0; i < 120; i += 2) {
        bars[i].leadingRepeat = true;
        bars[i + 1].endBarline = Barline::repeatEnd;
    }
    ArrangementFixture f(songOf(bars));
    ASSERT_GE(f.dialog()->report().segments.size(), 60);
    // In the window of height 700 the dialog may be at most 668 high, which keeps 32 free.
    EXPECT_LE(f.dialog()->height(), 700 - 32);
    QWidget* close = f.w.find(QStringLiteral("ArrangementClose"));
    ASSERT_NE(close, nullptr);
    // The button's own position is relative to its parent, so it is mapped into the dialog before
    // the two rectangles are compared.
    const QRect inDialog(close->mapTo(f.dialog(), QPoint(0, 0)), close->size());
    EXPECT_TRUE(f.dialog()->rect().contains(inDialog)) << "Close can be reached";
    click(close);
    EXPECT_TRUE(f.closed);
}

TEST(ArrangementCheck, ReferencePicture) {
    // With CV_UPDATE_GOLDEN set the test stores new reference pictures and compares nothing.
    // Without it the stored pictures are only read.
    const bool update = qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN");
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/dialog-images");
    QDir().mkpath(outDir);
    ArrangementFixture f(faultySong());
    ArrangementFixture g(jumpSong());
    for (auto* fx : {&f, &g}) {
        const QString name =
            fx == &f ? QStringLiteral("arrangement_findings") : QStringLiteral("arrangement_jumps");
        QWidget* layer = fx->w.find(QStringLiteral("ArrangementCheckLayer"));
        ASSERT_NE(layer, nullptr);
        // Grabs the layer, not the dialog, with one extra pixel on each side so the edge around
        // the dialog is in the picture. The fixed format keeps differences in pixel layout out of
        // the comparison.
        const QImage image = layer->grab(fx->dialog()->geometry().adjusted(-1, -1, 1, 1))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        // Saved before the comparison, so a failing run leaves its picture behind to look at.
        image.save(outDir + QLatin1Char('/') + name + QStringLiteral(".png"));
        const QString stored = QStringLiteral(CV_TEST_DATA_DIR "/dialogs/") + name + QStringLiteral(".png");
        if (update) {
            QDir().mkpath(QStringLiteral(CV_TEST_DATA_DIR "/dialogs"));
            ASSERT_TRUE(image.save(stored));
            continue;
        }
        const QImage expected(stored);
        // The sizes must match before tiles can be compared. A reference that is missing loads as
        // an empty image and also fails here, with its path in the message.
        ASSERT_EQ(expected.size(), image.size()) << stored.toStdString();
        EXPECT_LE(worstTileDifference(image, expected), kPictureTolerance);
    }
}
