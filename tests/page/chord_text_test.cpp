#include "page/chord_text.h"

#include "support/gui_app.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {

// The characters the items draw (a chord name comes as glyph runs).
qsizetype drawnCharacters(const DisplayList& items) {
    qsizetype n = 0;
    for (const DrawItem& item : items)
        if (item.kind == DrawItem::Kind::glyph || item.kind == DrawItem::Kind::text) n += item.text.size();
    return n;
}

} // namespace

// A song file may hold a chord of 1000 characters: its block is painted at every repaint, so only what
// can be seen is typeset, while a real chord keeps every character.
TEST(ChordNameInZone, TypesetsNoMoreOfAHugeNameThanTheZoneCanShow) {
    const QRectF zone(0, 0, 1176, 40); // the widest zone: one bar alone on a line
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "print" : "screen");
        const ChordTextStyle style{.print = print,
                                   .look = print ? PrintModeVariant::formal : PrintModeVariant::off};
        const QString real = QStringLiteral("C7(b9,#11)/E");
        EXPECT_EQ(drawnCharacters(chordNameInZone(real, style, zone, 6)), real.size());

        const QString huge = QStringLiteral("C") + QStringLiteral("1").repeated(999);
        const DisplayList items = chordNameInZone(huge, style, zone, 6);
        EXPECT_LE(drawnCharacters(items), kMaxDrawnChordLength);
        // What it draws still fills the zone to its end.
        EXPECT_GT(chordNameWidth(huge.left(kMaxDrawnChordLength), style), zone.width());
    }
}
