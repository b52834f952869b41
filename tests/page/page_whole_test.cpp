// The whole page on a real scene: the lines a song's geometry gives, edits that rebuild only the bars
// they change, undo and redo back to the very songs and layouts, and pictures of whole pages.

#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/page_songs.h"
#include "page/view_test_support.h"
#include "support/drawn_record.h"

#include "model/song_geometry.h"
#include "page/bar_view.h"
#include "page/chord_cells.h"
#include "page/section_labels.h"
#include "page/system_view.h"
#include "page/volta_strip.h"

#include <QGraphicsScene>
#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Every bar item on the page by its song index.
QMap<int, BarView*> barViews(const PageParts& page) {
    QMap<int, BarView*> items;
    for (const PageItems::Line& line : page.items().lines) {
        for (QGraphicsItem* item : line.view->barItems()) {
            auto* bar = static_cast<BarView*>(item);
            items.insert(bar->key().globalIndex, bar);
        }
    }
    return items;
}

QMap<int, int> buildCounts(const QMap<int, BarView*>& items) {
    QMap<int, int> counts;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        counts.insert(it.key(), it.value()->buildCount());
    return counts;
}

// The bars whose items were assembled again since `before`.
QList<int> rebuiltSince(const QMap<int, int>& before, const QMap<int, BarView*>& now) {
    QList<int> rebuilt;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (it.value()->buildCount() != before.value(it.key(), -1)) rebuilt.append(it.key());
    }
    return rebuilt;
}

// Room between what one printed line draws and what the next draws.
constexpr double kLineClearance = 4;

QImage renderPage(PageParts& page) {
    QGraphicsScene& scene = *page.scene();
    QImage image(page.pageRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(), page.pageRect());
    return image;
}

// What the page draws, item tree by item tree from the bottom of the scene up.
QStringList describePage(PageParts& page) {
    QStringList lines;
    for (QGraphicsItem* item : page.scene()->items(Qt::AscendingOrder)) {
        if (!item->parentItem()) lines << describeRecords(recordItemTree(item));
    }
    return lines;
}

struct WholePage : ::testing::Test {
    void SetUp() override { registerTestFonts(); }
    PageFixture fx;
    // Lets the lines report their layouts until the page is laid out for good.
    void settle() { fx.frame(10); }
};

} // namespace

TEST_F(WholePage, LaysOutTheLinesTheSongsGeometryGives) {
    const SongPtr song = harbourLights();
    fx.page->setSong(song);
    settle();
    const PageGeometry geometry = fx.page->geometry();
    const auto& lines = fx.page->items().lines;
    ASSERT_EQ(int(lines.size()), lineCount(*song));
    ASSERT_EQ(lineCount(*song), 16);
    for (int line = 0; line < lineCount(*song); ++line) {
        SCOPED_TRACE(line);
        const SystemView& view = *lines[std::size_t(line)].view;
        EXPECT_EQ(view.inputs().data.firstBarIndex, firstBarOfLine(*song, line));
        EXPECT_EQ(view.inputs().data.bars.size(), barsInLine(*song, line));
        EXPECT_DOUBLE_EQ(view.pos().y(), geometry.lineTopY(line));
        EXPECT_DOUBLE_EQ(view.pos().x(), 88);
        ASSERT_TRUE(fx.page->lineLayouts().contains(line));
        EXPECT_EQ(fx.page->lineLayouts().value(line).barLefts.size(), barsInLine(*song, line) + 1);
    }
    // Every bar has its item, showing the song's own bar object.
    const QMap<int, BarView*> items = barViews(*fx.page);
    ASSERT_EQ(items.size(), 64);
    for (int bar = 0; bar < 64; ++bar)
        EXPECT_EQ(items.value(bar)->key().bar, song->bars[bar]) << bar;
    // The time change shows where it happens and the bars take its length.
    EXPECT_EQ(items.value(40)->key().timeSig, (TimeSig{4, 3}));
    EXPECT_EQ(items.value(41)->key().timeSig, std::nullopt);
    EXPECT_EQ(items.value(44)->key().lengthInBeats, 3);
    EXPECT_EQ(items.value(48)->key().timeSig, (TimeSig{4, 4}));
    // The repeat opens the first line; the second ending follows the first one's repeat end.
    EXPECT_EQ(items.value(0)->key().startBarline, Barline::repeatStart);
    EXPECT_EQ(items.value(9)->key().startBarline, Barline::repeatEnd);
    // Page height: the title block, the lines and the margins.
    EXPECT_DOUBLE_EQ(fx.page->heightPx(), geometry.lineTopY(16) + 48);
    EXPECT_GT(geometry.printTitleBlockOffsetY(), 0);
    EXPECT_EQ(fx.lineCount.value(), 16);
}

