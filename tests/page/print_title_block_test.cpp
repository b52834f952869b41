/*
 * Checks a song's title block in two ways: as the plain layout that layoutTitleBlock computes from
 * inputs, a look and a width, and as PrintTitleBlock, the item that paints it. The layout tests
 * start from song() and look(), change a few fields, then find a placed text by its exact wording
 * with textOf() and compare its position, style or box with numbers worked out by hand. The
 * remaining tests cover the font family per look, the inputs taken from a Song, painted pictures
 * against stored references, and an item whose inputs change while it is in a scene.
 */
#include "page/print_title_block.h"

#include "i18n/cv_strings.h"
#include "page/page_geometry.h"
#include "page/view_test_support.h"

#include <QGraphicsScene>
#include <QPainter>

namespace cv {
namespace {

// 1300 less 36 on either side gives 1228, which is also the x where a printed composer line has to
// end.
constexpr double kColumn = 1300 - 36 - 36; // the print column

// Registers the test fonts once per suite, before any layout or picture needs them. MetaColumn
// derives from this class, so its parameterized suite gets the fonts too.
class PrintTitleBlockTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::registerTestFonts(); }
};

// The `print` flag and the look's variant are set independently: TitleIsCentredInItsArea combines
// screen inputs with the formal look. The key is stored under its German name, and
// CvStrings::keyNameLabel makes the displayed label from it.
TitleBlockInputs song(bool print) {
    return {.title = QStringLiteral("Autumn Song"),
            .composer = QStringLiteral("A. Writer"),
            .tempo = 96,
            .numerator = 3,
            .denominator = 4,
            .keyName = QStringLiteral("Es-Dur"),
            .playStyle = QStringLiteral("Jazz Waltz"),
            .feel = SongFeel::none,
            .print = print};
}

// The title size 34 is repeated as a literal in MetaColumn's call of titleBlockHeightFor, so both
// have to change together.
TitleBlockLook look(PrintModeVariant variant = PrintModeVariant::formal) {
    return {
        .titleFontSize = 34, .internationalNoteNames = true, .language = AppLanguage::en, .variant = variant};
}

