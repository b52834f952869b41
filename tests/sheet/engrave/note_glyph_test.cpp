// Note and rest glyphs: heads, stems, flags, dots and accidentals for each note style.
#include "sheet/engrave/note_glyph.h"

#include "sheet/engrave/engraved_bar.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::metrics;

namespace {

DisplayList draw(const NoteGlyph& g, NoteStyle style = NoteStyle::sebastian, double scale = 1,
                 double height = 100) {
    return noteGlyphItems(g, {.noteStyle = style, .scale = scale}, metrics(), QPointF(0, 0), height);
}

QList<DrawItem> ofKind(const DisplayList& items, DrawItem::Kind kind) {
    QList<DrawItem> out;
    for (const DrawItem& i : items) {
        if (i.kind == kind) out << i;
    }
    return out;
}

bool hasGlyph(const DisplayList& items, char32_t c) {
    return std::any_of(items.begin(), items.end(), [c](const DrawItem& i) {
        return i.kind == DrawItem::Kind::glyph && i.text == QString::fromUcs4(&c, 1);
    });
}

} // namespace

TEST(NoteGlyphs, StemsAndFlags) {
    // A quarter: stem 31.5 up from the head, no flag.
    const DisplayList quarter = draw({.value = 1});
    const QList<DrawItem> stems = ofKind(quarter, DrawItem::Kind::rect);
    ASSERT_EQ(stems.size(), 1);
    EXPECT_DOUBLE_EQ(stems[0].rect.height(), 31.5);
    EXPECT_DOUBLE_EQ(stems[0].rect.bottom(), 50);
    EXPECT_DOUBLE_EQ(stems[0].rect.center().x(), 7 + 6 - 0.5);
    EXPECT_FALSE(hasGlyph(quarter, smufl::flag8thUp));
    EXPECT_TRUE(hasGlyph(draw({.value = 0.5}), smufl::flag8thUp));
    EXPECT_TRUE(hasGlyph(draw({.value = 0.25, .stemDown = true}), smufl::flag16thDown));
    // Beamed: no flag, the beam's stem length (never below the minimum).
    const DisplayList beamed = draw({.value = 0.5, .beamed = true, .stemLength = 40});
    EXPECT_FALSE(hasGlyph(beamed, smufl::flag8thUp));
    EXPECT_DOUBLE_EQ(ofKind(beamed, DrawItem::Kind::rect)[0].rect.height(), 40);
    EXPECT_DOUBLE_EQ(
        ofKind(draw({.value = 0.5, .beamed = true, .stemLength = 10}), DrawItem::Kind::rect)[0].rect.height(),
        22.5);
    // A whole note has no stem.
    EXPECT_TRUE(ofKind(draw({.value = 4}), DrawItem::Kind::rect).isEmpty());
    // A stem-up quarter in a box of height 20 stays within 15 above the box.
    EXPECT_DOUBLE_EQ(
        ofKind(draw({.value = 1}, NoteStyle::sebastian, 1, 20), DrawItem::Kind::rect)[0].rect.height(), 25);
    // A chord [2, 4] with the stem up runs from the top head to the base head.
    const DrawItem chordStem = ofKind(draw({.value = 1, .chordSteps = {2, 4}}), DrawItem::Kind::rect)[0];
    EXPECT_DOUBLE_EQ(chordStem.rect.top(), 50 - 18 - 31.5);
    EXPECT_DOUBLE_EQ(chordStem.rect.bottom(), 50);
    // Print, Sebastian: heads 1.25, stem 1.8 wide and 31.5 × 1.325 long.
    const DisplayList print = draw({.value = 1}, NoteStyle::sebastian, 1.5);
    EXPECT_DOUBLE_EQ(ofKind(print, DrawItem::Kind::rect)[0].rect.width(), 1.8);
    EXPECT_DOUBLE_EQ(ofKind(print, DrawItem::Kind::rect)[0].rect.height(), 31.5 * 1.325);
    EXPECT_DOUBLE_EQ(ofKind(print, DrawItem::Kind::glyph)[0].size, 36 * 1.25);
}

