/*
 * Paints a set of small controls by hand and passes what the user does to callbacks, which leave
 * the shown value or position to the owner. The widgets share the same pattern: measure with
 * textWidth, then draw with paintTextLine in paintEvent. Dashed boxes take the longest path:
 * paintDashedBox tries a kept picture first and otherwise paints at the origin, where dashedArea
 * turns the dashes of dashedOutline into plain fills. Both of these keep their results per thread
 * under a key of size and look without position, and the result is moved to the box afterwards.
 */
#include "widgets/small_controls.h"

#include "theme/cv_colors.h"
#include "theme/kept_store.h"
#include "theme/picture_cache.h"
#include "widgets/text_paint.h"

#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace cv {

namespace {

// Rounds up, so that a size hint never cuts off the fraction of a measured text: 41.2 becomes 42.
int ceilInt(double v) {
    return static_cast<int>(std::ceil(v));
}

// One "−" or "+" square of the size stepper.
class StepButton : public QAbstractButton {
  public:
    StepButton(const QString& sign, QWidget* parent) : QAbstractButton(parent) {
        setText(sign);
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        // A click on a step leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(underMouse() ? CvColors::overlay(0.06) : QColor(Qt::transparent));
        // The pen is centred on its path, so half a pixel of inset keeps the 1-pixel border inside
        // the widget: the path runs from 0.5 to 23.5 in a square of 24.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        const CvTextStyle style{.color = CvColors::text(), .size = 15, .lineHeight = 1.0};
        const double w = textWidth(text(), style);
        paintTextLine(p, text(), style, QPointF((width() - w) / 2, (height() - style.lineBox()) / 2));
    }
};

// The gap between the two buttons, in which paintEvent writes the value. The layout spacing and
// the centring of the text both use it, so the row is 24 + 46 + 24 = 94 pixels wide.
constexpr double kStepperField = 46;

} // namespace

// ---------------------------------------------------------------------------------------------

CvSizeStepper::CvSizeStepper(double value, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    minus_ = new StepButton(QString(QChar(0x2212)), this);
    plus_ = new StepButton(QStringLiteral("+"), this);
    row->addWidget(minus_);
    row->addSpacing(static_cast<int>(kStepperField));
    row->addWidget(plus_);
    // The click only proposes a value; value_ stays as it is until the owner calls setValue.
    // Without that call a second click at 12 sends 13 again. No range is applied here, so limits
    // are up to the callback.
    connect(minus_, &QAbstractButton::clicked, this, [this] {
        if (onChanged_) onChanged_(value_ - 1);
    });
    connect(plus_, &QAbstractButton::clicked, this, [this] {
        if (onChanged_) onChanged_(value_ + 1);
    });
}

void CvSizeStepper::setValue(double value) {
    value_ = value;
    update();
}

QString CvSizeStepper::valueText() const {
    // Only the display is rounded, the steps start from the exact value: 10.5 reads "11 pt", and
    // plus then sends 11.5.
    return QString::number(std::lround(value_)) + QStringLiteral(" pt");
}

void CvSizeStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CvTextStyle style{.color = CvColors::text(), .size = 12, .lineHeight = 1.2};
    const QString text = valueText();
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: a minus button at 0
    // with a width of 24 has right() 23, and the field begins at 24.
    const double left = minus_->geometry().right() + 1;
    const double w = textWidth(text, style);
    paintTextLine(p, text, style, QPointF(left + (kStepperField - w) / 2, (height() - style.lineBox()) / 2));
}

// ---------------------------------------------------------------------------------------------

namespace {
CvTextStyle dialogButtonStyle() {
    return {.color = CvColors::text(), .size = 12, .lineHeight = 1.2};
}
} // namespace

