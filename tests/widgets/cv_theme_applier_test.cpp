#include "buses/frame_scheduler.h"
#include "platform/memory_preference_store.h"
#include "settings/display_values.h"
#include "theme/cv_colors.h"
#include "theme/kept_store.h"
#include "theme/picture_cache.h"
#include "widgets/cv_theme_applier.h"
#include "widgets/small_controls.h"
#include "widgets/widget_test_app.h"

#include <QBackingStore>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace cv;

namespace {

using std::chrono::milliseconds;

// A binding on a clock the test moves, with the frames the test ends.
struct BoundTheme {
    MemoryPreferenceStore store;
    AppSettingsController settings;
    FrameScheduler frames;
    milliseconds now{5000};
    CvThemeBinding binding{*qApp, settings, frames, [this] { return now; }};

    explicit BoundTheme(CvSchemeName scheme) : settings(AppSettings{.schemeName = scheme}, store) {}
    ~BoundTheme() { DisplayValues::setActiveScheme(CvSchemeName::dunkel); }

    // Moves the clock and ends the frame, as the event loop would after that time.
    void at(milliseconds later) {
        now += later;
        frames.flush();
        QCoreApplication::processEvents();
    }
};

TEST(CvThemeBinding, SchemeChangeRestylesAnOpenWindowWithoutARestart) {
    BoundTheme bound(CvSchemeName::dunkel);
    AppSettingsController& settings = bound.settings;

    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Tempo");
    auto* button = new CvDialogButton(
        "OK", [] {}, true);
    layout->addWidget(label);
    layout->addWidget(button);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Step {
        CvSchemeName scheme;
        QRgb window;
        QRgb text;
    };
    for (const Step& s : {Step{CvSchemeName::dunkel, 0xFF292A33, 0xFFF0F0F0},
                          Step{CvSchemeName::hell, 0xFFE4E6ED, 0xFF2B2F38},
                          Step{CvSchemeName::hellRuhig, 0xFFE4E6ED, 0xFF2B2F38},
                          Step{CvSchemeName::dunkelRuhig, 0xFF292A33, 0xFFF0F0F0}}) {
        settings.setSchemeName(s.scheme);
        bound.at(CvThemeBinding::kTransition);
        EXPECT_FALSE(bound.binding.transitioning());
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), s.text);
        const QImage shot = window.grab().toImage();
        EXPECT_EQ(shot.pixel(2, 2), s.window) << int(s.scheme);
        EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
        EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QToolTip")));
    }
    // Another setting leaves the applied theme alone.
    const QString sheet = qApp->styleSheet();
    settings.setMetronomeOn(!settings.settings().metronomeOn);
    EXPECT_EQ(qApp->styleSheet(), sheet);
}

// Mid-transition a window shows its picture in the old scheme laid at opacity 1 - t over its new
// look: 8-bit pixels blended at an 8-bit opacity round apart from the blend of the two colours by
// a unit per channel, and a second switch mid-way blends such a blend again.
constexpr int kFadeRounding = 2;

::testing::AssertionResult nearColour(QRgb shown, QRgb expected) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int(shown >> shift & 0xFF) - int(expected >> shift & 0xFF)) > kFadeRounding)
            return ::testing::AssertionFailure()
                   << QString::number(shown, 16).toStdString() << " is not near "
                   << QString::number(expected, 16).toStdString();
    return ::testing::AssertionSuccess();
}

// Qt's tooltip window on show, once it is visible.
QWidget* shownTooltip() {
    QWidget* tip = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [](QWidget* w) { return w->inherits("QTipLabel") && w->isVisible(); });
        tip = it != windows.end() ? *it : nullptr;
        return tip != nullptr;
    });
    return shown ? tip : nullptr;
}

// `pixel` is `colour` laid over `background` at a coverage above `least`, as text or a border
// smoothed at its edges shows.
::testing::AssertionResult blendOver(QRgb pixel, const QColor& colour, const QColor& background,
                                     double least) {
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    const QRgb bg = background.rgb(), full = colour.rgb();
    const double coverage = double(distance(pixel, bg)) / distance(full, bg);
    const auto channel = [&](int from, int to) { return int(std::lround(from + (to - from) * coverage)); };
    const QRgb expected = qRgb(channel(qRed(bg), qRed(full)), channel(qGreen(bg), qGreen(full)),
                               channel(qBlue(bg), qBlue(full)));
    if (coverage < least || !nearColour(pixel, expected))
        return ::testing::AssertionFailure()
               << QString::number(pixel, 16).toStdString() << " is not " << colour.name().toStdString()
               << " over " << background.name().toStdString() << " (coverage " << coverage << ")";
    return ::testing::AssertionSuccess();
}

