// The screen header left of the first line: its content in both clefs, the key text, hover colour,
// taps anywhere in its box, fitting into a small box; and the repaint boundary of a bar's notation.
#include "page/head_bar.h"

#include "i18n/cv_strings.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "theme/cv_colors.h"
#include "widgets/widget_test_app.h"

#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace cv;

namespace {

class HeadBarTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty()); }
};

HeadBarInputs threeFlats() {
    return {.flats = 3, .timeSigNumerator = 3, .timeSigDenominator = 4, .keyName = QStringLiteral("Es-Dur")};
}

QList<Argb> colours(const DisplayList& items) {
    QList<Argb> out;
    for (const DrawItem& i : items) {
        if (!out.contains(i.color)) out << i.color;
    }
    return out;
}

QImage render(HeadBar& bar) {
    QImage image(bar.boundingRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    bar.paint(&p, nullptr, nullptr);
    p.end();
    return image;
}

// An item that takes hover events and notes the first one.
class HoverProbe : public QGraphicsRectItem {
  public:
    explicit HoverProbe(const QRectF& r) : QGraphicsRectItem(r) { setAcceptHoverEvents(true); }
    bool entered = false;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override { entered = true; }
};

// A view of one item, shown offscreen, for driving it with the mouse.
struct Stage {
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    explicit Stage(QGraphicsItem* item) {
        scene.addItem(item);
        scene.setSceneRect(-20, -20, 200, 200);
        view.setFixedSize(260, 260);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QPoint at(QPointF scenePoint) const { return view.mapFromScene(scenePoint); }
};

} // namespace

TEST_F(HeadBarTest, KeyTextNamesTheKeyWithItsCountAndTransposition) {
    HeadBar bar(threeFlats(), {});
    const QString label = CvStrings(AppLanguage::de).keyNameLabel(QStringLiteral("Es-Dur"), false);
    EXPECT_EQ(bar.keyText(), label + QStringLiteral(" (3\u266D)"));
    HeadBarInputs up = threeFlats();
    up.transpose = 1;
    bar.setInputs(up);
    EXPECT_EQ(bar.keyText(), label + QStringLiteral(" (3\u266D) \u00B7 +1"));
    // An instrument's interval shows the instrument's badge instead of the count.
    up.transpose = 2;
    bar.setInputs(up);
    EXPECT_EQ(bar.keyText(), label + QStringLiteral(" (3\u266D) \u00B7 B\u266D"));
    bar.setInputs({.keyName = QStringLiteral("C-Dur")});
    EXPECT_EQ(bar.keyText(), CvStrings(AppLanguage::de).keyNameLabel(QStringLiteral("C-Dur"), false));
}

TEST_F(HeadBarTest, HoverTurnsItIntoTheAccentColourAndATapAnywhereOpensTheHeader) {
    int taps = 0;
    auto* bar = new HeadBar(threeFlats(), [&] { ++taps; });
    bar->setSize({100, 120});
    Stage stage(bar);
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(colours(bar->displayList()), QList<Argb>{withAlpha(kInk, 0.55)});

    QTest::mouseMove(stage.view.viewport(), stage.at({50, 60}));
    QTRY_VERIFY(bar->hovered());
    EXPECT_EQ(colours(bar->displayList()), QList<Argb>{CvColors::accent().rgba()});

    // A corner holds no ink, and still takes the tap.
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at({3, 3}));
    EXPECT_EQ(taps, 1);
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at({50, 60}));
    EXPECT_EQ(taps, 2);

    QTest::mouseMove(stage.view.viewport(), stage.at({170, 170}));
    QTRY_VERIFY(!bar->hovered());
    QTest::mouseClick(stage.view.viewport(), Qt::LeftButton, {}, stage.at({170, 170}));
    EXPECT_EQ(taps, 2);
}