CvDialogButton::CvDialogButton(const QString& label, std::function<void()> onPressed, bool primary,
                               QWidget* parent)
    : QAbstractButton(parent), primary_(primary) {
    setText(label);
    // An empty callback makes the button disabled, with the plain arrow as its cursor. Both tests
    // have to come before the callback is moved into the connection below.
    setEnabled(bool(onPressed));
    setCursor(onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (onPressed) connect(this, &QAbstractButton::clicked, this, [f = std::move(onPressed)] { f(); });
}

QSize CvDialogButton::sizeHint() const {
    const CvTextStyle s = dialogButtonStyle();
    return {ceilInt(14 + textWidth(text(), s) + 14), ceilInt(6 + s.lineBox() + 6)};
}

void CvDialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    if (primary_) {
        fill = CvColors::accent();
        fill.setAlphaF(0.18f);
    }
    p.setPen(primary_ ? QPen(Qt::NoPen) : QPen(CvColors::borderMid(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 5, 5);
    // The overlay is a second layer over the base fill, so it tints primary and plain buttons
    // alike. Pressed wins over hovered (0.12 against 0.06), and a disabled button shows neither.
    if (isEnabled() && (isDown() || underMouse())) {
        p.setPen(Qt::NoPen);
        p.setBrush(CvColors::overlay(isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(box, 5, 5);
    }
    CvTextStyle s = dialogButtonStyle();
    if (!isEnabled()) s.color.setAlphaF(0.38f); // the usual disabled look of a text button
    const double w = textWidth(text(), s);
    paintTextLine(p, text(), s, QPointF((width() - w) / 2, (height() - s.lineBox()) / 2));
}

// ---------------------------------------------------------------------------------------------

CvDragHandle::CvDragHandle(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setDragging(false);
}

// Changes the cursor alone. Whether a pan is running is held in last_, and none of the mouse
// handlers calls this, so the owner has to do so when a drag starts and ends.
void CvDragHandle::setDragging(bool dragging) {
    setCursor(dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void CvDragHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(CvColors::borderMid());
    p.drawRoundedRect(QRectF((width() - 40) / 2.0, 6, 40, 4), 2, 2);
}

// A set last_ means that a pan is running. Positions are global because the handle may move along
// with what is dragged, which would shift local coordinates under a resting pointer.
void CvDragHandle::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    last_ = e->globalPosition();
    if (callbacks_.onPanStart) callbacks_.onPanStart(e->globalPosition());
}

void CvDragHandle::mouseMoveEvent(QMouseEvent* e) {
    if (!last_) return;
    const QPointF delta = e->globalPosition() - *last_;
    // Stored before the callback runs, so each update carries the distance since the previous
    // event and not since the press: x going 100, 103, 107 reports 3 and then 4. The receiver has
    // to add them up.
    last_ = e->globalPosition();
    if (callbacks_.onPanUpdate) callbacks_.onPanUpdate(delta);
}

void CvDragHandle::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing another button while the left one is held does not end the pan.
    if (!last_ || e->button() != Qt::LeftButton) return;
    // Cleared before the callback: if onPanEnd hides the handle, hideEvent finds no pan running
    // and does not report a cancel on top of the end.
    last_.reset();
    if (callbacks_.onPanEnd) callbacks_.onPanEnd();
}

// A handle hidden in the middle of a drag reports a cancel in place of an end. With last_ empty, a
// release that still arrives is ignored, so the same pan is not closed twice.
void CvDragHandle::hideEvent(QHideEvent*) {
    if (!last_) return;
    last_.reset();
    if (callbacks_.onPanCancel) callbacks_.onPanCancel();
}

// ---------------------------------------------------------------------------------------------

CvTooltipStyle::Decoration CvTooltipStyle::decoration() {
    return {CvColors::panelBg(), CvColors::borderMid(), 4};
}

CvTextStyle CvTooltipStyle::textStyle() {
    return {.color = CvColors::text(), .size = 11, .lineHeight = 1.35};
}

void CvTooltipStyle::paintDecoration(QPainter& p, const QRectF& box) {
    const Decoration d = decoration();
    // The painter belongs to the caller, so its pen, brush and render hints are put back at the
    // end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(d.border, 1));
    p.setBrush(d.background);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), d.radius, d.radius);
    p.restore();
}

// ---------------------------------------------------------------------------------------------

CvScrollAffordance::CvScrollAffordance(bool pointsRight, std::function<void()> onTap,
                                       std::optional<int> count, QWidget* parent)
    : TapTile(std::move(onTap), parent), pointsRight_(pointsRight) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCount(count);
}

// No count, zero and negative counts give the narrow form of 22, which matches the test in
// paintEvent that leaves the number out. One digit takes 24, as for 9, and from 10 on it is 30.
int CvScrollAffordance::widthFor(std::optional<int> count) {
    if (!count || *count < 1) return 22;
    return *count <= 9 ? 24 : 30;
}

void CvScrollAffordance::setCount(std::optional<int> count) {
    count_ = count;
    // The width follows the count, so going from 9 to 10 widens the widget from 24 to 30 and makes
    // the surrounding layout move its neighbours.
    setFixedWidth(widthFor(count));
    update();
}

