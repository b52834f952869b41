// The worked jump examples that the arrangement check shows, one picture per language: four small
// songs (endings, D.C. al Fine, D.S. al Coda, D.S. al Fine) drawn by the page in print, each titled
// with what it does and the order it plays in as the arrangement check works it out. The pictures
// under images/help are these drawings (CV_UPDATE_GOLDEN=1 draws them anew).

#include "page/page_fixture.h"
#include "page/page_songs.h"
#include "page/view_test_support.h"

#include "model/arrangement_check.h"
#include "support/image_compare.h"

#include <QDir>
#include <QGraphicsScene>
#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

struct Example {
    QStringList titles; // de, en, es, it
    SongPtr (*song)();
};

// One chord per bar, or two ("Dm7 G7") of two beats each; every bar shows its slashes.
SongPtr withChords(SongFields f, const QStringList& chords) {
    for (int i = 0; i < f.bars.size(); ++i) {
        // The chord texts wrap round when there are fewer of them than bars: the four given for
        // dsAlCoda fill its twelve bars three times. The list must not be empty, since its size is
        // the divisor of the remainder.
        const QStringList names = chords[i % chords.size()].split(u' ');
        QList<ChordBar> blocks;
        // The names share four beats evenly: "Dm7 G7" puts Dm7 at beat 0 and G7 at beat 2, two
        // beats each, while a lone "C" starts at 0 and lasts 4.
        for (int k = 0; k < names.size(); ++k)
            blocks << chord(k * 4.0 / names.size(), 4.0 / names.size(), names[k]);
        // This copy names just the chords and slashes, so the barlines, markers and jumps that the
        // song builders set beforehand stay on the bar.
        f.bars[i] = f.bars[i]->copyWith({.chordBars = blocks, .slashes = BarSlashes::on});
    }
    return Song::make(std::move(f));
}

// Segno and coda stand above the chord they share their bar with.
constexpr Offset kAboveChord{0, -10};

// Indices into these bars count from 0, the printed order counts from 1: f.bars[6] is bar 7 in the
// order line.
SongFields plain(int n) {
    SongFields f;
    f.barsPerLine = 4;
    for (int i = 0; i < n; ++i)
        f.bars << Bar::make();
    return f;
}

// The repeat runs from bar 1 to the end of bar 7, the first ending. The second pass leaves bar 7
// out and takes bar 8, the second ending, hence 1–7 → 1–6 → 8.
SongPtr endings() {
    SongFields f = plain(8);
    f.bars[0] = f.bars[0]->copyWith({.leadingRepeat = true});
    f.bars[6] = f.bars[6]->copyWith({.endBarline = Barline::repeatEnd});
    f.bars[7] = f.bars[7]->copyWith({.endBarline = Barline::finalDouble});
    f.voltaPairs = {VoltaPair::make(6, 6, 7, 7)};
    return withChords(std::move(f), {"C", "Am", "F", "G7", "C", "Am", "Dm7 G7", "C"});
}

// The first pass runs past Fine in bar 4 up to the jump in bar 8; after the return to bar 1, Fine
// ends the song: 1–8 → 1–4.
SongPtr dcAlFine() {
    SongFields f = plain(8);
    f.bars[3] = f.bars[3]->copyWith({.endBarline = Barline::doubleBarline, .fineMarker = true});
    f.bars[7] = f.bars[7]->copyWith(
        {.endBarline = Barline::doubleBarline, .jumpInstruction = JumpInstruction::dcAlFine});
    return withChords(std::move(f), {"F", "Bb", "C7", "F", "Dm", "Gm", "C", "C7"});
}

// To Coda in bar 6 counts only after the jump. The first pass reaches bar 8, returns to the segno
// in bar 3, leaves after bar 6 and goes on at the coda in bar 9: 1–8 → 3–6 → 9–12.
SongPtr dsAlCoda() {
    SongFields f = plain(12);
    f.bars[2] = f.bars[2]->copyWith({.segnoMarker = true, .segnoOffset = kAboveChord});
    f.bars[5] = f.bars[5]->copyWith({.jumpInstruction = JumpInstruction::toCoda});
    f.bars[7] = f.bars[7]->copyWith(
        {.endBarline = Barline::doubleBarline, .jumpInstruction = JumpInstruction::dsAlCoda});
    f.bars[8] = f.bars[8]->copyWith({.codaMarker = true, .codaOffset = kAboveChord});
    f.bars[11] = f.bars[11]->copyWith({.endBarline = Barline::finalDouble});
    return withChords(std::move(f), {"G", "Em", "C", "D7"});
}

// Unlike D.C., the return goes to the segno in bar 3, not to the start, and ends at Fine in bar 6:
// 1–8 → 3–6.
SongPtr dsAlFine() {
    SongFields f = plain(8);
    f.bars[2] = f.bars[2]->copyWith({.segnoMarker = true, .segnoOffset = kAboveChord});
    f.bars[5] = f.bars[5]->copyWith({.endBarline = Barline::doubleBarline, .fineMarker = true});
    f.bars[7] = f.bars[7]->copyWith(
        {.endBarline = Barline::doubleBarline, .jumpInstruction = JumpInstruction::dsAlFine});
    return withChords(std::move(f), {"Dm", "A7", "Dm", "Gm", "C7", "F", "Gm", "A7"});
}

