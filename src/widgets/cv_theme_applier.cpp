#include "widgets/cv_theme_applier.h"

#include "platform/large_memory.h"
#include "settings/display_values.h"
#include "theme/kept_store.h"

#include <QApplication>
#include <QBackingStore>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace cv {

namespace {

// Fusion, with the tooltip delay of the theme.
class CvStyle : public QProxyStyle {
  public:
    CvStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int tooltipDelayMs = 500;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return tooltipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The style this file installed, once.
QPointer<CvStyle> g_cvInstalledStyle;

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The palette roles a style sheet can name, as palette(name), in the order they are tried.
struct CvSheetRole {
    const char* name;
    QPalette::ColorRole role;
};
constexpr CvSheetRole kCvSheetRoles[] = {
    {"text", QPalette::Text},
    {"window-text", QPalette::WindowText},
    {"button-text", QPalette::ButtonText},
    {"alternate-base", QPalette::AlternateBase},
    {"button", QPalette::Button},
    {"window", QPalette::Window},
    {"base", QPalette::Base},
    {"mid", QPalette::Mid},
    {"dark", QPalette::Dark},
    {"midlight", QPalette::Midlight},
    {"light", QPalette::Light},
    {"shadow", QPalette::Shadow},
};

// `c` in a style sheet: the role of `palette` that holds it where there is one, so the sheet
// reads the same in every scheme whose palette holds the same roles; else the colour itself.
QString cvSheetColour(const QColor& c, const QPalette& palette) {
    for (const CvSheetRole& r : kCvSheetRoles)
        if (palette.color(QPalette::Active, r.role) == c)
            return QStringLiteral("palette(%1)").arg(QLatin1String(r.name));
    return rgba(c);
}

void repaintEveryCvView();

} // namespace

QString tooltipStyleSheet(const CvTheme& theme) {
    const CvTooltipLook& t = theme.tooltip;
    // Style sheets resolve palette roles against the application's palette: the theme's.
    const QPalette palette = theme.palette();
    QStringList families;
    for (const QString& f : theme.font.families())
        families << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral(
               "QToolTip { color: %1; background-color: %2; border: 1px solid %3; border-radius: %4px;"
               " padding: %5px %6px %7px %8px; font-family: %9; font-size: %10px; }")
        .arg(cvSheetColour(t.text.color, palette), cvSheetColour(t.background, palette),
             cvSheetColour(t.border, palette))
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
    app.setPalette(theme.palette());
    // While a style sheet is set, a window does not hand a new application palette on to its
    // children: each widget takes it up itself.
    QEvent paletteChange(QEvent::ApplicationPaletteChange);
    for (QWidget* w : QApplication::allWidgets())
        QCoreApplication::sendEvent(w, &paletteChange);
    // Every widget takes up a new application font and lays itself out again: only when it differs.
    if (app.font() != theme.font || app.font().resolveMask() != theme.font.resolveMask())
        app.setFont(theme.font);
    // A new sheet polishes every widget anew: only when its text changes, not with each scheme.
    const QString sheet = tooltipStyleSheet(theme);
    if (app.styleSheet() != sheet) app.setStyleSheet(sheet);
    // A tooltip on show keeps the colours its sheet resolved when it was polished.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel")) {
            w->style()->unpolish(w);
            w->style()->polish(w);
            w->update();
        }
    repaintEveryCvView();
}

namespace {

void repaintEveryCvView() {
    // Widgets that paint from the active colours rather than the palette repaint too: a window's
    // update repaints every widget in it. Items that keep a picture of themselves paint it again,
    // in a hidden view (another tab's) too.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->update();
    QSet<QGraphicsScene*> scenes;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* view = qobject_cast<QGraphicsView*>(w);
        if (!view || !view->scene() || scenes.contains(view->scene())) continue;
        scenes.insert(view->scene());
        // In no order: sorting a long song's items by stacking cost more than the whole theme change.
        for (QGraphicsItem* item : view->scene()->items(Qt::SortOrder(-1)))
            if (item->cacheMode() != QGraphicsItem::NoCache) item->update();
    }
}

