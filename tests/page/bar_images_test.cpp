// Bars as they look on screen and in print, compared with stored pictures (CV_UPDATE_GOLDEN=1 rewrites
// them); the pictures also go to the build tree, side by side on one sheet, for looking at them.

#include "bar_fixture.h"
#include "support/image_compare.h"

#include <QFile>
#include <gtest/gtest.h>

namespace cv {
using cv::test::kPictureTolerance;
using cv::test::worstTileDifference;

namespace {

using test::chord;
using test::keyFor;

struct ImageCase {
    QString name;
    // A factory rather than a key, so the screen and the print picture each start from a newly
    // built bar.
    std::function<BarKey()> key;
    AppSettings settings = AppSettings{.schemeName = CvSchemeName::hell};
    // Runs after the view is shown and before the frame is flushed, so its changes are in the
    // picture; null means nothing to prepare.
    std::function<void(test::BarStage&, BarView*)> prepare = nullptr;
    BarMarks marks;
};

QList<Note> eightNotes() {
    QList<Note> notes;
    const int pitches[] = {72, 74, 76, 77, 79, 77, 76, 74};
    // Starts run 0, 0.5 and so on to 3.5, so the last note ends at beat 4 and the notes fill a bar
    // of four beats without gaps.
    for (int i = 0; i < 8; ++i)
        notes << Note{.startBeat = i * 0.5, .lengthBeats = 0.5, .pitchMidi = pitches[i]};
    return notes;
}

QList<ImageCase> imageCases() {
    AppSettings modeB{.schemeName = CvSchemeName::hell};
    modeB.globalModus = SongModus::modeB;
    QList<ImageCase> cases;
    cases << ImageCase{"chart", [] {
                           BarKey k = keyFor(Bar::make({.chordBars = {chord("C", 0, 2), chord("G7", 2, 2)},
                                                        .showNotation = BarShowNotation::off}));
                           k.timeSig = TimeSig{4, 4};
                           return k;
                       }};
    cases << ImageCase{"notation_mode_a", [] {
                           return keyFor(Bar::make({.chordBars = {chord("Dm7", 0, 2), chord("G7", 2, 2)},
                                                    .notes = eightNotes()}));
                       }};
    cases << ImageCase{
        "staff_mode_b",
        [] { return keyFor(Bar::make({.chordBars = {chord("Cmaj7", 0, 4)}, .notes = eightNotes()})); },
        modeB};
    cases << ImageCase{"slashes", [] {
                           return keyFor(Bar::make({.chordBars = {chord("F", 0, 2), chord("Bb", 2, 2)},
                                                    .slashes = BarSlashes::on}));
                       }};
    cases << ImageCase{"multi_bar_rest", [] {
                           BarKey k =
                               keyFor(Bar::make({.multiRestCount = 8, .showNotation = BarShowNotation::off}));
                           // The key has its own span beside the bar's rest count, so the case
                           // sets both to the same 8.
                           k.multiRestSpan = 8;
                           return k;
                       }};
    cases << ImageCase{
        "one_bar_repeat",
        [] { return keyFor(Bar::make({.repeatPrevBar = true, .showNotation = BarShowNotation::off})); }};
    cases << ImageCase{"hidden", [] {
                           BarKey k = keyFor(Bar::make({.chordBars = {chord("C", 0, 4)}, .hidden = true}));
                           // Hiding is likewise held twice, in the bar and in the key.
                           k.hidden = true;
                           return k;
                       }};
    cases << ImageCase{"selected",
                       [] {
                           BarKey k = keyFor(Bar::make({.chordBars = {chord("Am", 0, 2), chord("E7", 2, 2)},
                                                        .showNotation = BarShowNotation::off,
                                                        .endBarline = Barline::repeatEnd}));
                           return k;
                       },
                       AppSettings{.schemeName = CvSchemeName::hell},
                       [](test::BarStage& stage, BarView*) {
                           // The 1 is the global index keyFor gives by default. The marks below
                           // reach the view separately through show, so model and marks have to be
                           // kept in step by hand.
                           stage.selection.setState({{}, {1}, std::nullopt});
                       },
                       BarMarks{.barSelected = true, .selectedChordIndices = {0, 1}}};
    cases << ImageCase{"continuation_block", [] {
                           BarKey k = keyFor(Bar::make(
                               {.chordBars = {chord("A7", 2, 2)}, .showNotation = BarShowNotation::off}));
                           // A chord that starts on beat 2 and lasts 4 beats runs to beat 6. With
                           // four beats to a bar, 2 of them fall into this bar, where it ends just
                           // as the bar's own A7 begins on beat 2. Source bar 0 is the one before
                           // index 1.
                           VoicedContinuation c;
                           c.chord = chord("Dm9", 2, 4);
                           c.coveredBeats = 2;
                           c.endsInBar = true;
                           c.sourceBar = 0;
                           k.incomingContinuation = c;
                           return k;
                       }};
    cases << ImageCase{"pre_extension_tail", [] {
                           return keyFor(Bar::make({.chordBars = {chord("Bbmaj7", 0, 4, 0.125)},
                                                    .showNotation = BarShowNotation::off}));
                       }};
    return cases;
}

TEST(BarImages, EachModeOnScreenAndInPrintMatchesTheStoredPicture) {
    // Being set is enough, whatever the value: CV_UPDATE_GOLDEN=0 rewrites the pictures too.
    const bool update = qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN");
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/bar-images");
    QDir().mkpath(outDir);
    QList<QImage> images;
    for (const ImageCase& c : imageCases()) {
        // Screen comes before print for each case; the sheet at the end relies on this order to
        // put the two side by side.
        for (bool print : {false, true}) {
            const QString name = c.name + (print ? QStringLiteral("_print") : QStringLiteral("_screen"));
            SCOPED_TRACE(name.toStdString());
            // A new stage for each picture, so print mode, selection and memo carry nothing over
            // from the one before.
            test::BarStage stage(c.settings);
            if (print) stage.printMode.setVariant(PrintModeVariant::formal);
            BarView* view = stage.show(c.key(), {260, 140}, c.marks);
            if (c.prepare) c.prepare(stage, view);
            // Runs the work the view left for the next frame; without it the picture could show a
            // half-finished bar.
            stage.frames.flush();
            const QImage image = stage.render();
            // Kept and saved before any comparison, so a picture that differs from the stored one
            // can still be looked at.
            images << image;
            image.save(outDir + QLatin1Char('/') + name + QStringLiteral(".png"));
            const QString stored =
                QStringLiteral(CV_TEST_DATA_DIR "/sheet_view/") + name + QStringLiteral(".png");
            if (update) {
                QDir().mkpath(QStringLiteral(CV_TEST_DATA_DIR "/sheet_view"));
                ASSERT_TRUE(image.save(stored));
                continue;
            }
            const QImage expected(stored);
            // A missing or unreadable file loads as a null image of size 0 x 0 and fails here.
            // ASSERT leaves the whole test, so the remaining cases and the sheet are then skipped,
            // while a mere difference in pixels below lets the run go on.
            ASSERT_EQ(expected.size(), image.size()) << stored.toStdString();
            EXPECT_LE(worstTileDifference(image, expected), kPictureTolerance);
        }
    }
    // Two columns with one row per case: ten cases give 20 pictures and a sheet of 760 x 2000.
    // Picture 5, for instance, lands at x = (5 % 2) * 380 = 380 and y = (5 / 2) * 200 = 400, the
    // print column of the third case.
    QImage sheet(2 * 380, static_cast<int>(images.size() / 2) * 200, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (qsizetype i = 0; i < images.size(); ++i)
        p.drawImage(QPointF((i % 2) * 380, (i / 2) * 200), images[i]);
    // Painting has to end before the image is saved, as the painter would otherwise still be
    // active on it.
    p.end();
    sheet.save(outDir + QStringLiteral("/bars_sheet.png"));
}

} // namespace
} // namespace cv