// The pixel of `shot` inside its border that stands out most from `background`.
QRgb strongestInside(const QImage& shot, const QColor& background) {
    const auto distance = [&](QRgb p) {
        return std::abs(qRed(p) - background.red()) + std::abs(qGreen(p) - background.green()) +
               std::abs(qBlue(p) - background.blue());
    };
    QRgb strongest = background.rgba();
    for (int y = 1; y < shot.height() - 1; ++y)
        for (int x = 1; x < shot.width() - 1; ++x)
            if (distance(shot.pixel(x, y)) > distance(strongest)) strongest = shot.pixel(x, y);
    return strongest;
}

TEST(CvThemeBinding, ATooltipShownAfterASwitchWearsTheNewSchemesColours) {
    BoundTheme bound(CvSchemeName::dunkel);
    // The tooltips' sheet names the palette's roles: a switch leaves it alone, and with it the
    // polish of every widget.
    const QString sheet = qApp->styleSheet();
    // From dark to light and back: each switch changes all three colours.
    for (CvSchemeName name :
         {CvSchemeName::hell, CvSchemeName::dunkelRuhig, CvSchemeName::hellRuhig, CvSchemeName::dunkel}) {
        SCOPED_TRACE(int(name));
        const CvScheme& scheme = schemeFor(name);
        bound.settings.setSchemeName(name);
        bound.at(CvThemeBinding::kTransition);
        ASSERT_FALSE(bound.binding.transitioning());
        EXPECT_EQ(qApp->styleSheet(), sheet);

        QToolTip::showText(QPoint(100, 100), QStringLiteral("Tempo HIll"));
        QWidget* tip = shownTooltip();
        ASSERT_NE(tip, nullptr);
        const QImage shot = tip->grab().toImage();
        const int h = shot.height(), w = shot.width();
        EXPECT_EQ(shot.pixel(3, h / 2), scheme.panelBg.rgba()) << "background in the padding";
        EXPECT_TRUE(blendOver(shot.pixel(w / 2, 0), scheme.borderMid, scheme.panelBg, 0.1)) << "top border";
        EXPECT_TRUE(blendOver(shot.pixel(0, h / 2), scheme.borderMid, scheme.panelBg, 0.1)) << "left border";
        EXPECT_EQ(tip->palette().color(QPalette::WindowText), scheme.text);
        // The text's stems: the text colour at nearly full coverage.
        EXPECT_TRUE(blendOver(strongestInside(shot, scheme.panelBg), scheme.text, scheme.panelBg, 0.6));

        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            return std::none_of(windows.begin(), windows.end(),
                                [](QWidget* w) { return w->inherits("QTipLabel") && w->isVisible(); });
        }));
    }
}

TEST(CvThemeBinding, ATooltipOnShowAtASwitchTakesTheNewColours) {
    BoundTheme bound(CvSchemeName::dunkel);
    QToolTip::showText(QPoint(100, 100), QStringLiteral("Tempo"));
    QWidget* tip = shownTooltip();
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(tip->grab().toImage().pixel(3, tip->height() / 2), kCvSchemeDunkel.panelBg.rgba());

    bound.settings.setSchemeName(CvSchemeName::hell);
    bound.at(CvThemeBinding::kTransition);
    ASSERT_EQ(shownTooltip(), tip);
    const QImage shot = tip->grab().toImage();
    EXPECT_EQ(shot.pixel(3, shot.height() / 2), kCvSchemeHell.panelBg.rgba());
    EXPECT_TRUE(blendOver(strongestInside(shot, kCvSchemeHell.panelBg), kCvSchemeHell.text,
                          kCvSchemeHell.panelBg, 0.6));
    QToolTip::hideText();
}

