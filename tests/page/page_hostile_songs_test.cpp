// Songs no program would write, on a real page: each lays out and paints in every look with every bar
// on its line, whether it came through the song-file reader or was made with values the engraving must
// not trust (places past a triplet, lengths and starts far outside their bar, slashes over a chord
// of a billion beats).
#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/view_test_support.h"

#include "model/cvt_file.h"
#include "model/song_geometry.h"
#include "page/system_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

using namespace cv;
using namespace cv::test;

namespace {

// The name labels the song in failure traces and in the timing output. The song itself is built
// once and then shown in all three looks.
struct NamedSong {
    std::string name;
    SongPtr song;
};

// A file that won't open is recorded as a failure but doesn't stop the function, because
// ASSERT_TRUE can't be used in a function that returns a value. Decoding then goes on with empty
// text.
SongPtr fromFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return CvtFile::decode(QString::fromUtf8(f.readAll()));
}

// Values go into the note exactly as given, with no clamping, so a test song can hold a place its
// ratio has no room for.
Note pitched(double start, double length, int pitch, std::optional<int> ratio = {},
             std::optional<int> place = {}) {
    return Note{.startBeat = start,
                .lengthBeats = length,
                .pitchMidi = pitch,
                .tupletRatio = ratio,
                .tupletIndex = place};
}

ChordBar chord(double start, double length, const char* text, double preExtension = 0) {
    return ChordBar{.startBeat = start,
                    .lengthBeats = length,
                    .chord = QString::fromUtf8(text),
                    .preExtension = preExtension};
}

// Bars with the values of the hostile files, made without the reader: the engraving meets them as they are.
SongPtr unreadSong() {
    // The two ends of int are used as triplet places because adding one to the largest, or
    // negating the smallest, overflows.
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    // A template that is copied into b before each staff bar, so nothing from the bar before leaks
    // into the next.
    Bar staff{.modus = BarModus::modeB, .showNotation = BarShowNotation::on};
    QList<BarPtr> bars;
    Bar b = staff;
    b.notes = {pitched(0, 1, 60, 3, 100), pitched(1, 1.0 / 3, 62, 3, least), pitched(2, 1.0 / 3, 64, 3, most),
               pitched(3, 1e-6, 65, 3, 1000000)};
    bars << Bar::make(b);
    b = staff;
    // At 1e20 neighbouring doubles lie 16384 apart, so start plus length for the first note is
    // still -1e20: its end equals its start. Such values also don't fit an int.
    b.notes = {pitched(-1e20, 1, 60), pitched(1, -1e20, 62), pitched(2, 1e20, 64)};
    bars << Bar::make(b);
    b = staff;
    // 1e308 is just below the largest double, so even doubling this length gives infinity.
    b.notes = {Note{.startBeat = -1e20, .lengthBeats = 1e308, .isRest = true}};
    bars << Bar::make(b);
    bars << Bar::make({.chordBars = {chord(0, -1e9, "C"), chord(-1e20, 2, "Dm7")}});
    // Drawing one slash per beat here would mean a billion items, so the count must be bounded by
    // something other than the chord's length.
    bars << Bar::make({.chordBars = {chord(0, 1e9, "F", 1e300)}, .slashes = BarSlashes::on});
    b = staff;
    b.chordBars = {chord(0, 1e9, "G7")};
    b.slashes = BarSlashes::on;
    bars << Bar::make(b);
    b = staff;
    b.chordBars = {chord(0, -1e9, "Am")};
    b.showNotation = BarShowNotation::on;
    bars << Bar::make(b);
    return Song::make({.title = QStringLiteral("Unread"), .bars = bars});
}

