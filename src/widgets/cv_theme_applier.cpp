#include "widgets/cv_theme_applier.h"

#include "settings/display_values.h"
#include "theme/cv_colors.h"
#include "theme/kept_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <optional>

namespace cv {

namespace {

// Fusion, with the tooltip delay of the theme. While a transition shows colours on the way to a
// new scheme, Qt's controls that follow the application's palette are drawn in those colours: the
// palette itself is handed on once, at the end, since handing it to every widget and scene item
// costs more than a frame.
class CvStyle : public QProxyStyle {
  public:
    CvStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int tooltipDelayMs = 500;
    std::optional<QPalette> shownPalette; // the palette of the colours on show during a transition

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return tooltipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const ShownPalette shown(*this, option);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const ShownPalette shown(*this, option);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const ShownPalette shown(*this, option);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override {
        const bool follows = shownPalette && followsApplication(palette);
        QProxyStyle::drawItemText(painter, rect, flags, follows ? *shownPalette : palette, enabled, text,
                                  textRole);
    }

  private:
    // A widget's palette that is the application's: the style-sheet style hands each widget it
    // polishes a palette of its own, equal to the application's unless a rule or the widget set one.
    static bool followsApplication(const QPalette& palette) {
        const QPalette app = QApplication::palette();
        return palette.isCopyOf(app) || palette == app;
    }

    // The option's palette replaced by the one on show while it is drawn, where it is the
    // application's (a widget with a palette of its own keeps it). The option is the caller's
    // temporary, so it gets its palette back before the caller reads it again.
    class ShownPalette {
      public:
        ShownPalette(const CvStyle& style, const QStyleOption* option) {
            if (!option || !style.shownPalette || !followsApplication(option->palette)) return;
            option_ = const_cast<QStyleOption*>(option);
            saved_ = option_->palette;
            option_->palette = *style.shownPalette;
        }
        ~ShownPalette() {
            if (option_) option_->palette = saved_;
        }
        ShownPalette(const ShownPalette&) = delete;
        ShownPalette& operator=(const ShownPalette&) = delete;

      private:
        QStyleOption* option_ = nullptr;
        QPalette saved_;
    };
};

// The style this file installed, once.
QPointer<CvStyle> g_cvInstalledStyle;

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Which cached items of a graphics view paint their kept picture again.
enum class CvCachedItems { all, inView };
void repaintEveryCvView(CvCachedItems cached = CvCachedItems::all);

} // namespace

QString tooltipStyleSheet(const CvTheme& theme) {
    const CvTooltipLook& t = theme.tooltip;
    QStringList families;
    for (const QString& f : theme.font.families())
        families << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral(
               "QToolTip { color: %1; background-color: %2; border: 1px solid %3; border-radius: %4px;"
               " padding: %5px %6px %7px %8px; font-family: %9; font-size: %10px; }")
        .arg(rgba(t.text.color), rgba(t.background), rgba(t.border))
        .arg(t.radius)
        .arg(t.padding.top())
        .arg(t.padding.right())
        .arg(t.padding.bottom())
        .arg(t.padding.left())
        .arg(families.join(QStringLiteral(", ")))
        .arg(t.text.size);
}

void applyCvTheme(QApplication& app, const CvTheme& theme) {
    // Once: while a style sheet is set, app.style() is Qt's style-sheet style wrapped around ours, and
    // setting a style again polishes every widget anew.
    CvStyle* style = g_cvInstalledStyle;
    if (!style) {
        style = new CvStyle;
        g_cvInstalledStyle = style;
        app.setStyle(style); // the application owns it
    }
    style->tooltipDelayMs = theme.tooltip.delayMs;
    style->shownPalette.reset();
    app.setPalette(theme.palette());
    app.setFont(theme.font);
    app.setStyleSheet(tooltipStyleSheet(theme));
    repaintEveryCvView();
}

void repaintCvColors(QApplication&) {
    // Qt's controls through the style: the application's palette stays until the theme is applied.
    if (g_cvInstalledStyle) g_cvInstalledStyle->shownPalette = CvTheme::forActiveScheme().palette();
    // Only the items in view: going through every item of a long song costs a frame, and the end
    // of a transition applies the whole theme, which renews every kept picture.
    repaintEveryCvView(CvCachedItems::inView);
}

namespace {

void repaintEveryCvView(CvCachedItems cached) {
    // Widgets that paint from the active colours rather than the palette repaint too: a window's
    // update repaints every widget in it. Items that keep a picture of themselves paint it again.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->update();
    for (QWidget* w : QApplication::allWidgets()) {
        auto* view = qobject_cast<QGraphicsView*>(w);
        // A hidden view (another tab's) still renews its pictures when the whole theme is applied.
        if (!view || !view->scene() || (cached == CvCachedItems::inView && !view->isVisible())) continue;
        // In view by their bounding rects: an item's shape against the view's outline costs more than
        // updating the few items it would leave out.
        const QList<QGraphicsItem*> items =
            cached == CvCachedItems::all
                ? view->scene()->items(Qt::AscendingOrder)
                : view->scene()->items(view->mapToScene(view->viewport()->rect()).boundingRect(),
                                       Qt::IntersectsItemBoundingRect, Qt::AscendingOrder,
                                       view->viewportTransform());
        for (QGraphicsItem* item : items)
            if (item->cacheMode() != QGraphicsItem::NoCache) item->update();
    }
}

} // namespace

CvThemeBinding::CvThemeBinding(QApplication& app, AppSettingsController& settings, FrameScheduler& frames,
                               Clock clock, QObject* parent)
    : QObject(parent), app_(app), settings_(settings), frames_(frames), clock_(std::move(clock)) {
    if (!clock_) {
        auto steady = std::make_shared<QElapsedTimer>();
        steady->start();
        clock_ = [steady] { return std::chrono::milliseconds(steady->elapsed()); };
    }
    apply();
    connect(&settings_, &AppSettingsController::changed, this, [this] {
        if (applied_ == DisplayValues::activeScheme()) return;
        // Pictures of the old scheme's colours would only take room.
        KeptStores::forgetAll();
        switchScheme();
    });
}

CvThemeBinding::~CvThemeBinding() {
    // A transition cut short leaves the scheme in force on show.
    if (!transitioning()) return;
    CvColors::endBlend();
    if (g_cvInstalledStyle) g_cvInstalledStyle->shownPalette.reset();
}

void CvThemeBinding::apply() {
    applied_ = DisplayValues::activeScheme();
    applyCvTheme(app_, CvTheme::forActiveScheme());
}

void CvThemeBinding::switchScheme() {
    // From the colours on show, a blend of its own when a transition is still running.
    from_ = transitioning() ? blendSchemes(from_, schemeFor(*applied_), shownT_) : schemeFor(*applied_);
    applied_ = DisplayValues::activeScheme();
    transitionStart_ = clock_();
    shownT_ = 0.0;
    CvColors::showBlend(from_, shownT_);
    repaintCvColors(app_);
    frames_.afterFrame(this, [this] { step(); });
}

void CvThemeBinding::step() {
    if (!transitioning()) return;
    const double t = double((clock_() - *transitionStart_).count()) / double(kTransition.count());
    if (t >= 1.0) {
        transitionStart_.reset();
        CvColors::endBlend();
        // The whole theme once at the end: every widget ends on the new scheme.
        apply();
        return;
    }
    shownT_ = t;
    CvColors::showBlend(from_, t);
    repaintCvColors(app_);
    frames_.afterFrame(this, [this] { step(); });
}

} // namespace cv
