/*
 * Shows the open tabs as a horizontally scrolling row of buttons between two arrows. setInputs
 * takes the tab list and its callbacks; rebuildButtons then matches buttons to tabs by address and
 * gives each its present index. New inputs, scrolling, a changed range and a resize all lead to
 * neuMessen, which counts the buttons out of sight and updates the arrows. Work that depends on
 * fresh geometry is put off through the frame scheduler. Page steps and centring share one
 * animation, which writes the scroll bar.
 */
#include "shell/dokument_tab_leiste.h"

#include "buses/frame_scheduler.h"
#include "buses/song_info_bus.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "shell/dokument_tab.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"
#include "widgets/small_controls.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

namespace cv {

namespace {

constexpr int kMaxLabelWidth = 220;
constexpr int kPaddingX = 12;
constexpr int kDot = 6;
constexpr int kCross = 16;
constexpr int kCrossIcon = 11;
constexpr int kGap = 8;
constexpr int kPageMs = 260;
constexpr int kCentreMs = 200;

// The colour of `over` at `alpha` laid on `under`.
QColor laid(const QColor& under, const QColor& over, double alpha) {
    // Moves each channel from a towards b by the share alpha and rounds: 100 under 200 at 0.14
    // gives 114. The result is opaque.
    auto mix = [alpha](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * alpha)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

} // namespace

// --- button ---

DokumentTabKnopf::DokumentTabKnopf(AppSettingsScope& settings, DokumentTab& tab, QWidget* parent)
    : TapTile(nullptr, parent, Press::keep), settings_(settings), tab_(tab) {
    setObjectName(QStringLiteral("DokumentTabKnopf"));
    // Without tracking, Qt sends moves only while a mouse button is held, and the cross would not
    // light up under a passing pointer.
    setMouseTracking(true);
    setFixedHeight(DokumentTabLeiste::kButtonHeight);
    // The name and the unsaved dot both come from the song info and both count in sizeHint, so a
    // change needs a new layout as well as a repaint.
    connect(&tab.songInfo(), &RequestBus::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void DokumentTabKnopf::setState(bool active, bool closable) {
    // Each rebuild calls this for every button, so an unchanged state must cost no layout.
    if (active == active_ && closable == closable_) return;
    active_ = active;
    closable_ = closable;
    updateGeometry();
    update();
}

void DokumentTabKnopf::setActions(std::function<void()> select, std::function<void()> close,
                                  std::function<void(QPoint)> menu) {
    select_ = std::move(select);
    close_ = std::move(close);
    menu_ = std::move(menu);
}

QString DokumentTabKnopf::label() const {
    if (const std::optional<QString> name = tab_.songInfo().anzeigeName()) return *name;
    return CvStrings::of(settings_).tabUnbenannt();
}

bool DokumentTabKnopf::showsDirtyDot() const {
    return tab_.songInfo().dirty();
}

QFont DokumentTabKnopf::labelFont() const {
    QFont f = CvTextStyles::uiFont(12);
    f.setWeight(active_ ? QFont::DemiBold : QFont::Normal);
    return f;
}

// Caches the elided label and its width under everything that affects them: the name, the active
// state, which changes the font weight, and the count of font registrations. The reference is good
// only until a later call measures again.
const DokumentTabKnopf::Measured& DokumentTabKnopf::measured() const {
    const QString name = label();
    const int fonts = fontRegistrations();
    if (!measured_ || measured_->label != name || measured_->active != active_ || measured_->fonts != fonts) {
        const QFontMetrics m(labelFont());
        const QString shown = m.elidedText(name, Qt::ElideRight, kMaxLabelWidth);
        measured_ = Measured{name, active_, fonts, shown, m.horizontalAdvance(shown)};
    }
    return *measured_;
}

QString DokumentTabKnopf::shownLabel() const {
    return measured().shown;
}

// Has to add up the same parts that paintEvent draws. The widest case, a full 220 label with dot
// and cross, is 12 + 220 + 14 + 24 + 12 = 282 pixels.
QSize DokumentTabKnopf::sizeHint() const {
    int w = kPaddingX + measured().width;
    if (showsDirtyDot()) w += kGap + kDot;
    if (closable_) w += kGap + kCross;
    return {w + kPaddingX, DokumentTabLeiste::kButtonHeight};
}

QRect DokumentTabKnopf::closeCrossRect() const {
    // An empty rectangle contains no point, so without a cross there is no hover and every tap
    // selects.
    if (!closable_) return {};
    return QRect(width() - kPaddingX - kCross, (height() - kCross) / 2, kCross, kCross);
}

void DokumentTabKnopf::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = active_ || hovered();
    p.fillRect(rect(), lit ? CvColors::barBg() : laid(CvColors::workBg(), CvColors::veil(), 0.14));
    p.fillRect(QRect(width() - 1, 0, 1, height()),
               CvColors::istHell() ? CvColors::border() : CvColors::borderMid());
    const QColor text = lit ? CvColors::text() : CvColors::textSecondary();
    p.setPen(text);
    p.setFont(labelFont());
    const QString shown = measured().shown;
    const int textWidth = measured().width;
    p.drawText(QRect(kPaddingX, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    int x = kPaddingX + textWidth;
    if (showsDirtyDot()) {
        x += kGap;
        p.setPen(Qt::NoPen);
        p.setBrush(text);
        p.drawEllipse(QRectF(x, (height() - kDot) / 2.0, kDot, kDot));
    }
    if (closable_) {
        const QRect cross = closeCrossRect();
        if (crossHovered_) {
            p.setPen(Qt::NoPen);
            p.setBrush(CvColors::overlay(0.14));
            p.drawRoundedRect(cross, 3, 3);
        }
        // QRect::center() rounds down: a 16 pixel cross at x 100 has its centre at 107, so the
        // icon starts at 107 - 5.5 + 0.5 = 102, on a whole pixel.
        const QRectF icon(cross.center().x() - kCrossIcon / 2.0 + 0.5,
                          cross.center().y() - kCrossIcon / 2.0 + 0.5, kCrossIcon, kCrossIcon);
        paintCvIcon(p, CvIcon::close, icon, crossHovered_ ? CvColors::text() : text);
    }
}

void DokumentTabKnopf::leaveEvent(QEvent* e) {
    // No move event follows once the pointer is outside, so the cross has to lose its highlight
    // here.
    crossHovered_ = false;
    TapTile::leaveEvent(e);
}

void DokumentTabKnopf::mouseMoveEvent(QMouseEvent* e) {
    const bool over = closeCrossRect().contains(e->position().toPoint());
    if (over != crossHovered_) {
        crossHovered_ = over;
        update();
    }
}

void DokumentTabKnopf::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        if (menu_) menu_(mapTo(window(), e->position().toPoint()));
        // An accepted press does not travel on to the row, whose event filter would open the bar's
        // menu too.
        e->accept();
        return;
    }
    TapTile::mousePressEvent(e);
}

void DokumentTabKnopf::tappedAt(QPoint at) {
    if (closeCrossRect().contains(at)) {
        if (close_) close_();
    } else if (select_) {
        select_();
    }
}

// --- strip ---

DokumentTabLeiste::DokumentTabLeiste(AppSettingsScope& settings, FrameScheduler& frames, QWidget* parent)
    : QWidget(parent), settings_(settings), frames_(frames) {
    setObjectName(QStringLiteral("DokumentTabLeiste"));
    // The extra pixel, kept free by the bottom margin below, is where paintEvent draws the
    // dividing line.
    setFixedHeight(kButtonHeight + 1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    left_ = new CvScrollAffordance(
        false, [this] { blaettern(false); }, std::nullopt, this);
    right_ = new CvScrollAffordance(
        true, [this] { blaettern(true); }, std::nullopt, this);
    strip_ = new QScrollArea(this);
    strip_->setObjectName(QStringLiteral("DokumentTabStrip"));
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row takes its width from its own layout's fixed size constraint, not from the viewport,
    // so it can grow wider than the strip and scroll.
    strip_->setWidgetResizable(false);
    strip_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    strip_->viewport()->setAutoFillBackground(false);
    row_ = new QWidget;
    row_->setObjectName(QStringLiteral("DokumentTabRow"));
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    rowLayout_->setSizeConstraint(QLayout::SetFixedSize);
    strip_->setWidget(row_);
    strip_->viewport()->installEventFilter(this);
    row_->installEventFilter(this);
    row->addWidget(left_);
    row->addWidget(strip_, 1);
    row->addWidget(right_);
    scroll_ = new QVariantAnimation(this);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { strip_->horizontalScrollBar()->setValue(v.toInt()); });
    QScrollBar* bar = strip_->horizontalScrollBar();
    // Scrolling is measured at once, since the layout stands still. A range change waits for the
    // frame, because neuMessen can alter the arrow widths and through them the viewport and the
    // range again.
    connect(bar, &QScrollBar::valueChanged, this, [this] { neuMessen(); });
    connect(bar, &QScrollBar::rangeChanged, this,
            [this] { frames_.afterFrame(this, [this] { neuMessen(); }); });
    applyArrows();
    frames_.afterFrame(this, [this] { neuMessen(); });
}

DokumentTabLeiste::~DokumentTabLeiste() {
    // The child objects are deleted later, by the base class; a stopped animation cannot write to
    // the scroll bar in the meantime.
    scroll_->stop();
}

void DokumentTabLeiste::setInputs(DokumentTabLeisteInputs inputs) {
    // Has to be worked out before inputs_ is overwritten. A mere refresh with the same index and
    // count leaves the user's scroll position alone.
    const bool moved = inputs.activeIndex != inputs_.activeIndex || inputs.tabs.size() != inputs_.tabs.size();
    inputs_ = std::move(inputs);
    rebuildButtons();
    if (moved) frames_.afterFrame(this, [this] { aktivenZeigen(); });
    frames_.afterFrame(this, [this] { neuMessen(); });
}

// A button holds a reference to its tab, so a closed tab has to live until this call has deleted
// its button.
void DokumentTabLeiste::rebuildButtons() {
    // A tab keeps its button while it stays in the list; buttons of gone tabs go.
    std::vector<DokumentTabKnopf*> next;
    for (DokumentTab* tab : inputs_.tabs) {
        DokumentTabKnopf* found = nullptr;
        for (DokumentTabKnopf* b : buttons_)
            if (&b->tab() == tab) found = b;
        if (!found) found = new DokumentTabKnopf(settings_, *tab, row_);
        next.push_back(found);
    }
    for (DokumentTabKnopf* b : buttons_)
        if (std::find(next.begin(), next.end(), b) == next.end()) delete b;
    buttons_ = std::move(next);
    const bool closable = buttons_.size() > 1;
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        DokumentTabKnopf* b = buttons_[static_cast<size_t>(i)];
        // After step i the first i + 1 places are final. With A B C in the row and C A B wanted,
        // the first step already moves C to the front.
        rowLayout_->removeWidget(b);
        rowLayout_->insertWidget(i, b);
        b->setState(i == inputs_.activeIndex, closable);
        // The callbacks carry the index, not the tab, so they are renewed at every rebuild;
        // otherwise a button would act on its old position.
        b->setActions(
            [this, i] {
                if (inputs_.select) inputs_.select(i);
            },
            [this, i] {
                if (inputs_.close) inputs_.close(i);
            },
            [this, i](QPoint at) {
                if (inputs_.tabMenu) inputs_.tabMenu(i, at);
            });
        // Qt keeps a child added to a visible parent hidden until it is shown.
        b->show();
    }
    // Lays the row out now instead of at the next layout event, so that the row's size is up to
    // date on return.
    rowLayout_->activate();
    row_->adjustSize();
}

DokumentTabKnopf* DokumentTabLeiste::button(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    return buttons_[static_cast<size_t>(index)];
}

// While an animation runs, its end value counts, not the position in passing.
int DokumentTabLeiste::scrollTarget() const {
    if (scroll_->state() == QAbstractAnimation::Running) return scroll_->endValue().toInt();
    return strip_->horizontalScrollBar()->value();
}

// An arrow shows once more than one pixel is hidden on its side, while the counts take only
// buttons wholly out of sight. With the viewport at x 100 and 300 wide, a button ending at 100
// counts left and one starting at 400 counts right. A button cut by the edge counts on neither
// side, so an arrow can show with a count of 0.
void DokumentTabLeiste::neuMessen() {
    bool left = false;
    bool right = false;
    int leftCount = 0;
    int rightCount = 0;
    const QScrollBar* bar = strip_->horizontalScrollBar();
    left = bar->value() > bar->minimum() + 1;
    right = bar->value() < bar->maximum() - 1;
    // In window coordinates: the strip's visible part and each button.
    const QWidget* view = strip_->viewport();
    const double v = view->mapTo(window(), QPoint(0, 0)).x();
    const double b = view->width();
    for (const DokumentTabKnopf* k : buttons_) {
        const double x = k->mapTo(window(), QPoint(0, 0)).x();
        const double t = k->width();
        if (x + t <= v + 0.5) {
            ++leftCount;
        } else if (x >= v + b - 0.5) {
            ++rightCount;
        }
    }
    // Stopping here when nothing changed also ends the circle in which new arrow widths resize the
    // viewport and call for another measurement.
    if (left == hiddenLeft_ && right == hiddenRight_ && leftCount == hiddenLeftCount_ &&
        rightCount == hiddenRightCount_)
        return;
    hiddenLeft_ = left;
    hiddenRight_ = right;
    hiddenLeftCount_ = leftCount;
    hiddenRightCount_ = rightCount;
    applyArrows();
}

void DokumentTabLeiste::applyArrows() {
    auto place = [](CvScrollAffordance* arrow, bool shown, int count) {
        arrow->setCount(count);
        arrow->setFixedWidth(shown ? CvScrollAffordance::widthFor(count) : 0);
        arrow->setVisible(shown);
    };
    place(left_, hiddenLeft_, hiddenLeftCount_);
    place(right_, hiddenRight_, hiddenRightCount_);
}

void DokumentTabLeiste::scrollTo(int target, int milliseconds) {
    QScrollBar* bar = strip_->horizontalScrollBar();
    target = std::clamp(target, bar->minimum(), std::max(bar->minimum(), bar->maximum()));
    // Stopping comes before the comparison, so a request for the present position also cancels a
    // scroll under way.
    scroll_->stop();
    if (target == bar->value()) return;
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
    scroll_->setDuration(milliseconds);
    scroll_->start();
}

// A step is 80 percent of the visible width, so 500 pixels move by 400 and the last 100 stay in
// view; scrollTo limits the step at the ends.
void DokumentTabLeiste::blaettern(bool forward) {
    const int page = static_cast<int>(std::lround(0.8 * strip_->viewport()->width()));
    scrollTo(strip_->horizontalScrollBar()->value() + (forward ? page : -page), kPageMs);
}

void DokumentTabLeiste::aktivenZeigen() {
    DokumentTabKnopf* active = button(inputs_.activeIndex);
    if (!active) return;
    // Button positions in the row are also scroll positions. A button at 600, 120 wide, has its
    // centre at 660; in a 400 pixel viewport the target is 460. Near the ends scrollTo clamps it.
    const int centre = active->x() + active->width() / 2;
    scrollTo(centre - strip_->viewport()->width() / 2, kCentreMs);
}

// Takes only a right press for which a bar menu is set; everything else, the resize included, goes
// on to the watched widget.
bool DokumentTabLeiste::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && (watched == strip_->viewport() || watched == row_)) {
        // A secondary press beside the buttons.
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::RightButton && inputs_.barMenu) {
            inputs_.barMenu(static_cast<QWidget*>(watched)->mapTo(window(), m->position().toPoint()));
            return true;
        }
    }
    if (event->type() == QEvent::Resize && watched == strip_->viewport())
        frames_.afterFrame(this, [this] { neuMessen(); });
    return false;
}

void DokumentTabLeiste::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CvColors::barBg());
    p.fillRect(QRect(0, height() - 1, width(), 1), CvColors::borderMid());
}

} // namespace cv