void CvScrollAffordance::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // The base is the full height on the side pointed away from, and the tip lies at half height
    // on the other side.
    QPolygonF triangle;
    if (pointsRight_)
        triangle << QPointF(0, 0) << QPointF(0, h) << QPointF(w, h / 2);
    else
        triangle << QPointF(w, 0) << QPointF(w, h) << QPointF(0, h / 2);
    QColor fill = CvColors::accent();
    fill.setAlphaF(hovered() ? 0.85f : 0.55f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPolygon(triangle);
    if (count_ && *count_ >= 1) {
        const CvTextStyle s{
            .color = CvColors::barBg(), .size = 9, .lineHeight = 1.0, .weight = QFont::DemiBold};
        const QString text = QString::number(*count_);
        // On the wide side: 75 % of the way from the centre towards that edge.
        const double cx = pointsRight_ ? w / 2 - 0.75 * (w / 2) : w / 2 + 0.75 * (w / 2);
        // With a width of 24, cx is 12 - 9 = 3 when pointing right and 12 + 9 = 21 when pointing
        // left; the text is centred on that point.
        const double tw = textWidth(text, s);
        paintTextLine(p, text, s, QPointF(cx - tw / 2, (h - s.lineBox()) / 2));
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The dashes of a box of this size at the origin. Every sample measures the outline from its start,
// so this is far too slow to run on each paint.
std::vector<QPainterPath> walkDashedOutline(const QSizeF& size, const DashedBoxLook& look) {
    const QRectF box(QPointF(), size);
    // The path is the centre line of the stroke, so half the stroke's width of inset keeps the
    // dashes within the box.
    const double half = look.strokeWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(box.adjusted(half, half, -half, -half), look.radius, look.radius);
    const double total = outline.length();
    std::vector<QPainterPath> dashes;
    // With a dash length and a gap of zero the loop below would never advance, so such a look
    // yields no dashes.
    if (look.dashLength <= 0 || total <= 0) return dashes;
    constexpr double step = 0.25; // sampling of curved parts
    // A negative gap counts as zero, which joins the dashes to a closed line. With dashes of 4, a
    // gap of 3 and an outline of 16, they cover 0 to 4, 7 to 11 and 14 to 16: the last one is cut
    // at the end of the outline and does not run on past the start.
    for (double start = 0; start < total; start += look.dashLength + std::max(0.0, look.gap)) {
        const double end = std::min(total, start + look.dashLength);
        QPainterPath dash(outline.pointAtPercent(outline.percentAtLength(start)));
        // Samples stop short of the end, which is then added exactly, so the dash length need not
        // be a multiple of the step. A dash from 0 to 4 has its start, 15 samples and its end.
        for (double at = start + step; at < end; at += step)
            dash.lineTo(outline.pointAtPercent(outline.percentAtLength(at)));
        dash.lineTo(outline.pointAtPercent(outline.percentAtLength(end)));
        dashes.push_back(dash);
    }
    return dashes;
}

// The area the dashes of a box at the origin cover: the dashes along a straight side as rectangles,
// the few that bend round a corner as small outlines. One path over the whole box cost a window's
// repaint dearly: the rasteriser works over the area a path spans, not the ink it holds.
struct DashedArea {
    std::vector<QRectF> straight;
    std::vector<QPainterPath> bent;
};

// The size and look that decide the dashes of a box at the origin.
struct DashedShape {
    // Compared exactly, so sizes that differ by a tiny fraction are separate shapes. Colours are
    // missing on purpose of the key: boxes that differ only in colour share their dashes.
    std::array<double, 6> values;
    friend bool operator==(const DashedShape&, const DashedShape&) = default;
};

size_t qHash(const DashedShape& s, size_t seed = 0) noexcept {
    return qHashRange(s.values.begin(), s.values.end(), seed);
}

DashedShape dashedShapeOf(const QSizeF& size, const DashedBoxLook& look) {
    return {{size.width(), size.height(), look.strokeWidth, look.dashLength, look.gap, look.radius}};
}

// An estimate in bytes that the stores weigh against kShapeBytes. The fixed part per entry counts
// even when there are no dashes, so empty results are not free.
qsizetype dashedCostOf(const std::vector<QPainterPath>& paths) {
    qsizetype cost = kKeptEntryBytes;
    for (const QPainterPath& path : paths)
        cost +=
            qsizetype(sizeof(QPainterPath)) + path.elementCount() * qsizetype(sizeof(QPainterPath::Element));
    return cost;
}

// The points of a dash, less the samples that lie on a straight line between their neighbours.
std::vector<QPointF> cornersOf(const QPainterPath& dash) {
    std::vector<QPointF> points;
    for (int e = 0; e < dash.elementCount(); ++e) {
        const QPointF at = dash.elementAt(e);
        if (points.size() >= 2) {
            const QPointF a = points[points.size() - 2];
            const QPointF b = points.back();
            // The cross product of the last two directions is zero when they are in line. For
            // (0,0), (0.25,0), (0.5,0) it is 0 and the middle point is replaced, so a straight
            // dash shrinks to its two ends. For (0,0), (1,0), (1,1) it is 1 and the corner stays.
            const double cross = (b.x() - a.x()) * (at.y() - b.y()) - (b.y() - a.y()) * (at.x() - b.x());
            if (std::abs(cross) < 1e-6) {
                points.back() = at;
                continue;
            }
        }
        points.push_back(at);
    }
    return points;
}

// The reference points into per-thread storage that a later call may change, so use it before
// asking for another shape and do not keep it.
const DashedArea& dashedArea(const QSizeF& size, const DashedBoxLook& look) {
    thread_local KeptStore<DashedShape, DashedArea> made(kept_bounds::kShapeBytes);
    const DashedShape shape = dashedShapeOf(size, look);
    if (const DashedArea* hit = made.find(shape)) return *hit;
    DashedArea area;
    const double half = look.strokeWidth / 2;
    QPainterPathStroker stroker;
    stroker.setWidth(look.strokeWidth);
    // Flat caps end the stroke exactly at the dash's ends; the other cap styles would lengthen it
    // by half the stroke's width on each side and eat into the gap.
    stroker.setCapStyle(Qt::FlatCap);
    for (const QPainterPath& dash : dashedOutline(QRectF(QPointF(), size), look)) {
        const std::vector<QPointF> points = cornersOf(dash);
        // A dash that has collapsed to a single point has no direction to stroke.
        if (points.size() < 2) continue;
        if (points.size() == 2) {
            // A flat-capped stroke along a side is a rectangle the stroke's width across.
            const QPointF a = points[0];
            const QPointF b = points[1];
            if (std::abs(a.y() - b.y()) < 1e-9) {
                // Opposite sides of the outline are walked in opposite directions, hence the
                // minimum and the absolute length. A dash from (14, 0.5) to (10, 0.5) with a
                // stroke of 1 becomes the rectangle at (10, 0), 4 wide and 1 high.
                area.straight.emplace_back(std::min(a.x(), b.x()), a.y() - half, std::abs(b.x() - a.x()),
                                           look.strokeWidth);
                continue;
            }
            if (std::abs(a.x() - b.x()) < 1e-9) {
                area.straight.emplace_back(a.x() - half, std::min(a.y(), b.y()), look.strokeWidth,
                                           std::abs(b.y() - a.y()));
                continue;
            }
        }
        QPainterPath line(points.front());
        for (size_t k = 1; k < points.size(); ++k)
            line.lineTo(points[k]);
        QPainterPath outline = stroker.createStroke(line);
        // The outline of a bent stroke can overlap itself on the inside of the bend; the odd-even
        // rule would leave holes there.
        outline.setFillRule(Qt::WindingFill);
        area.bent.push_back(outline);
    }
    const qsizetype cost = dashedCostOf(area.bent) + qsizetype(area.straight.size() * sizeof(QRectF));
    if (const DashedArea* kept = made.keep(shape, area, cost)) return *kept;
    // Larger than the whole store: kept nowhere, handed out once.
    thread_local DashedArea uncached;
    // Held per thread so that the returned reference outlives this call; the next oversized shape
    // on the same thread overwrites it.
    uncached = std::move(area);
    return uncached;
}

} // namespace

std::vector<QPainterPath> dashedOutline(const QRectF& box, const DashedBoxLook& look) {
    // A sheet paints many boxes of a few shapes, again on every repaint: each shape is walked once
    // (per painting thread) and moved to where the box stands.
    thread_local KeptStore<DashedShape, std::vector<QPainterPath>> walked(kept_bounds::kShapeBytes);
    // Only the box's size enters the key. Its position is added in the last loop, where a dash
    // starting at (2, 0.5) lands at (32, 20.5) for a box at (30, 20).
    const DashedShape shape = dashedShapeOf(box.size(), look);
    const std::vector<QPainterPath>* atOrigin = walked.find(shape);
    std::vector<QPainterPath> made;
    if (!atOrigin) {
        made = walkDashedOutline(box.size(), look);
        atOrigin = walked.keep(shape, made, dashedCostOf(made));
        // Pointing at the local is fine because the dashes are copied out before the function
        // returns.
        if (!atOrigin) atOrigin = &made; // larger than the whole store
    }
    std::vector<QPainterPath> dashes;
    dashes.reserve(atOrigin->size());
    for (const QPainterPath& dash : *atOrigin)
        dashes.push_back(dash.translated(box.topLeft()));
    return dashes;
}

namespace {

// A dashed box at the origin: its fill and its dashes.
void paintDashedBoxAtOrigin(QPainter& p, const QSizeF& size, const DashedBoxLook& look) {
    p.setRenderHint(QPainter::Antialiasing);
    if (look.fill.alpha() > 0) {
        // The fill ends on the centre line of the dashes, so its edge runs under them: with a
        // stroke of 2, a box 100 wide is filled from 1 to 99.
        const double half = look.strokeWidth / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(look.fill);
        p.drawRoundedRect(QRectF(QPointF(), size).adjusted(half, half, -half, -half), look.radius,
                          look.radius);
    }
    // With a transparent colour the dashes are not even worked out.
    if (look.color.alpha() > 0) {
        const DashedArea& area = dashedArea(size, look);
        for (const QRectF& dash : area.straight)
            p.fillRect(dash, look.color);
        for (const QPainterPath& dash : area.bent)
            p.fillPath(dash, look.color);
    }
}

// A page shows many dashed boxes of a few sizes, and even in pieces their dashes are many small
// fills: each look is painted once per zoom and place and blitted from then on.
bool paintDashedBoxPicture(QPainter& p, const QRectF& box, const DashedBoxLook& look) {
    // Every part of the look that affects the painting has to be in this key, or two different
    // looks would share one picture. The size is not part of it because the box is passed on its
    // own.
    PictureLook key;
    key << look.strokeWidth << look.dashLength << look.gap << look.radius << look.color.rgba()
        << look.fill.rgba();
    return paintKeptPicture(p, box, key.view(), [&](QPainter& q) {
        // The callback paints in the coordinates of the box, while the shared painting routine
        // works from the origin.
        q.translate(box.topLeft());
        paintDashedBoxAtOrigin(q, box.size(), look);
    });
}

} // namespace

void paintDashedBox(QPainter& p, const QRectF& box, const DashedBoxLook& look) {
    if (look.fill.alpha() == 0 && look.color.alpha() == 0) return;
    // When no kept picture could be used, the box is painted directly below, with the caller's
    // painter restored afterwards.
    if (paintDashedBoxPicture(p, box, look)) return;
    p.save();
    p.translate(box.topLeft());
    paintDashedBoxAtOrigin(p, box.size(), look);
    p.restore();
}

DashedBox::DashedBox(const DashedBoxLook& look, QWidget* child, QWidget* parent)
    : QWidget(parent), look_(look) {
    if (child) {
        auto* l = new QHBoxLayout(this);
        // Without margins the child covers the whole box, and since children are painted after
        // their parent it lies over the dashes wherever it is opaque.
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child);
    }
}

void DashedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintDashedBox(p, QRectF(rect()), look_);
}

// ---------------------------------------------------------------------------------------------

LanguageFlag::LanguageFlag(AppLanguage language, const QString& flag, double size, QWidget* parent)
    : QWidget(parent), language_(language), flag_(flag), size_(size) {}

QString LanguageFlag::flagFor(AppLanguage language) {
    switch (language) {
    case AppLanguage::de:
        return QStringLiteral("\U0001F1E9\U0001F1EA");
    case AppLanguage::en:
        return QStringLiteral("\U0001F1EC\U0001F1E7");
    case AppLanguage::es:
        return QStringLiteral("\U0001F1EA\U0001F1F8");
    case AppLanguage::it:
        // Leaving the switch here gives a value outside the listed ones the same flag, so the
        // function returns a string in every case.
        break;
    }
    return QStringLiteral("\U0001F1EE\U0001F1F9");
}

QSize LanguageFlag::sizeHint() const {
    const CvTextStyle s{.size = size_};
    return {ceilInt(textWidth(flag_, s)), ceilInt(s.lineBox())};
}

void LanguageFlag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTextLine(p, flag_, {.color = palette().color(QPalette::WindowText), .size = size_}, QPointF(0, 0));
}

// ---------------------------------------------------------------------------------------------