// What `window` shows on screen: its backing store, not a grab that paints it anew.
QImage onScreen(QWidget& window) {
    return static_cast<const QImage*>(window.backingStore()->paintDevice())->copy();
}

// A widget that paints from the colours on show, as the frame's bars do.
class PanelSwatch : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), CvColors::panelBg()); }
};

// The window's background as the shell paints it: from the colours on show.
class AppBackground : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), CvColors::appBg()); }
};

// A scene item that keeps a picture of itself, as the page's cached items do.
class CachedAccent : public QGraphicsRectItem {
  public:
    CachedAccent() : QGraphicsRectItem(0, 0, 40, 40) { setCacheMode(QGraphicsItem::DeviceCoordinateCache); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->fillRect(rect(), CvColors::accent());
    }
};

TEST(CvThemeBinding, ASchemeSwitchEasesEverySurfaceIntoTheNewColoursOver200Ms) {
    BoundTheme bound(CvSchemeName::dunkel);
    AppBackground window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Tempo");
    auto* swatch = new PanelSwatch;
    swatch->setFixedHeight(20);
    // A control Qt's style draws from the application's palette, as the workspace's scroll bars.
    auto* scrollBar = new QScrollBar(Qt::Horizontal);
    scrollBar->setRange(0, 100);
    scrollBar->setPageStep(10);
    scrollBar->setFixedWidth(180);
    layout->addWidget(scrollBar);
    QGraphicsScene scene(0, 0, 60, 60);
    auto* cached = new CachedAccent;
    scene.addItem(cached);
    auto* view = new QGraphicsView(&scene);
    view->setFixedSize(80, 80);
    view->setFrameStyle(QFrame::NoFrame);
    layout->addWidget(label);
    layout->addWidget(swatch);
    layout->addWidget(view);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab(); // the cached item has its picture in the old colours

    struct Shown {
        QRgb background, text, panel, accent, groove;
    };
    // The groove well away from the handle at the bar's start.
    const QPoint groove(scrollBar->width() * 3 / 4, scrollBar->height() / 2);
    const auto shown = [&] {
        const QImage shot = window.grab().toImage();
        const QPoint item = view->mapTo(&window, view->mapFromScene(cached->rect().center()));
        return Shown{shot.pixel(2, 2), label->palette().color(QPalette::WindowText).rgba(),
                     shot.pixel(swatch->mapTo(&window, swatch->rect().center())), shot.pixel(item),
                     shot.pixel(scrollBar->mapTo(&window, groove))};
    };
    const QRgb grooveBefore = shown().groove;
    struct Step {
        int afterMs;
        Shown expected;
        bool running;
    };
    // dunkel → hell, each colour channel by channel: halfway is the rounded middle.
    const std::vector<Step> steps{
        {0, {0xFF292A33, 0xFFF0F0F0, 0xFF444858, 0xFF64A2FF}, true},
        {100, {0xFF878890, 0xFF8E9094, 0xFF979AA5, 0xFF4A89E8}, true},
        {100, {0xFFE4E6ED, 0xFF2B2F38, 0xFFE9EBF1, 0xFF2F6FD0}, false},
    };
    bound.settings.setSchemeName(CvSchemeName::hell);
    std::vector<QRgb> grooves;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.afterMs);
        bound.at(milliseconds(s.afterMs));
        const Shown now = shown();
        EXPECT_TRUE(nearColour(now.background, s.expected.background));
        // The widgets hold the new palette from the switch on: the fade is in what is shown.
        if (!s.running) {
            EXPECT_EQ(now.text, s.expected.text);
        }
        EXPECT_TRUE(nearColour(now.panel, s.expected.panel));
        EXPECT_TRUE(nearColour(now.accent, s.expected.accent));
        EXPECT_EQ(bound.binding.transitioning(), s.running);
        grooves.push_back(now.groove);
    }
    // The groove: as before at 0 ms, between the two schemes' grooves halfway, then the new one.
    ASSERT_EQ(grooves.size(), 3u);
    EXPECT_EQ(grooves[0], grooveBefore);
    EXPECT_NE(grooves[1], grooveBefore);
    EXPECT_NE(grooves[1], grooves[2]);
    for (int shift : {0, 8, 16}) {
        const int before = int(grooveBefore >> shift & 0xFF), after = int(grooves[2] >> shift & 0xFF);
        const int mid = int(grooves[1] >> shift & 0xFF);
        EXPECT_GE(mid, std::min(before, after)) << shift;
        EXPECT_LE(mid, std::max(before, after)) << shift;
    }
}