TEST_F(WholePage, EditsRebuildOnlyTheItemsOfTheBarsTheyChange) {
    fx.page->setSong(harbourLights());
    settle();
    QMap<int, BarView*> items = barViews(*fx.page);
    QMap<int, int> counts = buildCounts(items);

    // Through a bar's own callback: new lyrics for bar 21.
    BarView* bar21 = items.value(21);
    bar21->callbacks().updateBar(bar21->key().bar->copyWith({.lyrics = QStringLiteral("again")}));
    settle();
    EXPECT_EQ(fx.page->song()->bars[21]->lyrics, "again");
    EXPECT_EQ(barViews(*fx.page), items); // every place keeps its item
    EXPECT_EQ(rebuiltSince(counts, items), QList<int>{21});

    // Through the tab's bus: a double barline at the end of the selected bar 30 also changes the
    // barline bar 31 starts with.
    counts = buildCounts(items);
    fx.page->document().selection().bars = {30};
    fx.buses.barMutation.request(BarMutationIntent::doubleBarline);
    settle();
    EXPECT_EQ(fx.page->song()->bars[30]->endBarline, Barline::doubleBarline);
    EXPECT_EQ(barViews(*fx.page), items);
    EXPECT_EQ(rebuiltSince(counts, items), (QList<int>{30, 31}));
}

TEST_F(WholePage, UndoAndRedoRestoreTheVerySongsAndTheirLayout) {
    const SongPtr original = harbourLights();
    fx.page->setSong(original);
    settle();
    const QMap<int, LineLayout> layoutBefore = fx.page->lineLayouts();

    // An edit that moves bars between lines: a line of four more bars at the end, and bar 4 pulled up.
    fx.buses.barMutation.request(BarMutationIntent::insertLineAtEnd);
    settle();
    const SongPtr edited = fx.page->song();
    ASSERT_NE(edited, original);
    EXPECT_EQ(fx.page->items().lines.size(), 17u);
    const QMap<int, LineLayout> layoutEdited = fx.page->lineLayouts();

    fx.buses.undoRedo.requestUndo();
    settle();
    EXPECT_EQ(fx.page->song(), original);
    EXPECT_EQ(fx.page->items().lines.size(), 16u);
    for (int line = 0; line < 16; ++line)
        EXPECT_TRUE(sameLineLayout(fx.page->lineLayouts().value(line), layoutBefore.value(line))) << line;
    QMap<int, BarView*> items = barViews(*fx.page);
    ASSERT_EQ(items.size(), 64);
    for (int bar = 0; bar < 64; ++bar)
        EXPECT_EQ(items.value(bar)->key().bar, original->bars[bar]) << bar;

    fx.buses.undoRedo.requestRedo();
    settle();
    EXPECT_EQ(fx.page->song(), edited);
    EXPECT_EQ(barViews(*fx.page).size(), 68);
    for (int line = 0; line < 17; ++line)
        EXPECT_TRUE(sameLineLayout(fx.page->lineLayouts().value(line), layoutEdited.value(line))) << line;
}

TEST_F(WholePage, PicturesOfWholePagesInEveryLook) {
    const QList<std::pair<const char*, SongPtr>> songs{
        {"harbour_lights", harbourLights()}, {"meadow_gate", meadowSong()}, {"northbound", grooveChart()}};
    const QList<std::pair<const char*, PrintModeVariant>> looks{
        {"screen", PrintModeVariant::off},
        {"formal", PrintModeVariant::formal},
        {"handwritten", PrintModeVariant::handwritten}};
    for (const auto& [songName, song] : songs) {
        fx.page->setSong(song);
        for (const auto& [lookName, look] : looks) {
            SCOPED_TRACE(std::string(songName) + " " + lookName);
            fx.buses.printMode.setVariant(look);
            settle();
            const QString name = QStringLiteral("page_%1_%2").arg(songName, lookName);
            expectMatchesReference(renderPage(*fx.page), name);
            expectMatchesDescription(describePage(*fx.page), name);
        }
    }
}