TEST(NoteGlyphs, DotsHeadsAndAccidentals) {
    // The dot sits 4.5 × scale right of the head's right edge; 1.4999 has none.
    const QList<DrawItem> dotted = ofKind(draw({.value = 1.5}), DrawItem::Kind::glyph);
    ASSERT_EQ(dotted.size(), 2);
    const double dotWidth = *metrics().advance(QStringLiteral("Sebastian"), smufl::augmentationDot, 36);
    EXPECT_DOUBLE_EQ(dotted[1].at.x() + dotWidth / 2, 7 + 6 + 4.5);
    EXPECT_EQ(ofKind(draw({.value = 1.4999}), DrawItem::Kind::glyph).size(), 1);
    // Ovals: a half note is a stroked 10.4 × 7 oval (15.6 × 10.5 in print), tilted -25 degrees.
    const DrawItem half = ofKind(draw({.value = 2}, NoteStyle::ovals, 1.5), DrawItem::Kind::ellipse)[0];
    EXPECT_DOUBLE_EQ(half.rect.width(), 15.6);
    EXPECT_DOUBLE_EQ(half.rect.height(), 10.5);
    EXPECT_EQ(half.rotation, -25);
    EXPECT_GT(half.strokeWidth, 0);
    EXPECT_EQ(ofKind(draw({.value = 1}, NoteStyle::ovals), DrawItem::Kind::ellipse)[0].strokeWidth, 0);
    // A displaced head moves 12 × head scale to the side of the stem; its accidental stays.
    const double headWidth = *metrics().advance(QStringLiteral("Sebastian"), smufl::noteheadBlack, 36);
    for (const bool down : {false, true}) {
        const QList<DrawItem> glyphs =
            ofKind(draw({.value = 1, .stemDown = down, .accidental = kSharpGlyph, .displaced = true}),
                   DrawItem::Kind::glyph);
        ASSERT_EQ(glyphs.size(), 2);
        EXPECT_DOUBLE_EQ(glyphs[0].at.x() + headWidth / 2, 7 + (down ? -12 : 12)) << down;
        const double sharpWidth = *metrics().advance(QStringLiteral("Sebastian"), smufl::accidentalSharp, 24);
        EXPECT_DOUBLE_EQ(glyphs[1].at.x() + sharpWidth, 7 - 6 - 2) << down;
    }
    // Colours: a given colour replaces the ink; dimmed ink is 35 % opaque.
    EXPECT_EQ(draw({.value = 1, .color = kChordToneGreen})[0].color, kChordToneGreen);
    EXPECT_EQ(draw({.value = 1, .dimmed = true})[0].color, withAlpha(kInk, 0.35));
}

TEST(NoteGlyphs, Rests) {
    struct Case {
        double value;
        QList<uint> glyphs;
    };
    const Case cases[] = {
        {4, {smufl::restWhole}},    {3, {smufl::restHalf, smufl::augmentationDot}},
        {2, {smufl::restHalf}},     {1.5, {smufl::restQuarter, smufl::augmentationDot}},
        {1, {smufl::restQuarter}},  {0.75, {smufl::rest8th, smufl::augmentationDot}},
        {0.5, {smufl::rest8th}},    {0.25, {smufl::rest16th}},
        {0.125, {smufl::rest16th}},
    };
    for (const Case& c : cases) {
        const DisplayList items = draw({.value = c.value, .isRest = true});
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].text.toUcs4(), c.glyphs) << c.value;
        EXPECT_DOUBLE_EQ(items[0].at.y(), 50);
    }
    EXPECT_EQ(draw({.value = 1, .isRest = true, .highlighted = true}).size(), 2);
}

TEST(NoteGlyphs, MetricsComeFromTheFontsMetadata) {
    const SmuflMetrics& m = metrics();
    EXPECT_DOUBLE_EQ(*m.advance(QStringLiteral("Bravura"), smufl::noteheadBlack, 36), 1.18 * 9);
    EXPECT_EQ(*m.anchor(QStringLiteral("Bravura"), smufl::noteheadBlack, QStringLiteral("stemUpSE"), 36),
              QPointF(1.18 * 9, -0.168 * 9));
    EXPECT_EQ(*m.bounds(QStringLiteral("BravuraText"), smufl::noteheadBlack, 36),
              QRectF(0, -4.5, 1.18 * 9, 9));
    // Fonts without advance widths answer the ink's right edge.
    EXPECT_GT(*m.advance(QStringLiteral("Petaluma"), smufl::noteheadBlack, 36), 8);
    EXPECT_EQ(m.advance(QStringLiteral("Nonesuch"), smufl::noteheadBlack, 36), std::nullopt);
    EXPECT_EQ(m.anchor(QStringLiteral("Bravura"), smufl::noteheadBlack, QStringLiteral("nope"), 36),
              std::nullopt);
    SmuflMetrics bad;
    EXPECT_FALSE(bad.addFamily(QStringLiteral("X"), "not json"));
    EXPECT_EQ(musicFontFamily(NoteStyle::ovals), QStringLiteral("Bravura"));
    EXPECT_EQ(musicFontFamily(NoteStyle::petaluma), QStringLiteral("Petaluma"));
}