TEST(CvThemeBinding, AKeptPictureOutOfViewDuringATransitionShowsTheNewSchemeOnceInView) {
    BoundTheme bound(CvSchemeName::dunkel);
    // A frame renews only the pictures in view; the end of the transition renews the others.
    QGraphicsScene scene(0, 0, 60, 600);
    auto* near = new CachedAccent;
    auto* far = new CachedAccent;
    far->setPos(0, 520);
    scene.addItem(near);
    scene.addItem(far);
    QGraphicsView view(&scene);
    view.setFixedSize(80, 80);
    view.setFrameStyle(QFrame::NoFrame);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.ensureVisible(far);
    view.grab(); // both items have their pictures in the dark scheme
    view.ensureVisible(near);
    view.grab();

    bound.settings.setSchemeName(CvSchemeName::hell);
    for (int ms : {0, 100, 100})
        bound.at(milliseconds(ms));
    ASSERT_FALSE(bound.binding.transitioning());
    view.ensureVisible(far);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(view.mapFromScene(far->mapToScene(far->rect().center())))),
              schemeFor(CvSchemeName::hell).accent);
}

TEST(CvThemeBinding, ASwitchDuringATransitionStartsFromTheColoursOnShow) {
    BoundTheme bound(CvSchemeName::dunkel);
    AppBackground window;
    window.resize(40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto background = [&] { return window.grab().toImage().pixel(2, 2); };

    bound.settings.setSchemeName(CvSchemeName::hell);
    bound.at(milliseconds(100));
    ASSERT_TRUE(nearColour(background(), 0xFF878890u));
    // Back to dark halfway: no jump, then from the halfway colours to dunkel in a full transition.
    bound.settings.setSchemeName(CvSchemeName::dunkel);
    bound.at(milliseconds(0));
    EXPECT_TRUE(nearColour(background(), 0xFF878890u));
    bound.at(milliseconds(100));
    EXPECT_TRUE(nearColour(background(), 0xFF585962u));
    EXPECT_TRUE(bound.binding.transitioning());
    bound.at(milliseconds(100));
    EXPECT_EQ(background(), 0xFF292A33u);
    EXPECT_FALSE(bound.binding.transitioning());
}

TEST(CvThemeBinding, TheFadeFollowsAResizeTakesNoInputAndGoesAtTheEnd) {
    BoundTheme bound(CvSchemeName::dunkel);
    AppBackground window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* button = new QPushButton("Play");
    layout->addWidget(field);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));

    bound.settings.setSchemeName(CvSchemeName::hell);
    bound.at(milliseconds(50));
    auto* cover = window.findChild<QWidget*>(QLatin1String(CvThemeBinding::kFadeCoverName));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->geometry(), window.rect());
    EXPECT_TRUE(field->hasFocus()) << "the fade takes no focus";

    window.resize(260, 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cover->geometry() == QRect(0, 0, 260, 150); }));
    // A click where the button lies reaches the button through the window, as a user's would.
    bound.at(milliseconds(50));
    const QPoint onButton = button->mapTo(&window, button->rect().center());
    EXPECT_EQ(window.childAt(onButton), button);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(onScreen(window).pixel(QPoint(250, 145) * window.devicePixelRatio()), 0xFFE4E6EDu)
        << "the new corner beyond the picture of the smaller window shows the new look";

    bound.at(milliseconds(100));
    EXPECT_FALSE(bound.binding.transitioning());
    EXPECT_EQ(window.findChild<QWidget*>(QLatin1String(CvThemeBinding::kFadeCoverName)), nullptr);
    EXPECT_EQ(onScreen(window).pixel(2, 2), 0xFFE4E6EDu);
}

