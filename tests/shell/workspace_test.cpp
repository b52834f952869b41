#include "shell/cv_workspace.h"
#include "shell_fixture.h"

#include "page/bar_view.h"
#include "support/process_values.h"
#include "theme/cv_scheme.h"
#include "widgets/cv_theme_applier.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QWheelEvent>

using namespace cv;
using namespace cv::test;

namespace {

struct ShownWorkspace {
    ShellFixture f;
    CvWorkspace* workspace;
    DokumentTab& tab;
    ShownWorkspace() : workspace(nullptr), tab(f.shell->activeTab()) {
        workspace = f.shell->workspaceOf(tab);
        f.shell->resize(1000, 700);
        f.shell->show();
        runPosted();
        f.frames.flush();
        runPosted();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
        QTest::keyClick(workspace->view(), k, m);
        runPosted();
    }
};

} // namespace

TEST(Workspace, ReportsItsWidthAndFitsTheSheetToIt) {
    ShownWorkspace s;
    const double viewport = s.workspace->view()->viewport()->width();
    EXPECT_DOUBLE_EQ(s.workspace->availableWidth(), viewport - 28);
    EXPECT_DOUBLE_EQ(s.tab.zoom().availableWidth(), viewport - 28);
    EXPECT_TRUE(s.tab.zoom().fitMode());
    EXPECT_FALSE(s.workspace->layoutNow().wide);
    EXPECT_EQ(s.workspace->view()->horizontalScrollBar()->maximum(), 0)
        << "a fitted sheet needs no sideways scrolling";
    EXPECT_TRUE(s.workspace->initialCentringDone());
}

TEST(Workspace, ZoomKeysStepResetAndFit) {
    ShownWorkspace s;
    s.key(Qt::Key_0);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.0);
    EXPECT_FALSE(s.tab.zoom().fitMode());
    EXPECT_TRUE(s.workspace->layoutNow().wide);
    // The sheet's start at the left edge of the view, inside the content's inset.
    QGraphicsView& view = *s.workspace->view();
    EXPECT_EQ(view.mapFromScene(QPointF(0, 0)).x(), ScaledSheetLayout::kInsetX);
    EXPECT_EQ(view.horizontalScrollBar()->value() - view.horizontalScrollBar()->minimum(), 1500);

    // Without a pointer over the sheet a zoom key keeps the point at (width / 2, 100) in place.
    const QPoint anchor(static_cast<int>(ScaledSheetLayout::kInsetX + s.workspace->availableWidth() / 2),
                        100);
    const QPointF under = view.mapToScene(anchor);
    s.key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.05);
    s.f.frames.flush();
    EXPECT_NEAR(view.mapToScene(anchor).x(), under.x(), 1.5) << "the point under the anchor stays";
    EXPECT_NEAR(view.mapToScene(anchor).y(), under.y(), 1.5);
    s.key(Qt::Key_Minus);
    EXPECT_NEAR(s.tab.zoom().zoom(), 1.0, 1e-12);
    s.key(Qt::Key_Equal);
    EXPECT_NEAR(s.tab.zoom().zoom(), 1.0, 1e-12) << "equals zooms only with the US layout";
    s.f.settings.setKeyboardLayout(KeyboardLayout::us);
    s.key(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.05);

    s.tab.zoom().setZoom(2.0);
    s.key(Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 2.0) << "at the limit nothing changes";

    s.key(Qt::Key_1);
    EXPECT_TRUE(s.tab.zoom().fitMode());
    EXPECT_FALSE(s.workspace->layoutNow().wide);
}

namespace {

// How often each page and all its bars were built so far, per tab.
struct Builds {
    int page = 0;
    int bars = 0;
    int barCount = 0;
    friend bool operator==(const Builds&, const Builds&) = default;
    friend void PrintTo(const Builds& b, std::ostream* os) {
        *os << "page " << b.page << ", bars " << b.bars << " over " << b.barCount;
    }
};

std::vector<Builds> buildsOf(ShellFixture& f) {
    std::vector<Builds> all;
    for (int t = 0; t < f.shell->tabCount(); ++t) {
        HostedPage& page = f.page(t);
        Builds b{.page = page.buildCount()};
        for (QGraphicsItem* item : page.scene()->items()) {
            if (auto* bar = dynamic_cast<BarView*>(item)) {
                b.bars += bar->buildCount();
                ++b.barCount;
            }
        }
        all.push_back(b);
    }
    return all;
}

} // namespace