namespace {
CvTextStyle wordmarkStyle(double s) {
    return {.color = Qt::black, .size = s, .lineHeight = 1.0, .families = {QStringLiteral("PetalumaScript")}};
}
const QString kProductName = QStringLiteral("Corvantis Pro");

// The name with "Pr" set 0.03 × s tighter.
double wordmarkTextWidth(double s) {
    const CvTextStyle st = wordmarkStyle(s);
    // The spacing of -0.03 × s applies after each of the two letters, so at s = 100 the name is 6
    // narrower. It has to match the spacing set in paintEvent, or the name is no longer centred.
    return textWidth(kProductName, st) - 2 * 0.03 * s;
}
} // namespace

CvWordmark::CvWordmark(double size, QImage logo, QWidget* parent)
    : QWidget(parent), s_(size), logo_(std::move(logo)) {
    setAttribute(Qt::WA_TranslucentBackground);
}

// The one source of the card's geometry for both the hint and the painting, in multiples of s. At
// s = 100 without a logo the margin is 55 and the height 44.8 + 42 + 100 + 28.8 = 215.6; the gap
// above the name stays even then. The width never falls below that of a logo, 370 plus twice 51.7.
QRectF CvWordmark::cardRect() const {
    const double s = s_;
    const double logoW = 3.7 * s;
    const double logoH = logo_.isNull() ? 0 : logoW * logo_.height() / std::max(1, logo_.width());
    const double inner = std::max(logoW, wordmarkTextWidth(s));
    const double w = 0.517 * s * 2 + inner;
    const double h = 0.448 * s + logoH + 0.42 * s + s + (0.448 * s - 0.16 * s);
    const double margin = 0.45 * s + 0.1 * s; // room for the glow
    return {margin, margin, w, h};
}