// The picture a window's backing store holds: what the window shows. Null where the store is not
// an image in memory.
const QImage* cvShownImageOf(QWidget& window) {
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
}

// A copy of a window's picture in large memory: the copy is the first to touch its memory, which in
// small pages costs a fault per page, more than the copy itself on a virtual machine.
QImage largeCopy(const QImage& picture) {
    const auto bytes = std::size_t(picture.sizeInBytes());
    void* memory = largeMemory(bytes);
    if (!memory) return picture.copy();
    std::memcpy(memory, picture.constBits(), bytes);
    QImage copy(static_cast<uchar*>(memory), picture.width(), picture.height(), picture.bytesPerLine(),
                picture.format(), freeLargeMemory, memory);
    // A null image has not taken the memory over.
    if (copy.isNull()) {
        freeLargeMemory(memory);
        return picture.copy();
    }
    copy.setDevicePixelRatio(picture.devicePixelRatio());
    copy.setColorSpace(picture.colorSpace());
    return copy;
}

// Windows that fade into a new scheme: the shown ones with an opaque picture of their own. Menus,
// tooltips and see-through windows show the new scheme at once.
bool cvFadesOnSwitch(QWidget& window) {
    if (!window.isVisible() || window.isMinimized() || window.testAttribute(Qt::WA_TranslucentBackground))
        return false;
    const Qt::WindowType type = window.windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) return false;
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed() && cvShownImageOf(window);
}

} // namespace