TEST(Workspace, ZoomingRebuildsNoPageAndNoBarInAnyTab) {
    ShellFixture f;
    f.shell->resize(1000, 700);
    f.shell->show();
    f.settle();
    f.shell->dateiInTabOeffnen(f.songFile(QStringLiteral("a.cvt"), QStringLiteral("A")));
    f.settle();
    f.shell->dateiInTabOeffnen(f.songFile(QStringLiteral("b.cvt"), QStringLiteral("B")));
    f.settle();
    ASSERT_EQ(f.shell->tabCount(), 2);
    CvWorkspace& workspace = *f.shell->workspaceOf(f.shell->activeTab());
    ZoomController& zoom = f.shell->activeTab().zoom();
    QList<QPointer<QShortcut>> shortcuts;
    for (QShortcut* k : workspace.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        shortcuts.append(k);
    const std::vector<Builds> before = buildsOf(f);
    for (const Builds& b : before)
        ASSERT_GT(b.barCount, 0) << "each page shows its bars";

    // A zoom key, a zoom from the page's side, a reset and fit to width, then a window resize in fit mode.
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const auto shiftWheel = [&](int angleY) {
        QWidget* viewport = workspace.view()->viewport();
        const QPointF at(300, 200);
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angleY), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    };
    const std::vector<Step> steps{
        {"zoom key", [&] { QTest::keyClick(workspace.view(), Qt::Key_Plus, Qt::ControlModifier); }},
        {"shift and wheel", [&] { shiftWheel(120); }},
        {"shift and wheel back", [&] { shiftWheel(-120); }},
        {"zoom level", [&] { zoom.setZoom(1.5); }},
        {"reset", [&] { QTest::keyClick(workspace.view(), Qt::Key_0, Qt::ControlModifier); }},
        {"fit width", [&] { QTest::keyClick(workspace.view(), Qt::Key_1, Qt::ControlModifier); }},
        {"resize in fit mode", [&] { f.shell->resize(1300, 700); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const double was = zoom.zoom();
        step.act();
        f.settle();
        EXPECT_NE(zoom.zoom(), was) << "the step zooms";
        EXPECT_DOUBLE_EQ(workspace.view()->transform().m11(), zoom.zoom()) << "as the view's transform";
        EXPECT_DOUBLE_EQ(f.settings.settings().zoomLevel, zoom.zoom()) << "and is kept in the settings";
        EXPECT_EQ(buildsOf(f), before) << "no page and no bar is built again";
    }
    for (const QPointer<QShortcut>& k : shortcuts)
        EXPECT_FALSE(k.isNull()) << "the zoom keys outlive the settings change they caused";
}

// The PDF export runs in print preview at 100 % and the workspace gives the look and the zoom back,
// the zoom without its fit mode.
TEST(Workspace, APdfExportDrawsAtFullSizeInPrintPreviewAndGivesBothBack) {
    ShownWorkspace s;
    ASSERT_TRUE(s.tab.zoom().fitMode());
    const double fitted = s.tab.zoom().zoom();
    ASSERT_NE(fitted, 1.0);
    s.tab.buses().pdfExport.requestExport();
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.0);
    EXPECT_NE(s.tab.printMode().variant(), PrintModeVariant::off);
    for (int i = 0; i < 4; ++i)
        s.f.settle();
    ASSERT_EQ(s.f.fileDialogs.openCount(), 1);
    EXPECT_TRUE(s.workspace->page().isPrint());
    const QString target = s.f.dir.filePath(QStringLiteral("sheet"));
    ASSERT_TRUE(s.f.fileDialogs.answer(target));
    s.f.settle();
    EXPECT_TRUE(QFileInfo(target + QStringLiteral(".pdf")).size() > 1000);
    EXPECT_EQ(s.tab.printMode().variant(), PrintModeVariant::off);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), fitted);
    EXPECT_FALSE(s.tab.zoom().fitMode());

    // From print preview at 100 %: nothing to switch, nothing to give back.
    s.tab.zoom().setZoom(1.0);
    s.tab.printMode().setVariant(PrintModeVariant::formal);
    s.f.settle();
    s.tab.buses().pdfExport.requestExport();
    for (int i = 0; i < 4; ++i)
        s.f.settle();
    ASSERT_TRUE(s.f.fileDialogs.answer(std::nullopt));
    s.f.settle();
    EXPECT_EQ(s.tab.printMode().variant(), PrintModeVariant::formal);
    EXPECT_DOUBLE_EQ(s.tab.zoom().zoom(), 1.0);
}

// The view tells the page what it shows: a song far longer than the window has the bars near the
// shown part built, and scrolling to its end builds the last ones.
TEST(Workspace, ScrollingALongSongBuildsTheBarsThatComeIntoView) {
    ShownWorkspace s;
    HostedPage& page = s.workspace->page();
    const int bars = 4 * (HostedPage::kLazyLines + 30);
    SongFields fields;
    for (int i = 0; i < bars; ++i)
        fields.bars.append(Bar::make());
    page.setSong(Song::make(std::move(fields)));
    for (int i = 0; i < 4; ++i)
        s.f.settle();
    EXPECT_NE(page.barView(0), nullptr);
    EXPECT_EQ(page.barView(bars - 1), nullptr);
    // Scrolled to the page's last line.
    s.workspace->view()->centerOn(QPointF(400, page.heightPx() - 200));
    for (int i = 0; i < 4; ++i)
        s.f.settle();
    EXPECT_NE(page.barView(bars - 1), nullptr);
    EXPECT_EQ(page.barView(bars / 2), nullptr);
}