// Built on the first call and then shared. The titles are picked by the numeric value of
// AppLanguage, so their order must match that enum, as must the prefixes in orderLine.
const QList<Example>& examples() {
    static const QList<Example> list{
        {{"Wiederholung mit 1. und 2. Klammer", "Repeat with first and second ending",
          "Repetición con casillas 1.ª y 2.ª", "Ritornello con prima e seconda volta"},
         endings},
        {{"D.C. al Fine: zurück zum Anfang, Schluss bei Fine", "D.C. al Fine: back to the start, end at Fine",
          "D.C. al Fine: vuelta al principio, fin en Fine", "D.C. al Fine: torna all'inizio, fine a Fine"},
         dcAlFine},
        {{"D.S. al Coda: zum Segno, bei To Coda zur Coda",
          "D.S. al Coda: to the segno, at To Coda to the coda",
          "D.S. al Coda: al segno, en To Coda a la coda", "D.S. al Coda: al segno, a To Coda alla coda"},
         dsAlCoda},
        {{"D.S. al Fine: zurück zum Segno, Schluss bei Fine", "D.S. al Fine: back to the segno, end at Fine",
          "D.S. al Fine: vuelta al segno, fin en Fine", "D.S. al Fine: torna al segno, fine a Fine"},
         dsAlFine},
    };
    return list;
}

// "Takte 1–7 → 1–6 → 8": the runs the arrangement check finds.
QString orderLine(const Song& song, int language) {
    static const QStringList prefix{"Ablauf: Takte ", "Plays: bars ", "Orden: compases ", "Ordine: battute "};
    QStringList runs;
    for (const ArrangementSegment& s : checkArrangement(song).segments) {
        // A run of a single bar is written without a dash: firstBar and lastBar both 7 give "8",
        // the last run of the endings example.
        runs << (s.firstBar == s.lastBar ? QString::number(s.firstBar + 1)
                                         : QStringLiteral("%1–%2").arg(s.firstBar + 1).arg(s.lastBar + 1));
    }
    return prefix[language] + runs.join(QStringLiteral(" → "));
}

// The image takes its size from the page rectangle, so one scene unit becomes one pixel. White is
// filled in first because a new QImage holds undefined pixels.
QImage drawPage(PageParts& page) {
    QGraphicsScene& scene = *page.scene();
    QImage image(page.pageRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(), page.pageRect());
    return image;
}

// Draws the examples one after another, then stacks them into one tall picture. A fresh fixture
// per example keeps page state and print mode from carrying over to the next song.
QImage picture(AppLanguage language) {
    QList<QImage> pages;
    for (const Example& e : examples()) {
        PageFixture fx(AppSettings{.language = language});
        const SongPtr base = e.song();
        const int index = static_cast<int>(language);
        // The order line goes into the composer field, so the page itself prints it along with the
        // title. Song and print mode are both set before the frame call, and the page is drawn
        // after it.
        fx.page->setSong(base->copyWith({.composer = orderLine(*base, index), .title = e.titles[index]}));
        fx.buses.printMode.setVariant(PrintModeVariant::formal);
        fx.frame(10);
        pages << drawPage(*fx.page);
    }
    // Heights add up and the widest page sets the width; a narrower page would leave white at its
    // right.
    int height = 0;
    int width = 0;
    for (const QImage& page : pages) {
        height += page.height();
        width = std::max(width, page.width());
    }
    QImage all(width, height, QImage::Format_ARGB32);
    all.fill(Qt::white);
    QPainter p(&all);
    int y = 0;
    for (const QImage& page : pages) {
        p.drawImage(0, y, page);
        y += page.height();
    }
    p.end();
    // A fixed width of 940 with the height in proportion; the stored pictures have this size, so a
    // change here means drawing them anew.
    return all.scaledToWidth(940, Qt::SmoothTransformation);
}

} // namespace

TEST(JumpPictures, EachLanguagesPictureIsDrawnFromItsExampleSongs) {
    registerTestFonts();
    // The order lines say what the arrangement check finds: it must find these runs.
    EXPECT_EQ(orderLine(*endings(), 1), QStringLiteral("Plays: bars 1–7 → 1–6 → 8"));
    EXPECT_EQ(orderLine(*dcAlFine(), 1), QStringLiteral("Plays: bars 1–8 → 1–4"));
    EXPECT_EQ(orderLine(*dsAlCoda(), 1), QStringLiteral("Plays: bars 1–8 → 3–6 → 9–12"));
    EXPECT_EQ(orderLine(*dsAlFine(), 1), QStringLiteral("Plays: bars 1–8 → 3–6"));
    for (const char* code : {"de", "en", "es", "it"}) {
        SCOPED_TRACE(code);
        // The optional is dereferenced unchecked, so the codes in the loop must be names of
        // AppLanguage values. They also form the file names.
        const AppLanguage language = *enumFromName<AppLanguage>(QLatin1String(code));
        const QImage image = picture(language);
        const QString stored =
            QStringLiteral(CV_TEST_DATA_DIR "/../../images/help/sprungziele-%1.png").arg(QLatin1String(code));
        // Being set is enough, even to 0 or to nothing. The picture is then written and not
        // compared.
        if (qEnvironmentVariableIsSet("CV_UPDATE_GOLDEN")) {
            QDir().mkpath(QFileInfo(stored).absolutePath());
            ASSERT_TRUE(image.save(stored));
            continue;
        }
        // A missing file loads as a null image of size 0 × 0, so the size check fails and prints
        // the path. Being fatal, it also ends the test for the languages that follow.
        const QImage expected(stored);
        ASSERT_EQ(expected.size(), image.size()) << stored.toStdString();
        EXPECT_LE(worstTileDifference(image, expected), kPictureTolerance);
    }
}