// The comparisons of whole pages catch a chord that goes missing: every chord of one line erased
// changes the description and, by the one pixel measure, the picture, in every look.
TEST_F(WholePage, ALineThatLostItsChordsMatchesNeitherDescriptionNorPicture) {
    const SongPtr song = harbourLights();
    SongFields fields = song->fields();
    for (int bar = 4; bar < 8; ++bar)
        fields.bars[bar] = fields.bars[bar]->copyWith({.chordBars = QList<ChordBar>{}});
    const SongPtr lost = Song::make(std::move(fields));
    for (const PrintModeVariant look :
         {PrintModeVariant::off, PrintModeVariant::formal, PrintModeVariant::handwritten}) {
        SCOPED_TRACE(int(look));
        fx.buses.printMode.setVariant(look);
        fx.page->setSong(song);
        settle();
        const QImage whole = renderPage(*fx.page);
        const QStringList described = describePage(*fx.page);
        fx.page->setSong(lost);
        settle();
        const QImage without = renderPage(*fx.page);
        EXPECT_NE(describePage(*fx.page), described);
        EXPECT_FALSE(picturesMatch(without, whole)) << worstTileDifference(without, whole);
        // The same page drawn again matches itself.
        fx.page->setSong(song);
        settle();
        EXPECT_EQ(describePage(*fx.page), described);
        EXPECT_TRUE(picturesMatch(renderPage(*fx.page), whole))
            << worstTileDifference(renderPage(*fx.page), whole);
    }
}

TEST(WholePagePrintHeaders, FirstLineAlwaysLaterLinesWithRepeatedHeadersOnly) {
    registerTestFonts();
    // Bar 7 ends with a repeat start: the line after it begins with the repeat inside its header.
    SongPtr song = harbourLights();
    SongFields fields = song->fields();
    fields.bars[7] = fields.bars[7]->copyWith({.endBarline = Barline::repeatStart});
    song = Song::make(std::move(fields));
    const auto headers = [](const PageParts& page) {
        QList<const PrintHeaderLeading*> found;
        for (const PageItems::Line& line : page.items().lines) {
            const PrintHeaderLeading* header = nullptr;
            for (QGraphicsItem* child : line.view->childItems()) {
                if (const auto* h = dynamic_cast<const PrintHeaderLeading*>(child); h && h->isVisible())
                    header = h;
            }
            found << header;
        }
        return found;
    };
    for (const bool repeated : {false, true}) {
        SCOPED_TRACE(repeated ? "repeated headers" : "first line only");
        PageFixture fx(AppSettings{.showRepeatedHeaders = repeated});
        fx.page->setSong(song);
        fx.frame(10);
        EXPECT_EQ(headers(*fx.page).count(nullptr), 16) << "no header on screen";

        fx.buses.printMode.setVariant(PrintModeVariant::formal);
        fx.frame(10);
        const QList<const PrintHeaderLeading*> shown = headers(*fx.page);
        ASSERT_EQ(shown.size(), 16);
        ASSERT_NE(shown[0], nullptr);
        EXPECT_TRUE(shown[0]->inputs().showTimeSig);
        EXPECT_EQ(shown[0]->boundingRect().width(), 145);
        EXPECT_EQ(shown[0]->pos(),
                  QPointF(0, fx.page->geometry().lineBarRowTop(0) - fx.page->geometry().lineTopY(0)));
        for (int line = 1; line < 16; ++line) {
            SCOPED_TRACE(line);
            EXPECT_EQ(shown[line] != nullptr, repeated);
            if (!shown[line]) continue;
            EXPECT_FALSE(shown[line]->inputs().showTimeSig)
                << "the time signature stands on the first line only";
            EXPECT_EQ(shown[line]->inputs().startsWithRepeat, line == 2);
        }
        // The first bar after a header draws no barline of its own before it.
        EXPECT_TRUE(barViews(*fx.page).value(0)->key().followsPrintHeader);
        EXPECT_EQ(barViews(*fx.page).value(4)->key().followsPrintHeader, repeated);
    }
}

TEST(WholePageStaffLook, PrintHeadersStandOnTheStavesOfTheirLines) {
    registerTestFonts();
    // Every line in mode B with its own header: the header's staff continues the bars' staves.
    PageFixture fx(AppSettings{.globalModus = SongModus::modeB, .showRepeatedHeaders = true});
    fx.page->setSong(meadowSong());
    fx.buses.printMode.setVariant(PrintModeVariant::formal);
    fx.frame(10);
    expectMatchesReference(renderPage(*fx.page), QStringLiteral("page_meadow_gate_staff_formal"));
    expectMatchesDescription(describePage(*fx.page), QStringLiteral("page_meadow_gate_staff_formal"));
}