// Lies over a window's contents during a transition and shows its new look with, over it, the
// picture the window showed at the switch at opacity 1 - t. Its own frames paint it opaque, so
// nothing beneath paints for them. Between them it is see-through to Qt: what asks for a repaint
// beneath (typing, the playback cursor, a resize) paints live into the window's backing store
// first, and the cover keeps that as the new look before it lays the old picture over it.
//
// A window larger than a band would take longer than a frame to paint whole in the new scheme, so
// its cover takes the new look a band a frame before the fade starts (the old picture shown whole
// meanwhile), and after the fade gives the window back a band a frame.
class CvThemeBinding::FadeCover : public QWidget {
  public:
    explicit FadeCover(QWidget& window) : QWidget(&window) {
        setObjectName(QLatin1String(kFadeCoverName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window.rect());
        window.installEventFilter(this);
        raise();
    }

    // Takes what the window shows now as the picture to fade from; its new look is what the
    // window paints from now on. False when the window's picture cannot be read.
    bool takeShown() {
        const QImage* shown = cvShownImageOf(*window());
        if (!shown) return false;
        shown_ = largeCopy(*shown);
        shown_.setDevicePixelRatio(window()->devicePixelRatioF());
        // Until the window has painted anew, its new look is what it showed.
        newLook_ = shown_;
        t_ = 0;
        setGeometry(window()->rect());
        const qint64 pixels = qint64(shown_.width()) * shown_.height();
        bands_ = int(std::clamp<qint64>((pixels + kBandPixels - 1) / kBandPixels, 1, kMostBands));
        taken_ = uncovered_ = 0;
        // Painted a band at a time: what the switch asks to paint beneath goes unpainted.
        setAttribute(Qt::WA_OpaquePaintEvent, preparing());
        if (!isVisible()) show();
        return true;
    }

    // Whether the cover still takes the window's new look band by band before its fade.
    bool preparing() const { return taken_ < bands_ && bands_ > 1; }

    // One frame before the fade: the window paints the next band of its new look beneath the cover,
    // which keeps it; the old picture stays shown whole. True once the whole new look is taken.
    bool takeBand() {
        if (!preparing()) return true;
        if (taken_ == 0) {
            // The switch's repaint of the whole window goes unpainted, as the bands paint all of it;
            // from now on what asks for a repaint beneath paints, and is kept, as during the fade.
            QEvent sync(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window(), &sync);
            setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
        window()->repaint(bandRect(taken_++));
        return !preparing();
    }

    // One frame of the fade: what asked for a repaint beneath paints first, before the cover's own
    // frame would hide it.
    void step(double t) {
        QEvent sync(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window(), &sync);
        t_ = t;
        ownFrame([](QWidget* cover) { cover->repaint(); });
    }

    // One frame after the fade: the cover, the new look whole, gives its top band back to the
    // window, which paints it. True when one band is left, which goes with the cover.
    bool giveBand() {
        t_ = 1;
        if (bands_ <= 1 || uncovered_ + 1 >= bands_) return true;
        // What asked for a repaint beneath paints first, as in the fade.
        QEvent sync(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window(), &sync);
        const int top = bandRect(++uncovered_).top();
        ownFrame([top](QWidget* cover) {
            cover->setGeometry(0, top, cover->width(), cover->parentWidget()->height() - top);
            QEvent sync(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(cover->window(), &sync);
        });
        return false;
    }

    // Gone: the window paints all of itself again, in the new scheme, as the cover hides.
    void finish() { hide(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            // A new size paints the window whole beneath the cover at once, in bands no more.
            setGeometry(window()->rect());
            bands_ = 1;
            setAttribute(Qt::WA_OpaquePaintEvent, false);
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const bool beneathPainted = !ownFrame_ && !testAttribute(Qt::WA_OpaquePaintEvent);
        if (beneathPainted) keepNewLook(p, event->region());
        const bool oldWhole = t_ <= 0 && !shown_.isNull();
        if (!beneathPainted && !oldWhole && !newLook_.isNull()) p.drawImage(-pos(), newLook_);
        if (t_ < 1 && !shown_.isNull()) {
            p.setOpacity(1.0 - t_);
            p.drawImage(-pos(), shown_);
        }
    }

  private:
    // A fifth of a full-HD window: as much as a frame paints anew in a new scheme (the page's glyphs
    // filled in new colours are most of it).
    static constexpr qint64 kBandPixels = 400'000;
    // A window of many pixels (a large one on a dense screen) takes larger bands rather than more: the
    // fade starts at most a tenth of a second late at 60 Hz.
    static constexpr qint64 kMostBands = 6;

    // Band `i` of the window, the full width, in its coordinates.
    QRect bandRect(int i) const {
        const QRect whole = window()->rect();
        const int height = (whole.height() + bands_ - 1) / bands_;
        return QRect(0, i * height, whole.width(), height) & whole;
    }

    // Paints the cover as its own frame: opaque, so nothing beneath paints for it.
    template <typename Paint> void ownFrame(Paint paint) {
        ownFrame_ = true;
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        paint(this);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        ownFrame_ = false;
    }

    // The window just painted `region` of the cover beneath into its backing store, where `painter`
    // paints (not so in a grab): that is its new look there.
    void keepNewLook(QPainter& painter, const QRegion& coverRegion) {
        const QImage* store = cvShownImageOf(*window());
        if (!store || !painter.paintEngine() || painter.paintEngine()->paintDevice() != store) return;
        const qreal ratio = window()->devicePixelRatioF();
        const QRegion region = coverRegion.translated(pos());
        if (QRegion(window()->rect()).subtracted(region).isEmpty()) {
            // The whole window painted anew (at the switch): one copy of it, not a copy of the old
            // picture that is then painted over.
            newLook_ = largeCopy(*store);
            newLook_.setDevicePixelRatio(ratio);
            return;
        }
        if (newLook_.size() != store->size()) {
            // The window was resized: it paints all of its new size anew.
            newLook_ = QImage(store->size(), QImage::Format_ARGB32_Premultiplied);
            newLook_.fill(Qt::transparent);
        }
        // Still the old picture's pixels (no band painted yet): a copy of its own.
        if (!newLook_.isDetached()) newLook_ = largeCopy(newLook_);
        newLook_.setDevicePixelRatio(ratio);
        QPainter p(&newLook_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) {
            const QRect pixels(QPoint(int(r.left() * ratio), int(r.top() * ratio)),
                               QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1,
                                      int(std::ceil((r.bottom() + 1) * ratio)) - 1));
            p.drawImage(QRectF(pixels.topLeft() / ratio, pixels.size() / ratio), *store, pixels);
        }
    }

    QImage shown_;   // what the window showed at the switch
    QImage newLook_; // the window in the new scheme, as it last painted
    double t_ = 0;
    bool ownFrame_ = false;
    int bands_ = 1;     // the window's bands, each painted anew in a frame of its own
    int taken_ = 0;     // bands of the new look painted beneath, from the top
    int uncovered_ = 0; // bands given back to the window after the fade, from the top
};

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
        // Pictures of the old scheme's colours would only take room; outlines and measures stay good.
        KeptStores::forgetPictures();
        switchScheme();
    });
}

