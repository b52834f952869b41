// Barlines, repeat signs, line-start headers and chord names painted with the real fonts: display lists
// and pictures compared with stored ones (CV_UPDATE_GOLDEN=1 rewrites them); the pictures also go to
// the build tree for looking at them.
#include "sheet/engrave/barlines.h"
#include "sheet/engrave/chart_bar.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/engraved_bar.h"
#include "sheet/engrave/line_headers.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "sheet/engrave/paint/text_measure.h"
#include "support/fontconfig_leaks.h"
#include "support/image_compare.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <tuple>

using namespace cv;
using namespace cv::test;

using cv::test::kPictureTolerance;
using cv::test::worstTileDifference;

namespace {

// Builds display lists with the layout functions for barlines, headers, chord names and chart
// bars, paints each on its own white image, and compares both its text description and its picture
// with stored files. The fixture has to create the application and register the fonts first,
// because the layouts already measure text and glyphs while the cases are being built. A case's
// name is the base of its file names and its size is the canvas. In update mode the stored files
// are written and nothing is compared. At the end the pictures are drawn, doubled in size, onto
// one sheet.
struct SymbolCase {
    QString name;
    QSizeF size;
    DisplayList items;
};

// The five lines lie 9 * scale apart around middleY. With middleY 60 and scale 1.5 their centres
// are 33, 46.5, 60, 73.5 and 87. Subtracting 0.65, half of the 1.3 thickness, puts each centre on
// its computed height; the thickness itself does not grow with the scale.
DisplayList staffLines(double width, double middleY, double scale) {
    DisplayList items;
    for (int k = -2; k <= 2; ++k) {
        items << DrawItem{.kind = DrawItem::Kind::rect,
                          .color = kPrintStaffInk,
                          .rect = QRectF(0, middleY + k * 9 * scale - 0.65, width, 1.3)};
    }
    return items;
}

// The order here is the order on the picture sheet. Names must be unique, since two cases with one
// name would write to and compare with the same files.
QList<SymbolCase> symbolCases() {
    QList<SymbolCase> cases;
    const TextMeasure measure = qtTextMeasure(QString());
    {
        const double s = 1.5;
        DisplayList items = staffLines(260, 60, s);
        // The barline runs from 60 - 27.75 = 32.25 to 87.75. The outer staff lines, with their
        // thickness, reach from 32.35 to 87.65, so the barline just covers them. The 260 by 120
        // passed here has to agree with the canvas size of the case.
        items << barlineItems({.endBarline = Barline::repeatBoth,
                               .startBarline = Barline::repeatStart,
                               .color = kBarlineInk,
                               .scale = s,
                               .repeatCount = 3,
                               .top = 60 - 18.5 * s,
                               .bottom = 60 + 18.5 * s},
                              260, 120, measure);
        cases << SymbolCase{QStringLiteral("barlines_repeats"), QSizeF(260, 120), items};
    }
    {
        const double s = 1.5;
        DisplayList items = staffLines(260, 60, s);
        // No colour and no start barline are given, so this case also pins down the defaults of
        // those two fields.
        items << barlineItems({.lastInLine = true,
                               .sectionDoubleAtStart = true,
                               .endBarline = Barline::finalDouble,
                               .scale = s,
                               .top = 60 - 18.5 * s,
                               .bottom = 60 + 18.5 * s},
                              260, 120, measure);
        cases << SymbolCase{QStringLiteral("barlines_final_and_section"), QSizeF(260, 120), items};
    }
    {
        DisplayList items = staffLines(260, 60, 1.5);
        items << printBarlinePartItems(
            printBarlineParts(Barline::normal, false, true, false, true, false, true), 260, 60, 1.5, 0);
        cases << SymbolCase{QStringLiteral("print_barline_parts"), QSizeF(260, 120), items};
    }
    cases << SymbolCase{
        QStringLiteral("header_treble_three_flats_repeat"), QSizeF(160, 160),
        printHeaderLayout({.height = 160, .flats = 3, .startsWithRepeat = true}, 160, musicFontMetrics())
            .items};
    // The count passed is 9, more than the seven sharps a key signature can have, so the stored
    // result fixes how the layout treats a count beyond that range.
    cases << SymbolCase{
        QStringLiteral("header_bass_seven_sharps"), QSizeF(160, 160),
        printHeaderLayout({.height = 160, .bassClef = true, .sharps = 9}, 160, musicFontMetrics()).items};
    cases << SymbolCase{
        QStringLiteral("header_no_staff_five_sharps"), QSizeF(160, 160),
        printHeaderLayout({.height = 160, .staff = false, .sharps = 5}, 160, musicFontMetrics()).items};
    cases << SymbolCase{
        QStringLiteral("header_bass_twelve_eight"), QSizeF(200, 160),
        printHeaderLayout(
            {.height = 160, .bassClef = true, .flats = 4, .timeSigNumerator = 12, .timeSigDenominator = 8},
            200, musicFontMetrics())
            .items};
    // The tuples must all have one type to form the list. Deduction turns the names into plain
    // character pointers, so names of different lengths still fit together. The two counts after
    // the clef flag are sharps, then flats.
    for (const auto& [name, bass, sharps, flats, num, den] :
         {std::tuple{"head_bar_treble_three_flats", false, 0, 3, 3, 4},
          std::tuple{"head_bar_bass_no_key", true, 0, 0, 12, 8}}) {
        const HeadBarContent content = headBarContent({.bassClef = bass,
                                                       .timeSigNumerator = num,
                                                       .timeSigDenominator = den,
                                                       .sharps = sharps,
                                                       .flats = flats,
                                                       .keyText = QStringLiteral("Es-Dur (3\u266D)"),
                                                       .color = withAlpha(kInk, 0.55)},
                                                      musicFontMetrics(), measure);
        // The content has a size of its own and is centred by shifting it half of the free space:
        // content 100 wide moves right by 10. Content larger than 120 would get a negative shift
        // and be cut at the image's edges.
        cases << SymbolCase{
            QString::fromLatin1(name), QSizeF(120, 120),
            translated(content.items, (120 - content.size.width()) / 2, (120 - content.size.height()) / 2)};
    }
    {
        DisplayList items;
        double x = 8;
        // Some of these names hold characters of more than one byte, which is why they are decoded
        // as UTF-8 and not as Latin-1.
        for (const char* chord : {"F#m7", "Bbmaj7(#11)", "C°7", "Cø7", "N.C."}) {
            const QString text = QString::fromUtf8(chord);
            const QList<ChordRun> runs = typesetChordName(text, 33.8, true);
            items << chordNameItems(runs, chordFontFamily(PrintLook::formal), 400, QPointF(x, 60), kInk,
                                    qtRunMeasure());
            // The step to the next name is the width of the plain text at the full size plus a gap
            // of 24, not the width of the typeset runs. The final x becomes the canvas width, so a
            // change in font widths also changes the picture's size and fails the size check.
            x += measureText(text, chordFontFamily(PrintLook::formal), 33.8, 400).width() + 24;
        }
        cases << SymbolCase{QStringLiteral("chord_names_formal"), QSizeF(x, 90), items};
    }
    {
        // The one-bar repeat sign beside a capital of each chord look: tops level, heights equal.
        DisplayList items;
        double x = 8;
        for (const auto& [family, music] :
             {std::pair{chordFontFamily(PrintLook::formal), QStringLiteral("Sebastian")},
              std::pair{chordFontFamily(PrintLook::handwritten), QStringLiteral("Petaluma")},
              std::pair{QStringLiteral("IBM Plex Sans"), QStringLiteral("Bravura")}}) {
            items << chordNameItems({{QStringLiteral("C"), 33.8}}, family, 400, QPointF(x, 60), kInk,
                                    qtRunMeasure());
            x += measureText(QStringLiteral("C"), family, 33.8, 400).width() + 4;
            // The sign gets the letter's family and size along with the music font, since it has
            // to match the height of a capital in that family.
            items << barRepeatGlyphItem(family, 33.8, music, x + 20, 60, kInk, musicFontMetrics());
            x += 56;
        }
        cases << SymbolCase{QStringLiteral("one_bar_repeat"), QSizeF(x, 90), items};
    }
    {
        // Rhythm slashes over chord blocks of 4, 2.5 and 1 beats, in print and on screen.
        DisplayList items;
        // Each row is 35 high and the next starts 44 lower, so the rows begin at 4 and 48 and the
        // second ends at 83, inside the canvas height of 92. The boxes are 200, 125 and 50 wide
        // and start at 4, 210 and 341, ending at 391 of 400.
        double y = 4;
        for (const bool print : {true, false}) {
            double x = 4;
            for (const double beats : {4.0, 2.5, 1.0}) {
                const QRectF box(x, y, beats * 50, 35);
                // The pale box goes in before the slashes, because later items are painted over
                // earlier ones.
                items << DrawItem{
                    .kind = DrawItem::Kind::rect, .color = 0xFFDDDDDD, .rect = box, .strokeWidth = 1};
                items << chordSlashItems(beats, print, box, qtRunMeasure());
                x += box.width() + 6;
            }
            y += 44;
        }
        cases << SymbolCase{QStringLiteral("chord_slashes"), QSizeF(400, 92), items};
    }
    {
        // Print chart bars: chord symbols by length, rests in a gap, the anticipated chord, the repeat
        // sign and the multi-bar rest.
        const ChartBarMeasures m{.metrics = &musicFontMetrics(), .runs = qtRunMeasure(), .counts = measure};
        // Block times are in beats from the start of the bar.
        const auto chord = [](const char* text, double start, double length) {
            return ChordBar{.startBeat = start, .lengthBeats = length, .chord = QString::fromUtf8(text)};
        };
        // The layout input takes a raw pointer, so the owning pointer has to stay alive until the
        // call has returned.
        const BarPtr two = Bar::make({.chordBars = {chord("Bb7", 0, 2), chord("C/E", 2, 2)}});
        cases << SymbolCase{QStringLiteral("chart_bar_two_chords"), QSizeF(420, 110),
                            chartBarItems({.bar = two.get()}, {.firstInLine = true, .timeSig = TimeSig{4, 4}},
                                          QSizeF(420, 110), m)};
        // The only block starts at beat 2, which leaves beats 0 to 2 open for rests. The F7 is not
        // part of this bar; it is handed over separately as the chord that comes early.
        const BarPtr late = Bar::make({.chordBars = {chord("Em7", 2, 2)}});
        cases << SymbolCase{QStringLiteral("chart_bar_rests_and_anticipation"), QSizeF(420, 110),
                            chartBarItems({.bar = late.get(), .nextPreExtension = chord("F7", 0, 4)},
                                          {.endBarline = Barline::repeatEnd, .repeatCount = 3},
                                          QSizeF(420, 110), m)};
        const BarPtr repeat = Bar::make({.repeatPrevBar = true});
        cases << SymbolCase{QStringLiteral("chart_bar_repeat_sign"), QSizeF(300, 110),
                            chartBarItems({.bar = repeat.get()}, {.lastInLine = true}, QSizeF(300, 110), m)};
        // The count of 8 is given twice, once in the bar and once as the span in the layout
        // settings.
        const BarPtr rest = Bar::make({.multiRestCount = 8});
        cases << SymbolCase{QStringLiteral("chart_bar_multi_rest"), QSizeF(300, 110),
                            chartBarItems({.bar = rest.get()}, {.multiRestSpan = 8}, QSizeF(300, 110), m)};
        // The screen row under a chart bar's chord row, drawn 40 down so that what rises above shows.
        cases << SymbolCase{
            QStringLiteral("no_staff_row_screen"), QSizeF(220, 90),
            translated(noStaffRowItems(TimeSig{4, 3}, 8, 1, QSizeF(220, 40), musicFontMetrics()), 0, 40)};
    }
    {
        DisplayList items;
        double x = 8;
        for (const char* chord : {"Bb7", "C/E", "Cø7", "Ebmaj7(#11)"}) {
            const QString text = QString::fromUtf8(chord);
            items << chordNameItems(chartChordRuns(text), QStringLiteral("PetalumaScript"), 700,
                                    QPointF(x, 80), kInk, qtRunMeasure());
            // The runs come from a function that takes no size, so the 60 here affects only the
            // spacing between the names and the canvas width.
            x += measureText(text, QStringLiteral("PetalumaScript"), 60, 700).width() + 24;
        }
        cases << SymbolCase{QStringLiteral("chord_names_chart"), QSizeF(x, 110), items};
    }
    return cases;
}

class EngravedSymbols : public ::testing::Test {
  protected:
    // Runs once, before the first test of the suite. The argument count and array are static
    // because the application keeps referring to them for as long as it lives, and it is left
    // alive until the process ends.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "engraved_symbols_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so an existing one is reused.
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        // Fonts can be registered only once the application exists. A result that is not empty
        // stops the setup.
        ASSERT_TRUE(registerMusicFonts(fontFolder()).isEmpty());
    }
};

} // namespace

