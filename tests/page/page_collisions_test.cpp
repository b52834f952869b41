// Nothing printed over anything else: on songs built to crowd a line (segno and coda on bars that start
// a line, four long chord names in a narrow bar, start repeats at line starts), every chord name,
// marker glyph, bar number and repeat sign the page paints keeps clear of every other one, on screen in
// both display modes and in print.

#include "page/crowded_songs.h"
#include "page/page_fixture.h"
#include "page/page_items.h"
#include "page/view_test_support.h"
#include "support/drawn_record.h"

#include "page/bar_parts.h"
#include "page/bar_view.h"
#include "page/chord_cells.h"
#include "page/chord_text.h"
#include "page/marker_glyphs.h"
#include "page/page_marks.h"
#include "page/system_view.h"
#include "sheet/engrave/display_list.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// One painted thing the page must keep apart from the others.
struct PaintedBox {
    QString what;
    QRectF box;
};

QRectF unite(const QList<DrawnRecord>& records) {
    QRectF all;
    for (const DrawnRecord& r : records)
        all |= r.rect;
    return all;
}

// What the item itself paints, without its children.
QList<DrawnRecord> ownRecords(QGraphicsItem* item) {
    QList<DrawnRecord> all = recordItemTree(item);
    for (QGraphicsItem* child : item->childItems()) {
        for (const DrawnRecord& r : recordItemTree(child)) {
            const auto at = std::find_if(all.begin(), all.end(), [&](const DrawnRecord& a) {
                return a.rect == r.rect && a.fill == r.fill && a.stroke == r.stroke;
            });
            if (at != all.end()) all.erase(at);
        }
    }
    return all;
}

QList<QGraphicsItem*> descendants(QGraphicsItem* root) {
    QList<QGraphicsItem*> all, open{root};
    while (!open.isEmpty()) {
        QGraphicsItem* item = open.takeLast();
        if (!item->isVisible()) continue;
        all << item;
        open << item->childItems();
    }
    return all;
}

QList<PaintedBox> paintedBoxes(PageParts& page) {
    const Song& song = *page.song();
    const bool print = page.isPrint();
    QList<PaintedBox> boxes;
    const QList<Argb> nameInks{chordTextColor(print, false), chordTextColor(false, true), 0xFF999999};
    for (const PageItems::Line& line : page.items().lines) {
        const int first = line.view->inputs().data.firstBarIndex;
        for (const DrawnRecord& r : recordItemTree(line.view)) {
            if (r.kind == DrawnRecord::Kind::text && r.text == QString::number(first + 1) &&
                r.stroke == 0xFF555555)
                boxes << PaintedBox{QStringLiteral("bar number %1").arg(r.text), r.rect};
        }
        for (QGraphicsItem* item : descendants(line.view)) {
            if (auto* block = dynamic_cast<ChordBlockItem*>(item)) {
                QList<DrawnRecord> ink;
                for (const DrawnRecord& r : recordItemTree(block)) {
                    if (nameInks.contains(r.fill) || nameInks.contains(r.stroke)) ink << r;
                }
                QRectF name = unite(ink);
                // On screen the block clips its name to the block.
                if (!print)
                    name &= block->mapRectToScene(QRectF(0, 0, block->ChordCellItem::boundingRect().width(),
                                                         chordNameZoneHeight(false)));
                if (!name.isEmpty())
                    boxes << PaintedBox{QStringLiteral("chord %1").arg(block->segment().chord.chord), name};
            } else if (auto* bar = dynamic_cast<BarView*>(item)) {
                // Barlines and repeat signs, whichever row of the bar draws them.
                for (QGraphicsItem* part : descendants(bar)) {
                    if (dynamic_cast<ChordCellItem*>(part) ||
                        dynamic_cast<ChordCellItem*>(part->parentItem()))
                        continue;
                    const QList<DrawnRecord> own = ownRecords(part);
                    for (const DrawnRecord& r : own) {
                        if (r.fill == kBarlineInk || r.stroke == kBarlineInk)
                            boxes << PaintedBox{
                                QStringLiteral("barline of bar %1").arg(bar->key().globalIndex + 1), r.rect};
                    }
                }
            }
        }
    }
    for (int bar = 0; bar < int(song.bars.size()); ++bar) {
        for (const MarkerKind kind : {MarkerKind::segno, MarkerKind::coda}) {
            QGraphicsProxyWidget* proxy = page.marks().glyphs().proxyOf(MarkerRef{bar, kind});
            if (!proxy || !proxy->isVisible()) continue;
            const QList<DrawnRecord> ink = recordItemTree(proxy);
            boxes << PaintedBox{
                QStringLiteral("%1 of bar %2").arg(kind == MarkerKind::segno ? "segno" : "coda").arg(bar + 1),
                unite(ink)};
        }
    }
    return boxes;
}

