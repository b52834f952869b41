/*
 * Draws help mode over a window and turns a drag of the marker into a help topic. A press stores
 * the grab point, each move looks up the region under the pointer, and the release looks it up
 * once more, ends the drag and opens the browser for that region's id. The marker owns the drag
 * state; the frames layer reads it while painting. Both work from the same region list, so a drop
 * can only hit what is framed.
 */
#include "dialogs/help/help_mode.h"

#include "dialogs/help/help_browser.h"
#include "dialogs/help/model/help_targets.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"

#include <QEvent>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <limits>

namespace cv {

namespace {

const QColor kGold(0xD4, 0xA0, 0x2A);
// The id of the sheet area itself; the ids of regions inside it start with this and a dot.
const QString kSheet = QStringLiteral("sheet");
constexpr int kMarkerInset = 4;
// While help mode is on the frames follow regions that move (a scrolled sheet, a resized window).
constexpr int kFollowMs = 100;

// A graphics item has no window of its own, so it counts for the window of the first visible view
// of its scene. Null means that the region is in no window now, and callers then leave it out.
QWidget* windowOf(const HelpArea& area) {
    if (QWidget* w = area.widget()) return w->window();
    if (QGraphicsObject* item = area.item(); item && item->scene()) {
        for (QGraphicsView* view : item->scene()->views())
            if (view->isVisible()) return view->window();
    }
    return nullptr;
}

// Takes the first area under the sheet's id that lies in this window and shows something. Without
// one, helpRegionsShown drops all regions inside the sheet.
std::optional<QRectF> sheetRect(const HelpController& help, const QWidget* window) {
    for (const HelpArea& area : help.areasFor(kSheet)) {
        if (windowOf(area) != window) continue;
        if (auto rect = area.visibleRect(); rect && !rect->isEmpty()) return rect;
    }
    return std::nullopt;
}

QFont markerFont(double px) {
    QFont font = CvTextStyles::uiFont(px);
    font.setWeight(QFont::ExtraBold);
    return font;
}

// The "?" with a soft shadow below it, its box's top-left corner at `at`.
void paintQuestionMark(QPainter& p, QPointF at, double px, double blur, double opacity) {
    const QFont font = markerFont(px);
    p.setFont(font);
    const QFontMetricsF fm(font);
    // drawText places text by its baseline, so the ascent is added to make `at` the top edge.
    const QPointF base = at + QPointF(0, fm.ascent());
    const QString mark = QStringLiteral("?");
    // The shadow: black at 35 %, one pixel down, spread over the blur radius in fading rings.
    const int rings = std::max(1, int(blur));
    // Each ring draws the mark four times, shifted by half its radius, and the overlapping copies
    // add up towards the middle. A blur of 3 at full opacity gives three rings, each copy with
    // alpha int(89.25 / 4) = 22, at shifts of 1.5, 1 and 0.5 pixels.
    for (int r = rings; r >= 1; --r) {
        QColor shadow(0, 0, 0, int(255 * 0.35 * opacity / (rings + 1)));
        p.setPen(shadow);
        for (const QPointF d : {QPointF(-r, 0), QPointF(r, 0), QPointF(0, -r), QPointF(0, r)})
            p.drawText(base + QPointF(0, 1) + d * 0.5, mark);
    }
    QColor gold = kGold;
    gold.setAlphaF(opacity);
    p.setPen(gold);
    p.drawText(base, mark);
}

QSizeF questionMarkSize(double px) {
    const QFontMetricsF fm(markerFont(px));
    return {fm.horizontalAdvance(QStringLiteral("?")) + 2, fm.height()};
}

} // namespace

// The frames over the regions and the lifted marker: a layer over the whole window that takes no
// pointer input, so every control keeps working in help mode.
class HelpFrames : public QWidget {
  public:
    HelpFrames(HelpController& help, HelpMarker* marker, QWidget* window)
        : QWidget(window), help_(help), marker_(marker) {
        setObjectName(QStringLiteral("HelpFrames"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        window->installEventFilter(this);
        follow_.setInterval(kFollowMs);
        connect(&follow_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        connect(&help_, &RequestBus::changed, this, &HelpFrames::modeChanged);
        // The signal reports only later changes, so the mode as it is now must be applied here.
        modeChanged();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A new child of the window is stacked above its siblings and would cover the frames, so
        // the layer is raised again.
        if (watched == parentWidget() &&
            (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
            cover();
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        // The marker's destructor deletes this layer only later, so the layer can briefly outlive
        // it.
        if (!help_.active() || !marker_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = CvColors::accent();
        const auto hovered = marker_->hovered();
        for (const HelpDropTarget& region : helpRegionsShown(help_, window())) {
            // The id alone is not enough, since several regions may share one.
            const bool strong = hovered && hovered->id == region.id && hovered->rect == region.rect;
            QColor line = accent;
            line.setAlphaF(strong ? 0.9 : 0.4);
            p.setPen(QPen(line, strong ? 1.6 : 1));
            QColor fill = accent;
            fill.setAlphaF(0.1);
            p.setBrush(strong ? QBrush(fill) : Qt::NoBrush);
            // The half pixel puts the line's centre in the middle of a pixel for regions on whole
            // pixels, which keeps a thin line sharp and inside the region.
            p.drawRoundedRect(region.rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        if (const auto at = marker_->liftedAt()) paintQuestionMark(p, *at, 40, 6, 1.0);
    }

  private:
    void cover() {
        if (!parentWidget()) return;
        setGeometry(parentWidget()->rect());
        raise();
    }
    void modeChanged() {
        cover();
        setVisible(help_.active());
        if (help_.active()) {
            follow_.start();
        } else {
            follow_.stop();
        }
        update();
    }

    HelpController& help_;
    QPointer<HelpMarker> marker_;
    QTimer follow_;
};

// Worked out afresh on each call, because regions move, scroll and vanish without telling the
// controller. The order of the ids is that of a hash and must not be relied on.
QList<HelpDropTarget> helpRegionsShown(const HelpController& help, const QWidget* window) {
    QList<HelpDropTarget> out;
    const std::optional<QRectF> sheet = sheetRect(help, window);
    for (const QString& id : help.ids()) {
        // The sheet's own id has no dot after it, so the sheet is framed like any region outside
        // it and is not clipped.
        const bool inSheet = id.startsWith(kSheet + QLatin1Char('.'));
        if (inSheet && !sheet) continue;
        for (const HelpArea& area : help.areasFor(id)) {
            if (windowOf(area) != window) continue;
            std::optional<QRectF> rect = area.visibleRect();
            if (!rect || rect->isEmpty()) continue;
            // With the sheet starting at y = 60, a bar from 50 to 80 keeps 60 to 80. One from 10
            // to 40 becomes empty and is dropped by the next test.
            if (inSheet) rect = rect->intersected(*sheet);
            if (rect->isEmpty()) continue;
            out.push_back({id, *rect});
        }
    }
    return out;
}

std::optional<HelpDropTarget> helpRegionAt(const HelpController& help, const QWidget* window, QPointF at) {
    std::optional<HelpDropTarget> best;
    double bestArea = std::numeric_limits<double>::max();
    for (const HelpDropTarget& region : helpRegionsShown(help, window)) {
        if (!region.rect.contains(at)) continue;
        const double area = region.rect.width() * region.rect.height();
        // The smallest area wins: a 40 x 20 button (800) beats the 800 x 600 sheet (480000) around
        // it. Equal areas go to the smaller id, since otherwise the hash order would decide.
        if (area < bestArea || (area == bestArea && best && region.id < best->id)) {
            best = region;
            bestArea = area;
        }
    }
    return best;
}

AsyncResult<Done> showHelp(QWidget* context, AppSettingsScope& settings, HelpController* help,
                           const QString& id, HelpOutlineStore* store) {
    // Leaving the mode first hides the frames and the marker before the browser opens. `help` may
    // be null for callers without a controller.
    if (help) help->deactivate();
    return showHelpBrowser(context, settings, helpTargetFor(id), store);
}

HelpMarker::HelpMarker(HelpController& help, AppSettingsScope& settings, QWidget* sheetArea,
                       HelpOutlineStore* store)
    : QWidget(sheetArea), help_(help), settings_(settings), store_(store) {
    setObjectName(QStringLiteral("HelpMarker"));
    setCursor(Qt::OpenHandCursor);
    move(kMarkerInset, kMarkerInset);
    // The frames belong to the window and not to the sheet area, so they can cover regions
    // anywhere in it.
    frames_ = new HelpFrames(help_, this, sheetArea->window());
    sheetArea->installEventFilter(this);
    const auto rebuild = [this] {
        // The mode can be switched off in the middle of a drag. Without this the marker would
        // still count as lifted when it is next shown.
        if (!help_.active() && isDragging()) endDrag();
        setVisible(help_.active());
        if (help_.active()) raise();
        update();
    };
    connect(&help_, &RequestBus::changed, this, rebuild);
    // The callback fetches the hint again and resizes the marker, whose width depends on it.
    hint_ = CvStrings::of(settings_, this, [this] {
                hint_ = CvStrings::of(settings_).helpDragHint();
                adjustSize();
                update();
            }).helpDragHint();
    // sizeHint measures hint_, so the text has to be set before this.
    adjustSize();
    rebuild();
}

// The frames are a child of the window and would not go with the marker. The pointer is null if
// the window has already deleted them.
HelpMarker::~HelpMarker() {
    // Later: the window may be taking its children down one by one right now.
    if (frames_) {
        frames_->hide();
        frames_->deleteLater();
    }
}

// Must agree with paintEvent, which starts the hint at the same offset, the mark's height plus 2.
QSize HelpMarker::sizeHint() const {
    const QSizeF mark = questionMarkSize(36);
    QFont hintFont = CvTextStyles::uiFont(11);
    hintFont.setWeight(QFont::DemiBold);
    const QFontMetricsF fm(hintFont);
    return QSizeF(std::max(mark.width(), fm.horizontalAdvance(hint_) + 2),
                  mark.height() + 2 + fm.height() + 2)
        .toSize();
}

std::optional<QPointF> HelpMarker::liftedAt() const {
    if (!grab_ || !pointer_) return std::nullopt;
    // Keeps the grabbed spot under the pointer: grabbed at (10, 12) with the pointer at (200,
    // 150), the corner is at (190, 138).
    return *pointer_ - *grab_;
}

void HelpMarker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The lifted mark is painted by the frames layer, because this widget cannot draw outside its
    // own small area.
    if (isDragging()) {
        // The empty starting place.
        paintQuestionMark(p, QPointF(0, 0), 36, 3, 0.35);
        return;
    }
    paintQuestionMark(p, QPointF(0, 0), 36, 3, 1.0);
    QFont hintFont = CvTextStyles::uiFont(11);
    hintFont.setWeight(QFont::DemiBold);
    p.setFont(hintFont);
    const QFontMetricsF fm(hintFont);
    const QPointF base(0, questionMarkSize(36).height() + 2 + fm.ascent());
    p.setPen(QColor(0, 0, 0, 89));
    p.drawText(base + QPointF(0, 1), hint_);
    p.setPen(kGold);
    p.drawText(base, hint_);
}

void HelpMarker::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !help_.active()) return;
    grab_ = e->position();
    // Window coordinates, the same as those of the region rectangles it is compared with.
    pointer_ = mapTo(window(), e->position());
    setCursor(Qt::ClosedHandCursor);
    // endDrag gives the grab back, so each way out of a drag has to go through it.
    grabMouse();
    follow();
}

void HelpMarker::mouseMoveEvent(QMouseEvent* e) {
    if (!isDragging()) return;
    pointer_ = mapTo(window(), e->position());
    follow();
}

void HelpMarker::mouseReleaseEvent(QMouseEvent* e) {
    if (!isDragging() || e->button() != Qt::LeftButton) return;
    pointer_ = mapTo(window(), e->position());
    // Looked up before endDrag, which clears pointer_. The result is a copy and stays valid after
    // hovered_ is reset.
    const std::optional<HelpDropTarget> target = helpRegionAt(help_, window(), *pointer_);
    endDrag();
    // A drop beside every region puts the marker back; help mode stays on.
    if (!target || !help_.active()) return;
    // The drag is over by now, so the browser does not open while the marker still holds the
    // mouse.
    showHelp(window(), settings_, &help_, target->id, store_);
}

bool HelpMarker::eventFilter(QObject* watched, QEvent* event) {
    // A widget added to the sheet area later would otherwise lie above the marker and take its
    // clicks.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && help_.active()) raise();
    return false;
}

// Both widgets repaint, since the highlighted region and the lifted mark are drawn by the frames
// and the faint starting place by the marker.
void HelpMarker::follow() {
    hovered_ = pointer_ ? helpRegionAt(help_, window(), *pointer_) : std::nullopt;
    update();
    if (frames_) frames_->update();
}

void HelpMarker::endDrag() {
    // Releases the mouse only if the marker holds it, so that another widget's grab is left alone.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    grab_.reset();
    pointer_.reset();
    hovered_.reset();
    setCursor(Qt::OpenHandCursor);
    update();
    if (frames_) frames_->update();
}

} // namespace cv