QSize CvWordmark::sizeHint() const {
    // The card's left and top are the margin, so doubling them leaves the same room on the far
    // sides: 215.6 + 110 gives a height of 326 at s = 100.
    const QRectF card = cardRect();
    return {ceilInt(card.width() + 2 * card.left()), ceilInt(card.height() + 2 * card.top())};
}

void CvWordmark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = s_;
    const QRectF card = cardRect();
    const double r = 0.448 * s;
    // A white glow (alpha 0x47) spreading 0.1 × s and fading over 0.45 × s.
    const int steps = 12;
    // Painted from the largest shape inwards, so the overlapping layers add up towards the card.
    // The outermost, i = 12, grows by 0.55 × s, exactly the margin of cardRect, and has alpha 0;
    // the innermost, i = 1, has alpha 11. The card drawn next covers the middle.
    for (int i = steps; i >= 1; --i) {
        const double t = double(i) / steps;
        const double grow = 0.1 * s + 0.45 * s * t;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, static_cast<int>(std::lround(0x47 * (1 - t) / steps * 2))));
        p.drawRoundedRect(card.adjusted(-grow, -grow, grow, grow), r + grow, r + grow);
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), r, r);

    // From here y steps down through the same distances that cardRect adds up for the height; a
    // change to one needs the same change in the other.
    double y = card.top() + 0.448 * s;
    const double logoW = 3.7 * s;
    if (!logo_.isNull()) {
        const double logoH = logoW * logo_.height() / std::max(1, logo_.width());
        p.drawImage(QRectF(card.center().x() - logoW / 2, y, logoW, logoH), logo_);
        y += logoH;
    }
    y += 0.42 * s;
    const CvTextStyle st = wordmarkStyle(s);
    double x = card.center().x() - wordmarkTextWidth(s) / 2;
    // "Pr" carries the tighter spacing; the rest is set plainly.
    const int pr = kProductName.indexOf(QStringLiteral("Pr"));
    CvTextStyle tight = st;
    tight.letterSpacing = -0.03 * s;
    paintTextLine(p, kProductName.left(pr), st, QPointF(x, y));
    // Each piece moves x on by its width in the style it was painted with, so the tighter pair
    // pulls the rest of the name closer.
    x += textWidth(kProductName.left(pr), st);
    paintTextLine(p, QStringLiteral("Pr"), tight, QPointF(x, y));
    x += textWidth(QStringLiteral("Pr"), tight);
    paintTextLine(p, kProductName.mid(pr + 2), st, QPointF(x, y));
}

} // namespace cv