// Texts and lists far beyond any real use, through the reader.
SongPtr oversizedSong() {
    // 1 << 20 is 1,048,576 characters.
    const QString mega(1 << 20, QLatin1Char('m'));
    QString notes;
    // The notes start at 0, 0.001 and so on up to 0.999, so a thousand of them crowd into the
    // first beat end to end.
    for (int k = 0; k < 1000; ++k)
        notes +=
            QStringLiteral(R"({"startBeat": %1, "lengthBeats": 0.001, "pitchMidi": 60},)").arg(k * 0.001);
    // JSON allows no comma after the last element, so the trailing one is cut off here and again
    // for the bars.
    notes.chop(1);
    QString bars;
    for (int k = 0; k < 4; ++k) {
        bars +=
            QStringLiteral(R"({"lyrics": "%1", "sectionLabel": "%1", "modus": "modeB", "showNotation": "on",
            "chordBars": [{"startBeat": 0, "lengthBeats": 4, "chord": "C%1"}], "notes": [%2]},)")
                .arg(mega, notes);
    }
    bars.chop(1);
    // The two-argument arg() replaces every %1 and %2 in one pass. The long text lands three times
    // in each of four bars and four times in the song's own fields: 16 copies, about 16 million
    // characters.
    return CvtFile::decode(QStringLiteral(R"({"formatVersion": 1, "song": {"title": "%1", "composer": "%1",
        "playStyle": "%1", "feel": "swing", "bars": [%2],
        "freeTexts": [{"id": "t", "position": {"dx": 10, "dy": 10}, "text": "%1"}]}})")
                               .arg(mega, bars));
}

QList<NamedSong> hostileSongs() {
    QList<NamedSong> songs;
    const QDir dir(QStringLiteral(CV_TEST_DATA_DIR "/hostile"));
    const QStringList files = dir.entryList({QStringLiteral("*.cvt")}, QDir::Files);
    // Without this check a wrong or empty data directory would go unnoticed, since the two songs
    // built in code would still run.
    EXPECT_FALSE(files.isEmpty()) << dir.path().toStdString();
    for (const QString& name : files)
        songs << NamedSong{name.toStdString(), fromFile(dir.filePath(name))};
    songs << NamedSong{"made without the reader", unreadSong()};
    songs << NamedSong{"oversized texts and lists", oversizedSong()};
    return songs;
}

int barItemCount(const PageParts& page) {
    int count = 0;
    for (const PageItems::Line& line : page.items().lines)
        count += static_cast<int>(line.view->barItems().size());
    return count;
}

} // namespace

TEST(HostileSongsOnThePage, EachLaysOutAndPaintsInEveryLook) {
    registerTestFonts();
    const QList<std::pair<const char*, PrintModeVariant>> looks{
        {"screen", PrintModeVariant::off},
        {"formal", PrintModeVariant::formal},
        {"handwritten", PrintModeVariant::handwritten}};
    for (const NamedSong& s : hostileSongs()) {
        for (const auto& [lookName, look] : looks) {
            SCOPED_TRACE(s.name + " " + lookName);
            QElapsedTimer clock;
            clock.start();
            // A new fixture for each song and look keeps one round's state out of the next. The
            // look is set before the song arrives.
            PageFixture fx;
            fx.buses.printMode.setVariant(look);
            fx.page->setSong(s.song);
            fx.frame(10);
            EXPECT_EQ(static_cast<int>(fx.page->items().lines.size()), lineCount(*s.song));
            EXPECT_EQ(barItemCount(*fx.page), s.song->bars.size());
            const QRectF rect = fx.page->pageRect();
            // These are assertions because the image below takes its size from this rectangle; a
            // failure ends the whole test, including the songs still to come.
            ASSERT_TRUE(std::isfinite(rect.width()) && std::isfinite(rect.height()));
            ASSERT_GT(rect.width(), 0);
            ASSERT_GT(rect.height(), 0);
            QImage image(rect.size().toSize(), QImage::Format_ARGB32);
            // A new QImage has undefined pixels, so it needs a fill before the dark ones can be
            // counted.
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // The empty target rectangle means the whole image.
            fx.page->scene()->render(&p, QRectF(), rect);
            p.end();
            // Something was drawn: the page is more than its white paper.
            int ink = 0;
            // Every second pixel of every second row is enough, a quarter of the image. Grey below
            // 128 counts as ink, so faint lines alone don't.
            for (int y = 0; y < image.height(); y += 2) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < image.width(); x += 2)
                    ink += qGray(row[x]) < 128;
            }
            EXPECT_GT(ink, 0);
            // The time covers fixture, layout, painting and pixel count. It is only printed, with
            // no limit checked.
            std::fprintf(stderr, "TIMING %s %s %lld ms\n", s.name.c_str(), lookName,
                         (long long)clock.elapsed());
        }
    }
}
