// The rhythm slashes a chord block shows on the sheet are the slashes the typesetting lays out: the
// block draws each typeset slash where it is typeset and no other.
#include "bar_fixture.h"
#include "support/drawn_record.h"

#include "page/chord_cells.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/text_measure.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

QList<ChordBlockItem*> blocksOf(QGraphicsItem* root) {
    QList<ChordBlockItem*> found;
    for (QGraphicsItem* child : root->childItems()) {
        if (auto* block = dynamic_cast<ChordBlockItem*>(child)) found << block;
        found << blocksOf(child);
    }
    return found;
}

// The chord blocks of a bar with rhythm slashes, and what each draws.
struct Drawn {
    QList<ChordBlockItem*> blocks;
    QList<QList<test::DrawnRecord>> records;
};

Drawn drawnByBlocks(test::BarStage& stage, bool print, const QList<ChordBar>& chords) {
    if (print) stage.printMode.setVariant(PrintModeVariant::formal);
    BarView* view = stage.show(
        test::keyFor(
            Bar::make({.chordBars = chords, .showNotation = BarShowNotation::on, .slashes = BarSlashes::on})),
        {420, 140});
    stage.frames.flush();
    Drawn out;
    out.blocks = blocksOf(view);
    for (ChordBlockItem* block : out.blocks)
        out.records << test::recordItemTree(block);
    return out;
}

} // namespace

TEST(ChordBlockSlashes, TheSheetDrawsTheTypesetSlashesOverEachBlock) {
    const QList<ChordBar> chords{test::chord("F", 0, 1), test::chord("Bb", 1, 3)};
    // On screen: in print a bar with slashes in mode A is a chart bar, which sets its own slashes.
    {
        const bool print = false;
        test::BarStage stage;
        const Drawn drawn = drawnByBlocks(stage, print, chords);
        ASSERT_EQ(drawn.blocks.size(), chords.size());
        for (int i = 0; i < chords.size(); ++i) {
            SCOPED_TRACE(i);
            // The typeset slashes over the block's strip, which is the whole cell on screen (its
            // bounding rectangle also holds the drag badges around it).
            const QRectF strip = drawn.blocks[i]->shape().boundingRect();
            test::RecordingPaintDevice device(QSize(1000, 1000));
            QPainter p(&device);
            p.setTransform(drawn.blocks[i]->sceneTransform());
            paintDisplayList(p, chordSlashItems(chords[i].lengthBeats, print, strip, qtRunMeasure()));
            p.end();
            const QList<test::DrawnRecord> typeset = device.records();
            ASSERT_EQ(typeset.size(), chordSlashCount(chords[i].lengthBeats));
            // Each typeset slash is drawn where it is typeset ...
            QStringList left = test::describeRecords(drawn.records[i]);
            for (const QString& slash : test::describeRecords(typeset)) {
                const qsizetype at = left.indexOf(slash);
                EXPECT_GE(at, 0) << "not drawn: " << slash.toStdString();
                if (at >= 0) left.removeAt(at);
            }
            // ... and the block draws no other slash: nothing else of a slash's size and colour.
            for (const test::DrawnRecord& r : drawn.records[i]) {
                const bool slashLike = r.fill == typeset[0].fill &&
                                       qAbs(r.rect.width() - typeset[0].rect.width()) < 0.01 &&
                                       qAbs(r.rect.height() - typeset[0].rect.height()) < 0.01;
                if (slashLike) {
                    EXPECT_TRUE(test::describeRecords(typeset).contains(r.describe()))
                        << r.describe().toStdString();
                }
            }
        }
    }
}

} // namespace cv