// A widget whose colour the test sets, as a field that is typed into while the window fades.
class SetSwatch : public QWidget {
  public:
    QColor colour = Qt::red;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

TEST(CvThemeBinding, WhatChangesBeneathTheFadeShowsThroughIt) {
    BoundTheme bound(CvSchemeName::dunkel);
    AppBackground window;
    auto* swatch = new SetSwatch;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(swatch);
    window.resize(80, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint inSwatch = swatch->mapTo(&window, swatch->rect().center()) * window.devicePixelRatio();

    bound.settings.setSchemeName(CvSchemeName::hell);
    bound.at(milliseconds(100));
    swatch->colour = Qt::green;
    swatch->update();
    QCoreApplication::processEvents();
    // A quarter of the way on, the old picture (red there) lies at opacity 0.25 over the change.
    bound.at(milliseconds(50));
    EXPECT_TRUE(nearColour(onScreen(window).pixel(inSwatch), qRgb(64, 191, 0)));
    EXPECT_TRUE(nearColour(onScreen(window).pixel(2, 2),
                           blendSchemes(kCvSchemeDunkel, kCvSchemeHell, 0.75).appBg.rgba()));
    // A change still waiting to be painted when the fade ends shows at the end.
    swatch->colour = Qt::blue;
    swatch->update();
    bound.at(milliseconds(50));
    EXPECT_FALSE(bound.binding.transitioning());
    EXPECT_EQ(onScreen(window).pixel(inSwatch), qRgb(0, 0, 255));
}

// A window's background that notes, in the window's coordinates, what it was asked to paint.
class LoggedBackground : public QWidget {
  public:
    QRegion painted;

  protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region().translated(mapTo(window(), QPoint()));
        QPainter(this).fillRect(rect(), CvColors::appBg());
    }
};

// A window too large to paint whole in the new scheme within a frame: three bands of 1200 x 300.
struct LargeWindow {
    QWidget window;
    LoggedBackground* background = new LoggedBackground;
    SetSwatch* swatch = new SetSwatch; // in the top band

    LargeWindow() {
        background->setParent(&window);
        background->setGeometry(0, 0, 1200, 900);
        swatch->setParent(background);
        swatch->setGeometry(10, 10, 50, 50);
        window.resize(1200, 900);
        window.show();
    }
    QRgb shownAt(int y) { return onScreen(window).pixel(600, y); }
};

TEST(CvThemeBinding, ALargeWindowTakesItsNewLookABandAFrameFadesThenGivesTheBandsBack) {
    BoundTheme bound(CvSchemeName::dunkel);
    LargeWindow large;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large.window));
    ASSERT_EQ(large.window.devicePixelRatio(), 1.0);
    const QRgb dark = kCvSchemeDunkel.appBg.rgba(), light = kCvSchemeHell.appBg.rgba();
    ASSERT_EQ(large.shownAt(450), dark);
    // A frame: the clock moved on, the frame's work run, then the paints it asked for.
    const auto frame = [&](int ms) {
        bound.now += milliseconds(ms);
        large.background->painted = QRegion();
        bound.frames.flush();
        QCoreApplication::sendPostedEvents();
        return large.background->painted;
    };
    const auto band = [](int i) { return QRegion(0, 300 * i, 1200, 300); };
    const auto shownEverywhere = [&](QRgb expected) {
        for (int y : {5, 450, 895})
            if (!nearColour(large.shownAt(y), expected)) return false;
        return true;
    };

    bound.settings.setSchemeName(CvSchemeName::hell);
    large.background->painted = QRegion();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(large.background->painted.isEmpty()) << "the switch's own frame paints nothing beneath";
    EXPECT_TRUE(shownEverywhere(dark));
    // A band a frame, the old picture shown whole meanwhile; the fade starts with the last one.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame(16), band(i));
        EXPECT_TRUE(shownEverywhere(dark));
    }
    EXPECT_TRUE(frame(100).isEmpty());
    EXPECT_TRUE(shownEverywhere(blendSchemes(kCvSchemeDunkel, kCvSchemeHell, 0.5).appBg.rgba()));
    // At the end the bands go back to the window a frame each, the new look shown whole.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(bound.binding.transitioning());
        EXPECT_EQ(frame(i == 0 ? 100 : 16), band(i));
        EXPECT_TRUE(shownEverywhere(light));
    }
    EXPECT_FALSE(bound.binding.transitioning());
    EXPECT_EQ(large.window.findChild<QWidget*>(QLatin1String(CvThemeBinding::kFadeCoverName)), nullptr);
    EXPECT_TRUE(frame(16).isEmpty());
}