TEST(WholePagePrint, EveryLineStandsClearBelowWhatTheLineAboveDraws) {
    registerTestFonts();
    const QList<std::pair<const char*, SongPtr>> songs{
        {"harbour_lights", harbourLights()}, {"meadow_gate", meadowSong()}, {"northbound", grooveChart()}};
    for (const PrintRowDensity density : {PrintRowDensity::compact, PrintRowDensity::expanded}) {
        PageFixture fx(AppSettings{.printRowDensity = density});
        for (const auto& [songName, song] : songs) {
            fx.page->setSong(song);
            for (const PrintModeVariant look : {PrintModeVariant::formal, PrintModeVariant::handwritten}) {
                fx.buses.printMode.setVariant(look);
                fx.frame(10);
                const auto& lines = fx.page->items().lines;
                ASSERT_EQ(int(lines.size()), lineCount(*song));
                std::optional<QRectF> above;
                QString lowestAbove;
                for (int i = 0; i < int(lines.size()); ++i) {
                    SCOPED_TRACE(QStringLiteral("%1, look %2, density %3, line %4")
                                     .arg(songName)
                                     .arg(int(look))
                                     .arg(int(density))
                                     .arg(i)
                                     .toStdString());
                    QRectF ink;
                    QString highest, lowest;
                    for (const DrawnRecord& r : recordItemTree(lines[i].view)) {
                        if (ink.isEmpty() || r.rect.top() < ink.top()) highest = r.describe();
                        if (ink.isEmpty() || r.rect.bottom() > ink.bottom()) lowest = r.describe();
                        ink |= r.rect;
                    }
                    ASSERT_FALSE(ink.isEmpty());
                    // Nothing of the line reaches above its top, where a page of the PDF may end.
                    EXPECT_GE(ink.top(), fx.page->geometry().lineTopY(i))
                        << "highest: " << highest.toStdString();
                    // The line's chord names, notes and barlines keep a few pixels from the line above.
                    if (above) {
                        EXPECT_GE(ink.top(), above->bottom() + kLineClearance)
                            << "highest here: " << highest.toStdString()
                            << "\nlowest above: " << lowestAbove.toStdString();
                    }
                    above = ink;
                    lowestAbove = lowest;
                }
            }
        }
    }
}

// In print the volta brackets stand above the chord names of their line: no stroke of a bracket
// crosses a name.
TEST(WholePagePrint, VoltaBracketsCrossNoChordName) {
    registerTestFonts();
    PageFixture fx;
    fx.page->setSong(harbourLights());
    for (const PrintModeVariant look : {PrintModeVariant::formal, PrintModeVariant::handwritten}) {
        fx.buses.printMode.setVariant(look);
        fx.frame(10);
        int linesWithBrackets = 0;
        for (const auto& line : fx.page->items().lines) {
            const VoltaStrip* strip = line.view->voltaStrip();
            if (!strip) continue;
            // Every line shows the strip while the song has voltas; lines without a bracket draw none.
            const QList<DrawnRecord> bracket = recordItemTree(const_cast<VoltaStrip*>(strip));
            if (bracket.isEmpty()) continue;
            ++linesWithBrackets;
            QList<QGraphicsItem*> open{line.view};
            while (!open.isEmpty()) {
                QGraphicsItem* item = open.takeLast();
                open << item->childItems();
                if (!dynamic_cast<ChordBlockItem*>(item)) continue;
                for (const DrawnRecord& name : recordItemTree(item)) {
                    for (const DrawnRecord& stroke : bracket) {
                        EXPECT_FALSE(stroke.rect.intersects(name.rect))
                            << "look " << int(look) << ": " << stroke.describe().toStdString() << " crosses "
                            << name.describe().toStdString();
                    }
                }
            }
        }
        EXPECT_GT(linesWithBrackets, 0);
    }
}

// In print a line's section labels stand above its chord names: no label's box touches a name, in
// either look, for labels at the line's head and further in.
TEST(WholePagePrint, SectionLabelsCoverNoChordName) {
    registerTestFonts();
    PageFixture fx;
    for (const SongPtr& song : {harbourLights(), meadowSong(), grooveChart()}) {
        fx.page->setSong(song);
        for (const PrintModeVariant look : {PrintModeVariant::formal, PrintModeVariant::handwritten}) {
            fx.buses.printMode.setVariant(look);
            fx.frame(10);
            int labels = 0;
            for (const auto& line : fx.page->items().lines) {
                QList<DrawnRecord> boxes, names;
                QList<QGraphicsItem*> open{line.view};
                while (!open.isEmpty()) {
                    QGraphicsItem* item = open.takeLast();
                    open << item->childItems();
                    if (auto* box = dynamic_cast<SectionLabelBox*>(item); box && box->isVisible())
                        boxes << recordItemTree(box);
                    else if (dynamic_cast<ChordBlockItem*>(item))
                        names << recordItemTree(item);
                }
                labels += int(!boxes.isEmpty());
                for (const DrawnRecord& box : boxes)
                    for (const DrawnRecord& name : names)
                        EXPECT_FALSE(box.rect.intersects(name.rect))
                            << song->title.toStdString() << ", look " << int(look) << ": "
                            << box.describe().toStdString() << " covers " << name.describe().toStdString();
            }
            EXPECT_GT(labels, 0) << song->title.toStdString();
        }
    }
}