CvThemeBinding::~CvThemeBinding() {
    // A transition cut short leaves the windows as they paint.
    for (const QPointer<FadeCover>& cover : covers_)
        delete cover.data();
}

void CvThemeBinding::finishCovers(const std::vector<QPointer<FadeCover>>& keep) {
    for (const QPointer<FadeCover>& cover : covers_) {
        if (!cover || std::find(keep.begin(), keep.end(), cover) != keep.end()) continue;
        cover->finish();
        delete cover.data();
    }
    covers_ = keep;
}

void CvThemeBinding::apply() {
    applied_ = DisplayValues::activeScheme();
    applyCvTheme(app_, CvTheme::forActiveScheme());
}

void CvThemeBinding::switchScheme() {
    // What each window shows now, mid-transition the fade on show, is the picture it fades from.
    std::vector<QPointer<FadeCover>> covers;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!cvFadesOnSwitch(*window)) continue;
        const auto running =
            std::find_if(covers_.begin(), covers_.end(),
                         [window](const QPointer<FadeCover>& c) { return c && c->parentWidget() == window; });
        FadeCover* cover = running != covers_.end() ? running->data() : new FadeCover(*window);
        if (cover->takeShown())
            covers.emplace_back(cover);
        else
            delete cover;
    }
    finishCovers(covers);
    // The new theme whole at once: the windows paint their new look beneath the covers, at once or a
    // band a frame.
    apply();
    transitionStart_ = clock_();
    givingBack_ = false;
    preparing_ = std::any_of(covers_.begin(), covers_.end(),
                             [](const QPointer<FadeCover>& cover) { return cover && cover->preparing(); });
    frames_.afterFrame(this, [this] { step(); });
}

void CvThemeBinding::step() {
    if (!transitioning()) return;
    if (preparing_) {
        bool taken = true;
        for (const QPointer<FadeCover>& cover : covers_)
            if (cover && !cover->takeBand()) taken = false;
        if (!taken) {
            frames_.afterFrame(this, [this] { step(); });
            return;
        }
        // The fade starts with every new look taken.
        preparing_ = false;
        transitionStart_ = clock_();
    }
    const double t = double((clock_() - *transitionStart_).count()) / double(kTransition.count());
    if (t >= 1.0) {
        givingBack_ = false;
        for (const QPointer<FadeCover>& cover : covers_)
            if (cover && !cover->giveBand()) givingBack_ = true;
        if (givingBack_) {
            frames_.afterFrame(this, [this] { step(); });
            return;
        }
        transitionStart_.reset();
        finishCovers({});
        return;
    }
    for (const QPointer<FadeCover>& cover : covers_)
        if (cover) cover->step(t);
    frames_.afterFrame(this, [this] { step(); });
}

} // namespace cv