QImage renderPage(PageParts& page) {
    QGraphicsScene& scene = *page.scene();
    QImage image(page.pageRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(), page.pageRect());
    return image;
}

} // namespace

TEST(PageCollisions, NoNameGlyphNumberOrRepeatSignOverlapsAnother) {
    registerTestFonts();
    const QList<std::pair<const char*, SongPtr>> songs{
        {"markers", crowdedMarkerSong()}, {"dense", crowdedDenseSong()}, {"repeats", crowdedRepeatSong()}};
    const QList<std::pair<const char*, SongModus>> modes{{"a", SongModus::modeA}, {"b", SongModus::modeB}};
    const QList<std::pair<const char*, PrintModeVariant>> looks{
        {"screen", PrintModeVariant::off},
        {"formal", PrintModeVariant::formal},
        {"handwritten", PrintModeVariant::handwritten}};
    for (const auto& [modeName, mode] : modes) {
        PageFixture fx(AppSettings{.globalModus = mode});
        for (const auto& [songName, song] : songs) {
            fx.page->setSong(song);
            for (const auto& [lookName, look] : looks) {
                const std::string where = std::string(songName) + ", mode " + modeName + ", " + lookName;
                SCOPED_TRACE(where);
                fx.buses.printMode.setVariant(look);
                fx.frame(10);
                if (look != PrintModeVariant::handwritten)
                    expectMatchesReference(
                        renderPage(*fx.page),
                        QStringLiteral("collisions_%1_%2_%3").arg(songName, modeName, lookName));
                const QList<PaintedBox> boxes = paintedBoxes(*fx.page);
                for (qsizetype i = 0; i < boxes.size(); ++i) {
                    for (qsizetype j = i + 1; j < boxes.size(); ++j) {
                        if (boxes[i].what.startsWith("barline") && boxes[j].what.startsWith("barline"))
                            continue;
                        EXPECT_FALSE(boxes[i].box.intersects(boxes[j].box))
                            << boxes[i].what.toStdString() << " meets " << boxes[j].what.toStdString();
                    }
                }
            }
        }
    }
}

// A bar other than the first that starts a line with a start repeat of its own draws the same sign as a
// line whose repeat is stored as the end of the bar before, on screen and in print.
TEST(PageCollisions, ABarsOwnStartRepeatIsDrawnLikeAnyOther) {
    registerTestFonts();
    for (const SongModus mode : {SongModus::modeA, SongModus::modeB}) {
        PageFixture fx(AppSettings{.globalModus = mode});
        fx.page->setSong(crowdedRepeatSong());
        for (const PrintModeVariant look : {PrintModeVariant::off, PrintModeVariant::formal}) {
            SCOPED_TRACE(int(mode) * 10 + int(look));
            fx.buses.printMode.setVariant(look);
            fx.frame(10);
            // The barline ink at the head of a bar, from its top-left corner.
            const auto signAt = [&](int index) {
                QStringList sign;
                for (const PageItems::Line& line : fx.page->items().lines) {
                    for (QGraphicsItem* item : line.view->barItems()) {
                        auto* bar = static_cast<BarView*>(item);
                        if (bar->key().globalIndex != index) continue;
                        const QPointF origin = bar->scenePos();
                        for (QGraphicsItem* part : descendants(bar)) {
                            if (dynamic_cast<ChordCellItem*>(part) ||
                                dynamic_cast<ChordCellItem*>(part->parentItem()))
                                continue;
                            for (DrawnRecord r : ownRecords(part)) {
                                if (r.fill != kBarlineInk && r.stroke != kBarlineInk) continue;
                                r.rect.translate(-origin);
                                if (r.rect.left() < 30) sign << r.describe();
                            }
                        }
                    }
                }
                sign.sort();
                return sign.join(QLatin1Char('\n')).toStdString();
            };
            const std::string stored = signAt(4); // the repeat is the end barline of bar 4
            EXPECT_GE(std::count(stored.begin(), stored.end(), '\n'), 5)
                << "two bars, two wings and two dots";
            EXPECT_EQ(signAt(8), stored); // bar 9 carries its own
        }
    }
}