TEST(CvThemeBinding, WhatChangesBeneathABandAlreadyTakenShowsInTheFade) {
    BoundTheme bound(CvSchemeName::dunkel);
    LargeWindow large;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large.window));
    const QPoint inSwatch(35, 35);
    const auto frame = [&](int ms) {
        bound.now += milliseconds(ms);
        bound.frames.flush();
        QCoreApplication::sendPostedEvents();
    };
    bound.settings.setSchemeName(CvSchemeName::hell);
    QCoreApplication::sendPostedEvents();
    frame(16); // the top band, with the swatch red
    large.swatch->colour = Qt::green;
    large.swatch->update();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(onScreen(large.window).pixel(inSwatch), qRgb(255, 0, 0)) << "the old picture stays whole";
    frame(16);
    frame(16);
    // Three quarters of the way on, the old picture (red there) lies at opacity 0.25 over the change.
    frame(150);
    EXPECT_TRUE(nearColour(onScreen(large.window).pixel(inSwatch), qRgb(64, 191, 0)));
}

TEST(CvThemeBinding, AVeryLargeWindowTakesItsNewLookInSixFramesAtMost) {
    BoundTheme bound(CvSchemeName::dunkel);
    // 2400 x 1500: nine bands of a large window's size, taken as six larger ones.
    QWidget window;
    auto* background = new LoggedBackground;
    background->setParent(&window);
    background->setGeometry(0, 0, 2400, 1500);
    window.resize(2400, 1500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.devicePixelRatio(), 1.0);
    bound.settings.setSchemeName(CvSchemeName::hell);
    QCoreApplication::sendPostedEvents();
    QList<QRegion> frames;
    while (bound.binding.preparing() && frames.size() < 10) {
        background->painted = QRegion();
        bound.frames.flush();
        QCoreApplication::sendPostedEvents();
        frames.append(background->painted);
    }
    ASSERT_EQ(frames.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(frames[i], QRegion(0, 250 * i, 2400, 250)) << i;
}

TEST(CvThemeBinding, EveryShownWindowFadesIntoTheNewScheme) {
    BoundTheme bound(CvSchemeName::hell);
    // The settings dialog, where the switch is made, is a window of its own beside the main one.
    AppBackground main;
    AppBackground dialog;
    dialog.setWindowFlag(Qt::Dialog);
    for (QWidget* window : {&main, &dialog}) {
        window->resize(60, 60);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    bound.settings.setSchemeName(CvSchemeName::dunkel);
    for (const auto& [ms, t] : {std::pair{0, 0.0}, std::pair{100, 0.5}, std::pair{100, 1.0}}) {
        SCOPED_TRACE(ms);
        bound.at(milliseconds(ms));
        const QRgb expected = blendSchemes(kCvSchemeHell, kCvSchemeDunkel, t).appBg.rgba();
        EXPECT_TRUE(nearColour(onScreen(main).pixel(2, 2), expected));
        EXPECT_TRUE(nearColour(onScreen(dialog).pixel(2, 2), expected));
    }
    EXPECT_FALSE(bound.binding.transitioning());
}

TEST(CvThemeBinding, SchemeChangeForgetsThePicturesPaintingKept) {
    BoundTheme bound(CvSchemeName::dunkel);
    AppSettingsController& settings = bound.settings;
    QImage dot(2, 2, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::green);
    keepImage("scheme dot", dot);
    // Outlines and measures hold no colours: the page's text outlines, as a switch finds them.
    KeptStore<QString, int> outlines(100);
    outlines.keep(QStringLiteral("Cmaj7"), 7, 1);
    settings.setMetronomeOn(!settings.settings().metronomeOn);
    EXPECT_EQ(keptImage("scheme dot"), dot) << "another setting keeps them";
    settings.setSchemeName(CvSchemeName::hell);
    EXPECT_TRUE(keptImage("scheme dot").isNull());
    ASSERT_NE(outlines.find(QStringLiteral("Cmaj7")), nullptr) << "a switch keeps what holds no colour";
    EXPECT_EQ(*outlines.find(QStringLiteral("Cmaj7")), 7);
    settings.setSchemeName(CvSchemeName::dunkel);
    bound.at(milliseconds(200));
}

} // namespace