// A click on the workspace that no part of the sheet takes gives the focus back to the sheet, away
// from a chord field being edited; the first such click after a mark was placed, and any in note
// entry, leave it there.
TEST(Workspace, TheFirstBackgroundClickAfterAPlacedMarkLeavesTheFocus) {
    const struct {
        const char* what;
        bool placeMark;
        bool noteEdit;
        QList<bool> fieldKeepsFocus; // per background click
    } cases[] = {
        {"no mark placed", false, false, {false}},
        {"a mark placed", true, false, {true, false}},
        {"in note entry", false, true, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShownWorkspace s;
        HostedPage& page = s.workspace->page();
        page.setSong(
            Song::make({.bars = {Bar::make(), Bar::make(), Bar::make(), Bar::make()}, .barsPerLine = 4}));
        s.f.settle();
        QGraphicsView& view = *s.workspace->view();
        const auto clickScene = [&](QPointF scenePoint) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(scenePoint));
            s.f.settle();
        };
        if (c.placeMark) {
            s.tab.markerPlace().activate(MarkerKind::segno);
            s.f.settle();
            const auto* bar = qobject_cast<const BarView*>(page.barView(2));
            ASSERT_NE(bar, nullptr);
            clickScene(bar->mapToScene(bar->boundingRect().center()));
            ASSERT_TRUE(page.song()->bars[2]->segnoMarker);
        }
        // A chord field opened in bar 1.
        auto* bar = qobject_cast<BarView*>(page.barView(1));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->chordsRow(), nullptr);
        QGraphicsObject* gap = bar->chordsRow()->cell(bar->chordsRow()->segments().first().key());
        ASSERT_NE(gap, nullptr);
        clickScene(gap->mapToScene(gap->boundingRect().center()));
        if (c.noteEdit) {
            s.tab.noteEdit().toggle();
            s.f.settle();
        }
        QGraphicsItem* field = view.scene()->focusItem();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(view.hasFocus());

        const QPoint background(3, view.viewport()->height() / 2);
        ASSERT_TRUE(view.items(background).isEmpty());
        for (const bool keeps : c.fieldKeepsFocus) {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, background);
            s.f.settle();
            EXPECT_EQ(view.scene()->focusItem() == field, keeps);
            EXPECT_TRUE(view.hasFocus());
        }
    }
}

TEST(Workspace, ASchemeSwitchEasesTheWorkspaceAroundTheSheetIntoTheNewSchemeWithoutARebuild) {
    const ProcessValuesGuard guard;
    ShownWorkspace s;
    std::chrono::milliseconds now{1000};
    CvThemeBinding binding(*qApp, s.f.settings, s.f.frames, [&now] { return now; });
    const int builds = s.workspace->page().buildCount();
    QGraphicsView& view = *s.workspace->view();
    // Beside the sheet, within the content's inset. Towards the light scheme, which shows no paper
    // shadow there. What the window shows: the fade lies over the window's contents.
    const QPoint beside = view.viewport()->mapTo(view.window(), QPoint(2, view.viewport()->height() / 2));
    const auto shown = [&] { return view.window()->grab().toImage().pixel(beside); };
    const auto at = [&](int ms) {
        now += std::chrono::milliseconds(ms);
        s.f.frames.flush();
        runPosted();
    };
    // The window is larger than a frame paints anew: it takes its new look a band a frame before the
    // fade and gives the bands back a frame each after it, frames that take no time of the clock.
    const auto bandFrames = [&] {
        for (int frame = 0; frame < 16 && (binding.preparing() || binding.givingBack()); ++frame)
            at(0);
    };
    if (DisplayValues::activeScheme() != CvSchemeName::dunkel) {
        s.f.settings.setSchemeName(CvSchemeName::dunkel);
        bandFrames();
        at(200);
        bandFrames();
    }
    ASSERT_FALSE(binding.transitioning());

    s.f.settings.setSchemeName(CvSchemeName::hell);
    bandFrames();
    for (const auto& [ms, expected] :
         {std::pair{0, kCvSchemeDunkel.workBg},
          std::pair{100, blendSchemes(kCvSchemeDunkel, kCvSchemeHell, 0.5).workBg},
          std::pair{100, kCvSchemeHell.workBg}}) {
        SCOPED_TRACE(ms);
        at(ms);
        // Mid-way the old picture lies over the new look at an 8-bit opacity: a unit of rounding
        // per channel apart from the blend of the two colours.
        const QColor got = QColor::fromRgba(shown());
        EXPECT_LE(std::abs(got.red() - expected.red()), 1) << got.name().toStdString();
        EXPECT_LE(std::abs(got.green() - expected.green()), 1) << got.name().toStdString();
        EXPECT_LE(std::abs(got.blue() - expected.blue()), 1) << got.name().toStdString();
    }
    bandFrames();
    EXPECT_FALSE(binding.transitioning());
    EXPECT_EQ(s.workspace->page().buildCount(), builds);
}