// Matches the whole text and returns the first hit, or null if there is none. The pointer leads
// into `layout.texts`, so the layout must outlive it; don't pass a temporary.
const TitleBlockText* textOf(const TitleBlockLayout& layout, const QString& text) {
    for (const TitleBlockText& t : layout.texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

// A baseline's x is the left end of its text, so adding half the width gives the centre (588 for a
// block 1176 wide) and adding the full width gives the right end.
TEST_F(PrintTitleBlockTest, ScreenShowsTitleAndComposerOnly) {
    const TitleBlockLayout l = layoutTitleBlock(song(false), look(PrintModeVariant::off), 1176);
    EXPECT_EQ(l.height, 64);
    EXPECT_FALSE(l.metaBox.has_value());
    ASSERT_EQ(l.texts.size(), 2);
    const TitleBlockText* title = textOf(l, QStringLiteral("Autumn Song"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->style.families, QStringList{QStringLiteral("IBM Plex Sans")});
    EXPECT_EQ(title->style.weight, QFont::Bold);
    EXPECT_NEAR(title->baseline.x() + title->width / 2, 1176 / 2.0, 1e-6); // centred
    const TitleBlockText* composer = textOf(l, QStringLiteral("A. Writer"));
    ASSERT_NE(composer, nullptr);
    EXPECT_TRUE(composer->style.italic);
    EXPECT_NEAR(composer->baseline.x() + composer->width, 1176, 1e-6); // at the right edge
    EXPECT_EQ(l.composerBox->top(), 12);
}

// A title or credit typed over several lines prints on one line with separators, at the right
// edge as one text, never its lines run together.
TEST_F(PrintTitleBlockTest, LinesOfACreditPrintWithSeparators) {
    TitleBlockInputs in = song(true);
    in.title = QStringLiteral("Lamma Bada\nYatathanna");
    in.composer = QStringLiteral("by David Rehorick\nwww.davidrehorick.com\nJune 2021");
    const TitleBlockLayout l = layoutTitleBlock(in, look(), kColumn);
    ASSERT_NE(textOf(l, QStringLiteral("Lamma Bada · Yatathanna")), nullptr);
    const TitleBlockText* composer =
        textOf(l, QStringLiteral("by David Rehorick · www.davidrehorick.com · June 2021"));
    ASSERT_NE(composer, nullptr);
    EXPECT_NEAR(composer->baseline.x() + composer->width, kColumn, 1e-6);
    // The box is as wide as the joined text, not as the column or the longest of the typed lines.
    EXPECT_NEAR(l.composerBox->width(), composer->width, 1e-6);
}

// With size 60 the title's box is 66 high and starts at 4, so it ends at 70; 6 more below it make
// the area 76. Nothing else here reaches lower, so the whole block is 76 high as well.
TEST_F(PrintTitleBlockTest, TitleIsCentredInItsArea) {
    TitleBlockLook big = look();
    big.titleFontSize = 60;
    const TitleBlockLayout l = layoutTitleBlock(song(false), big, 1000);
    EXPECT_EQ(l.titleAreaHeight, 76);
    EXPECT_EQ(l.height, 76);
    ASSERT_TRUE(l.titleBox.has_value());
    EXPECT_EQ(*l.titleBox, QRectF(0, 4, 1000, 66));
    const TitleBlockText* title = textOf(l, QStringLiteral("Autumn Song"));
    // Goes from the baseline back up to the top of the line box; half a line box further down must
    // be the middle of the title box, 4 + 66 / 2 = 37.
    const double boxTop = title->baseline.y() - title->style.baselineInBox();
    EXPECT_NEAR(boxTop + title->style.lineBox() / 2, 4 + 33, 1e-6);
}

struct MetaCase {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters and digits.
    const char* name;
    QString title;
    QString playStyle;
    SongFeel feel;
    double sideTop;    // top of the meta column and the composer
    double metaHeight; // of the column
};

class MetaColumn : public PrintTitleBlockTest, public ::testing::WithParamInterface<MetaCase> {};

// The meta column and the composer share one top edge: 12 with a title, 4 without. A title of
// spaces counts as a title, because only an empty string is treated as missing.
TEST_P(MetaColumn, StartsBelowTheTitleAndFollowsItsLines) {
    const MetaCase& c = GetParam();
    TitleBlockInputs in = song(true);
    in.title = c.title;
    in.playStyle = c.playStyle;
    in.feel = c.feel;
    const TitleBlockLayout l = layoutTitleBlock(in, look(), kColumn);
    ASSERT_TRUE(l.metaBox.has_value());
    EXPECT_NEAR(l.metaBox->top(), c.sideTop, 1e-9);
    EXPECT_NEAR(l.metaBox->height(), c.metaHeight, 1e-9);
    EXPECT_EQ(l.metaBox->left(), 0);
    EXPECT_NEAR(l.composerBox->top(), c.sideTop, 1e-9);
    // Compares the layout's height with titleBlockHeightFor, which gets no texts, only whether
    // they are present, so the two calculations can't drift apart.
    EXPECT_NEAR(l.height, titleBlockHeightFor(c.feel, !c.playStyle.isEmpty(), !c.title.isEmpty(), true, 34),
                1e-9);
    // The block always holds its meta column.
    EXPECT_LE(l.metaBox->bottom() + 6, l.height + 1e-9);
}

// Heights add up line by line with gaps of 2. "titled" is 19.088 for the play style, 21.474 for
// the tempo and 21.474 for time signature and key, 66.036 in all. Without a play style its line
// and one gap go, leaving 44.948. Swing raises the tempo line to 29.119.
INSTANTIATE_TEST_SUITE_P(
    Table, MetaColumn,
    ::testing::Values(
        MetaCase{"titled", "Song", "Ballad", SongFeel::none, 12, 19.088 + 2 + 21.474 + 2 + 21.474},
        MetaCase{"untitled", "", "Ballad", SongFeel::none, 4, 19.088 + 2 + 21.474 + 2 + 21.474},
        MetaCase{"noPlayStyle", "Song", "", SongFeel::none, 12, 21.474 + 2 + 21.474},
        MetaCase{"spacesAreATitle", "  ", "", SongFeel::none, 12, 44.948},
        MetaCase{"swing", "Song", "Swing", SongFeel::swing, 12, 19.088 + 2 + 29.119 + 2 + 21.474}),
    [](const auto& info) { return std::string(info.param.name); });

// A straight feel is a text 14 to the right of the tempo on the same baseline, while swing
// reserves a point for an equation at that same distance. With no feel, neither may appear.
TEST_F(PrintTitleBlockTest, FeelAfterTheTempo) {
    TitleBlockInputs in = song(true);
    in.feel = SongFeel::straight;
    const TitleBlockLayout straight = layoutTitleBlock(in, look(), kColumn);
    const TitleBlockText* tempo = textOf(straight, QStringLiteral(" = 96"));
    const TitleBlockText* feel = textOf(straight, QStringLiteral("straight 8ths"));
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(feel, nullptr);
    EXPECT_NEAR(feel->baseline.x(), tempo->baseline.x() + tempo->width + 14, 1e-6);
    EXPECT_EQ(feel->baseline.y(), tempo->baseline.y());
    EXPECT_EQ(feel->style.size, 15.3);
    EXPECT_FALSE(straight.feelEquationAt.has_value());

    in.feel = SongFeel::none;
    const TitleBlockLayout none = layoutTitleBlock(in, look(), kColumn);
    EXPECT_EQ(textOf(none, QStringLiteral("straight 8ths")), nullptr);
    EXPECT_FALSE(none.feelEquationAt.has_value());

    in.feel = SongFeel::swing;
    const TitleBlockLayout swing = layoutTitleBlock(in, look(), kColumn);
    ASSERT_TRUE(swing.feelEquationAt.has_value());
    const TitleBlockText* swingTempo = textOf(swing, QStringLiteral(" = 96"));
    // The 7.645 by which the baseline drops equals the growth of the line from 21.474 to 29.119,
    // so all the extra height lies above the baseline.
    EXPECT_NEAR(swing.feelEquationAt->x(), swingTempo->baseline.x() + swingTempo->width + 14, 1e-6);
    // The tempo line stands lower with swing: its baseline is 24.565 below the line's top.
    EXPECT_NEAR(swingTempo->baseline.y() - tempo->baseline.y(), 24.565 - 16.92, 1e-9);
}

TEST_F(PrintTitleBlockTest, TimeSignatureAndKeyLine) {
    const TitleBlockLayout l = layoutTitleBlock(song(true), look(), kColumn);
    const QString key = CvStrings(AppLanguage::en).keyNameLabel(QStringLiteral("Es-Dur"), true);
    // An empty label would let the search below succeed on a line that lacks its key.
    ASSERT_FALSE(key.isEmpty());
    const TitleBlockText* line = textOf(l, QStringLiteral("3/4 \u2212 ") + key);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->style.size, 18);
    // The last meta line: its baseline 0.94 of its size below its top, its box ending the column.
    EXPECT_NEAR(line->baseline.y() + (1.193 - 0.94) * 18, l.metaBox->bottom(), 1e-9);
}

TEST_F(PrintTitleBlockTest, FamilyFollowsThePrintLook) {
    EXPECT_EQ(titleBlockFontFamily(PrintModeVariant::off), QStringLiteral("IBM Plex Sans"));
    EXPECT_EQ(titleBlockFontFamily(PrintModeVariant::formal), QStringLiteral("Norfolk PlainChords Std"));
    EXPECT_EQ(titleBlockFontFamily(PrintModeVariant::handwritten), QStringLiteral("PetalumaScript"));
    const TitleBlockLayout l = layoutTitleBlock(song(true), look(PrintModeVariant::handwritten), kColumn);
    for (const TitleBlockText& t : l.texts) {
        if (t.style.families != QStringList{QStringLiteral("Petaluma")}) { // the metronome glyph
            EXPECT_EQ(t.style.families, QStringList{QStringLiteral("PetalumaScript")})
                << t.text.toStdString();
        }
        // The colour is checked outside the condition, so it applies to the metronome glyph as
        // well.
        EXPECT_EQ(t.style.color, QColor::fromRgba(0xFF1A1A1A));
    }
}

// The boxes must be unset rather than empty rectangles, so that callers can tell a missing text by
// has_value().
TEST_F(PrintTitleBlockTest, EmptyTitleAndComposerDrawNothingThere) {
    TitleBlockInputs in = song(false);
    in.title.clear();
    in.composer.clear();
    const TitleBlockLayout l = layoutTitleBlock(in, look(PrintModeVariant::off), 1176);
    EXPECT_TRUE(l.texts.isEmpty());
    EXPECT_FALSE(l.titleBox.has_value());
    EXPECT_FALSE(l.composerBox.has_value());
}

// Every field differs from song()'s value, and `print` comes from the second argument because it
// is not part of the song.
TEST_F(PrintTitleBlockTest, InputsOfASong) {
    const SongPtr s = Song::make({.title = QStringLiteral("T"),
                                  .composer = QStringLiteral("C"),
                                  .tempoBpm = 140,
                                  .playStyle = QStringLiteral("Bossa"),
                                  .feel = SongFeel::straight,
                                  .timeSigNumerator = 6,
                                  .timeSigDenominator = 8,
                                  .keyName = QStringLiteral("a-Moll")});
    const TitleBlockInputs in = TitleBlockInputs::ofSong(*s, true);
    EXPECT_EQ(in, (TitleBlockInputs{.title = QStringLiteral("T"),
                                    .composer = QStringLiteral("C"),
                                    .tempo = 140,
                                    .numerator = 6,
                                    .denominator = 8,
                                    .keyName = QStringLiteral("a-Moll"),
                                    .playStyle = QStringLiteral("Bossa"),
                                    .feel = SongFeel::straight,
                                    .print = true}));
}

// The block over white paper, as wide as its column, with the page's left margin.
QImage renderTitle(const TitleBlockInputs& in, const TitleBlockLook& l) {
    const double pad = sheetLeftPad(in.print);
    PrintTitleBlock block;
    // Inputs go in before height() is read below, since the image is sized from the resulting
    // layout.
    block.setInputs(in, l, 1300 - pad - 36);
    // Rounds up so that a fractional height such as 84.036 isn't cut off; the extra 16 leave 8
    // above, through the translation, and 8 below.
    QImage image(1300, int(std::ceil(block.height())) + 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(pad, 8);
    block.paint(&p, nullptr, nullptr);
    // Ends painting first, so that no painter is still active on the image when it is returned.
    p.end();
    return image;
}

TEST_F(PrintTitleBlockTest, PicturesMatchTheirReferences) {
    TitleBlockInputs swing = song(true);
    swing.feel = SongFeel::swing;
    swing.title = QStringLiteral("Night Train Blues");
    swing.playStyle = QStringLiteral("Medium Swing");
    swing.tempo = 132;
    // The denominator stays 4 from song(), so this picture shows 4/4.
    swing.numerator = 4;
    swing.keyName = QStringLiteral("B-Dur");
    test::expectMatchesReference(renderTitle(song(false), look(PrintModeVariant::off)),
                                 QStringLiteral("title_screen"));
    test::expectMatchesReference(renderTitle(song(true), look(PrintModeVariant::formal)),
                                 QStringLiteral("title_print_formal"));
    test::expectMatchesReference(renderTitle(swing, look(PrintModeVariant::handwritten)),
                                 QStringLiteral("title_print_handwritten"));
}

TEST_F(PrintTitleBlockTest, ItemFollowsItsInputs) {
    QGraphicsScene scene;
    auto* block = new PrintTitleBlock;
    // The scene takes ownership, so the block is not deleted here.
    scene.addItem(block);
    block->setInputs(song(false), look(PrintModeVariant::off), 1176);
    EXPECT_EQ(block->height(), 64);
    EXPECT_GE(block->boundingRect().width(), 1176);
    block->setInputs(song(true), look(), kColumn);
    // The titled column starts at 12, is 66.036 high and has 6 below it: 84.036.
    EXPECT_NEAR(block->height(), 84.036, 1e-9);
    EXPECT_TRUE(block->layout().metaBox.has_value());
}

} // namespace
} // namespace cv
