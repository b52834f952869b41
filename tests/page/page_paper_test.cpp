// The paper's shadow in a dark scheme: drawn from small kept pictures, it must look like the
// drop-shadow effect it stands for at any zoom, and presses into it do not reach the paper.

#include "page/page_paper.h"

#include "support/image_compare.h"
#include "support/process_values.h"
#include "theme/cv_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

constexpr double kPaperWidth = 420;
constexpr double kPaperHeight = 300;

// `scene` around a paper at the origin, `zoom` screen pixels per unit, on white: the workspace's
// dark colour would hide most of a shadow's faults within the pictures' tolerance.
QImage shotOf(QGraphicsScene& scene, double zoom) {
    const QRectF area(-60, -60, kPaperWidth + 120, kPaperHeight + 120);
    QImage image((area.size() * zoom).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), area);
    return image;
}

struct PaperShadowCase {
    CvSchemeName scheme;
    double zoom;
};

class PagePaperShadow : public testing::TestWithParam<PaperShadowCase> {};

TEST_P(PagePaperShadow, LooksLikeTheDropShadowEffect) {
    const ProcessValuesGuard guard;
    DisplayValues::setActiveScheme(GetParam().scheme);
    const double zoom = GetParam().zoom;

    QGraphicsScene drawn;
    auto* paper = new PagePaper(PagePaper::Layer::background);
    paper->setPage(kPaperWidth, kPaperHeight, false);
    drawn.addItem(paper);
    EXPECT_EQ(paper->showsShadow(), !CvColors::istHell());

    // The paper as the effect draws it: a sheet-coloured page, in a dark scheme with the effect.
    QGraphicsScene effect;
    auto* page = new QGraphicsRectItem(0, 0, kPaperWidth, kPaperHeight);
    page->setPen(Qt::NoPen);
    page->setBrush(CvColors::sheet());
    if (!CvColors::istHell()) page->setGraphicsEffect(PagePaper::makeShadowEffect().release());
    effect.addItem(page);

    const QImage actual = shotOf(drawn, zoom);
    const QImage expected = shotOf(effect, zoom);
    EXPECT_TRUE(picturesMatch(actual, expected)) << worstTileDifference(actual, expected);
    if (!picturesMatch(actual, expected)) {
        actual.save(QStringLiteral("page_paper_shadow_drawn.png"));
        expected.save(QStringLiteral("page_paper_shadow_effect.png"));
    }
    // Just below the paper, where the shadow is darkest, it darkens the ground in a dark scheme.
    const QPoint below((kPaperWidth / 2 + 60) * zoom, (kPaperHeight + 60) * zoom + 3);
    EXPECT_EQ(actual.pixelColor(below) != QColor(Qt::white), !CvColors::istHell());
    if (qEnvironmentVariableIsSet("CV_KEEP_SHOTS")) {
        actual.save(QStringLiteral("page_paper_shadow_drawn_%1.png").arg(zoom));
        expected.save(QStringLiteral("page_paper_shadow_effect_%1.png").arg(zoom));
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, PagePaperShadow,
                         testing::Values(PaperShadowCase{CvSchemeName::dunkel, 1.0},
                                         PaperShadowCase{CvSchemeName::dunkel, 0.6},
                                         PaperShadowCase{CvSchemeName::dunkel, 1.7},
                                         PaperShadowCase{CvSchemeName::hell, 1.0}));

TEST(PagePaper, PressesIntoTheShadowDoNotReachThePaper) {
    const ProcessValuesGuard guard;
    DisplayValues::setActiveScheme(CvSchemeName::dunkel);
    QGraphicsScene scene;
    auto* paper = new PagePaper(PagePaper::Layer::background);
    paper->setPage(kPaperWidth, kPaperHeight, false);
    scene.addItem(paper);
    ASSERT_TRUE(paper->showsShadow());
    EXPECT_TRUE(paper->boundingRect().contains(QPointF(kPaperWidth / 2, kPaperHeight + 20)));
    EXPECT_EQ(scene.itemAt(QPointF(kPaperWidth / 2, kPaperHeight + 20), QTransform()), nullptr);
    EXPECT_EQ(scene.itemAt(QPointF(-20, kPaperHeight / 2), QTransform()), nullptr);
    EXPECT_EQ(scene.itemAt(QPointF(kPaperWidth / 2, kPaperHeight / 2), QTransform()), paper);

    // A switch to a light scheme takes the shadow away with the room it took.
    DisplayValues::setActiveScheme(CvSchemeName::hell);
    paper->applyShadow();
    EXPECT_FALSE(paper->showsShadow());
    EXPECT_EQ(paper->boundingRect(), QRectF(0, 0, kPaperWidth, kPaperHeight));
}

} // namespace