TEST_F(HeadBarTest, WithoutATapHandlerItIsAPlainPicture) {
    auto* bar = new HeadBar(threeFlats(), {});
    bar->setSize({100, 120});
    Stage stage(bar);
    EXPECT_FALSE(bar->hasCursor());
    EXPECT_EQ(bar->acceptedMouseButtons(), Qt::NoButton);
    // The move has reached the scene once a hover-taking probe under the pointer heard it.
    auto* probe = new HoverProbe(QRectF(40, 50, 20, 20));
    stage.scene.addItem(probe);
    probe->setZValue(-1);
    QTest::mouseMove(stage.view.viewport(), stage.at({50, 60}));
    QTRY_VERIFY(probe->entered);
    EXPECT_FALSE(bar->hovered());
    EXPECT_EQ(colours(bar->displayList()), QList<Argb>{withAlpha(kInk, 0.55)});

    const PrintHeaderLeading plain({});
    EXPECT_FALSE(plain.hasCursor());
    EXPECT_EQ(plain.acceptedMouseButtons(), Qt::NoButton);
    const PrintHeaderLeading tappable([] {});
    EXPECT_EQ(tappable.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(HeadBarTest, ContentIsScaledDownToFitItsBoxAndCentred) {
    HeadBar bar(threeFlats(), {});
    const auto inkBox = [](const DisplayList& items) {
        QRectF box;
        for (const DrawItem& i : items) {
            const QRectF r =
                i.kind == DrawItem::Kind::glyph ? QRectF(i.at, QSizeF(1, 1)) : QRectF(i.at, QSizeF(0, 0));
            box = box.isNull() ? r : box.united(r);
        }
        return box;
    };
    bar.setSize({200, 200});
    const QRectF large = inkBox(bar.displayList());
    bar.setSize({40, 40});
    const QRectF small = inkBox(bar.displayList());
    EXPECT_LT(small.width(), large.width() * 0.6);
    EXPECT_LE(small.width(), 40);
    EXPECT_NEAR(small.center().x(), 20, 6);
    // The text is never magnified beyond its size when the box is large.
    for (const DrawItem& i : bar.displayList()) {
        if (i.kind == DrawItem::Kind::text) {
            EXPECT_LT(i.size, 15);
        }
    }
    bar.setSize({200, 200});
    for (const DrawItem& i : bar.displayList()) {
        if (i.kind == DrawItem::Kind::text) {
            EXPECT_EQ(i.size, 15);
        }
    }
}

TEST_F(HeadBarTest, PicturesOfBothClefs) {
    const QString outDir = QStringLiteral(CV_BUILD_DIR "/sheet-view-images");
    QDir().mkpath(outDir);
    struct Case {
        const char* name;
        HeadBarInputs inputs;
        bool hovered;
    };
    const Case cases[] = {
        {"head_bar_treble_three_flats", threeFlats(), false},
        {"head_bar_bass_four_sharps",
         {.sharps = 4,
          .timeSigNumerator = 6,
          .timeSigDenominator = 8,
          .keyName = "cis-Moll",
          .bassClef = true},
         false},
        {"head_bar_no_key_transposed",
         {.keyName = "C-Dur", .transpose = 2, .internationalNames = true},
         false},
    };
    for (const Case& c : cases) {
        HeadBar bar(c.inputs, {});
        bar.setSize({110, 120});
        const QImage image = render(bar);
        ASSERT_TRUE(image.save(outDir + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".png")));
        // Ink falls inside the box: the content fits.
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                inked += qGray(image.pixel(x, y)) < 200;
        }
        EXPECT_GT(inked, 200) << c.name;
    }
}

namespace {

// Counts its paints; may reach into its neighbour's box like glyphs do.
class CountingItem : public QGraphicsItem {
  public:
    explicit CountingItem(QRectF box) : m_box(box) {}
    QRectF boundingRect() const override { return m_box; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        ++paints;
        p->fillRect(m_box, QColor(0, 0, 0, 40));
    }
    int paints = 0;

  private:
    QRectF m_box;
};

} // namespace

TEST_F(HeadBarTest, ABarsNotationRepaintsApartFromItsNeighbourOnScreenOnly) {
    for (const bool print : {false, true}) {
        auto* bar = new CountingItem({0, 0, 100, 60});
        auto* neighbour = new CountingItem({80, 0, 100, 60}); // overlaps the bar's right end
        editEbene(*bar, print);
        EXPECT_EQ(bar->cacheMode(), print ? QGraphicsItem::NoCache : QGraphicsItem::DeviceCoordinateCache);
        QGraphicsScene scene;
        scene.addItem(bar);
        scene.addItem(neighbour);
        QGraphicsView view(&scene);
        view.setFixedSize(260, 120);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Once the bar has painted, a cached bar never paints again for a pass over its region.
        QTRY_VERIFY(bar->paints > 0 && neighbour->paints > 0);
        const int before = bar->paints;
        const int neighbourBefore = neighbour->paints;
        neighbour->update();
        // The pass that repaints the neighbour is over: whatever the bar paints in it has been painted.
        QTRY_VERIFY(neighbour->paints > neighbourBefore);
        if (print) {
            EXPECT_GT(bar->paints, before) << "without a boundary the overlapped bar paints again";
        } else {
            EXPECT_EQ(bar->paints, before) << "the boundary keeps the bar's paint";
        }
    }
}