TEST_F(EngravedSymbols, DisplayListsAndPicturesMatchTheStoredOnes) {
    // Only the presence of the variable counts: CV_UPDATE_GOLDEN=0 rewrites the stored files too.
    const bool update = qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN");
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/engraved-images");
    QDir().mkpath(outDir);
    QList<QImage> images;
    for (const SymbolCase& c : symbolCases()) {
        const QString base = QStringLiteral(CV_TEST_DATA_DIR "/engrave/") + c.name;
        // Sizes built from measured text are fractional and are rounded to whole pixels here.
        QImage image(c.size.toSize(), QImage::Format_ARGB32);
        // A new image has undefined contents, so the fill is needed for pictures that can be
        // compared at all.
        image.fill(Qt::white);
        QPainter p(&image);
        paintDisplayList(p, c.items);
        // Painting has to be finished before the image is shared with the list and saved.
        p.end();
        images << image;
        // Saved before any comparison, so the picture of a failing case can still be looked at.
        image.save(outDir + QLatin1Char('/') + c.name + QStringLiteral(".png"));
        const QString text = describe(c.items);
        QFile f(base + QStringLiteral(".txt"));
        if (update) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toUtf8());
            ASSERT_TRUE(image.save(base + QStringLiteral(".png")));
            // Skips the comparisons but still lets the sheet be drawn after the loop.
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << base.toStdString();
        // This check is not fatal, so a changed description does not keep the picture from being
        // compared as well.
        EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << c.name.toStdString();
        const QImage expected(base + QStringLiteral(".png"));
        // A missing or unreadable picture loads as an empty image and fails here, before the tile
        // comparison gets two images of unequal size.
        ASSERT_EQ(expected.size(), image.size()) << c.name.toStdString();
        EXPECT_LE(worstTileDifference(image, expected), kPictureTolerance) << c.name.toStdString();
    }
    // The tallest case is 160 high, so a row of 320 holds any of them at double size, and picture
    // i starts at i * 320.
    QImage sheet(2 * 560, 2 * 160 * static_cast<int>(images.size()), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (qsizetype i = 0; i < images.size(); ++i) {
        p.drawImage(QRectF(0, i * 320, 2 * images[i].width(), 2 * images[i].height()), images[i]);
    }
    p.end();
    sheet.save(outDir + QStringLiteral("/symbols_sheet.png"));
}
