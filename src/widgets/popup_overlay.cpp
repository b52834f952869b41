/*
 * Opens a popup menu as sibling widgets laid over a host window: an input barrier, a shadow and a
 * panel of rows, raised in that order. A PopupLevel owns the three, places them through
 * placePanel() and keeps the highlight, while the panel and its rows report keys, hovers and taps
 * to it. A submenu is another PopupLevel on the same host, whose choice climbs through its
 * parent's callback up to the root. Choosing and dismissing go out through the config's callbacks;
 * the level does not close itself on them. Closing hides everything at once but leaves the
 * deletion to the event loop, so handlers still running keep valid objects.
 */
#include "widgets/popup_overlay.h"

#include "theme/cv_colors.h"
#include "theme/picture_cache.h"
#include "widgets/popup_rows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace cv::popup {

// In a window of 800 by 600, a panel of 200 by 300 opened at (700, 400) would end at x = 900 and y
// = 700; it flips to x = 500 and moves up to y = 292.
QPointF placePanel(QSizeF window, QSizeF panel, QPointF anchor) {
    constexpr double margin = 8;
    const double w = std::min(panel.width(), window.width());
    const double h = std::min(panel.height(), window.height());
    double x = anchor.x();
    double y = anchor.y();
    if (x + w > window.width() - margin) {
        x -= w; // flip to the left of the anchor
        // The flip may not fit either: in a window 300 wide, a panel of 200 at x = 150 flips to
        // -50 and is put against the right margin instead, at 92.
        if (x < margin) x = window.width() - w - margin;
    }
    if (x < margin) x = margin;
    if (y + h > window.height() - margin) y = window.height() - h - margin; // moves up, never flips
    // The top and left margins are checked last, so they win when a panel is too large to keep
    // both.
    if (y < margin) y = margin;
    return {x, y};
}

// The window-wide area under a root menu: a left click closes the menu, nothing passes through.
class Barrier : public QWidget {
  public:
    Barrier(QWidget* host, Dismiss dismiss, std::function<void(QPoint)> onHover)
        : QWidget(host), dismiss_(std::move(dismiss)), onHover_(std::move(onHover)) {
        // Without tracking, Qt sends moves only while a button is down, which is enough when
        // nobody listens for hovers.
        setMouseTracking(bool(onHover_));
        // The barrier draws nothing, so its showing and hiding need no repaint of the whole window
        // under it; what lies under it still repaints as it changes.
        setUpdatesEnabled(false);
        setGeometry(host->rect());
    }
    ~Barrier() override {
        // A child widget's end repaints the area it had on its parent: the hidden barrier has none.
        hide();
        setGeometry(QRect());
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        pressed_ = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        // The press must have begun on the barrier too, so the release of a click that started
        // elsewhere does not close the menu.
        if (pressed_ && e->button() == Qt::LeftButton) {
            pressed_ = false;
            dismiss_();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        e->accept();
        // The listener gets window coordinates, the same system as the config's anchor.
        if (onHover_) onHover_(mapTo(window(), e->position().toPoint()));
    }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

  private:
    Dismiss dismiss_;
    std::function<void(QPoint)> onHover_;
    bool pressed_ = false;
};

// The soft shadow under a panel; takes no input.
class ShadowLayer : public QWidget {
  public:
    static constexpr int kSpread = 18;

    ShadowLayer(QWidget* host, double radius) : QWidget(host), radius_(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The layer is larger than the panel by the spread and sits 6 px lower: a panel at (100, 100)
    // of 200 by 300 gets a layer at (82, 88) of 236 by 336.
    void follow(const QRect& panel) {
        setGeometry(panel.adjusted(-kSpread, -kSpread + 6, kSpread, kSpread + 6));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The eighteen layers blend over the panel's whole area: drawn once per shadow size (a menu
        // opens again at its size), not at each opening and each hover repaint over it.
        const qreal ratio = devicePixelRatioF();
        // The key must name everything the picture depends on that can vary. A new input to
        // paintShadow() has to join it, or an image made for other values would be drawn.
        PictureLook key;
        key << QStringLiteral("panel shadow") << width() << height() << double(ratio) << radius_;
        QImage shadow = keptImage(key.bytes());
        if (shadow.isNull()) {
            shadow = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            shadow.setDevicePixelRatio(ratio);
            shadow.fill(Qt::transparent);
            QPainter p(&shadow);
            paintShadow(p);
            // The painter has to finish with the image before the image is handed to the cache.
            p.end();
            keepImage(key.bytes(), shadow);
        }
        QPainter(this).drawImage(QPointF(0, 0), shadow);
    }

  private:
    void paintShadow(QPainter& p) const {
        // Stacked translucent outlines, growing outwards, approximate a blurred shadow of black at
        // 65 % cast from a height of 16.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Taking the spread off again gives the panel's own rectangle, lowered by 6 px.
        const QRectF core = QRectF(rect()).adjusted(kSpread, kSpread, -kSpread, -kSpread);
        for (int i = kSpread; i >= 1; --i) {
            // The opacity rises with the square of the closeness to the panel: the alpha is 0 at i
            // = 18, 2 at i = 9 and 7 at i = 1. The shapes are filled and overlap, so these small
            // values add up towards the middle.
            const double t = 1.0 - double(i) / kSpread;
            p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(0.65 * 255 * 0.045 * t * t))));
            const QRectF r = core.adjusted(-i, -i, i, i);
            p.drawRoundedRect(r, radius_ + i, radius_ + i);
        }
    }

    double radius_;
};

// ---------------------------------------------------------------------------------------------
// Panel

Panel::Panel(const Config& config, PopupLevel* level, QWidget* parent)
    : QWidget(parent), level_(level), surface_(config.surface) {
    // The corners outside the rounded outline stay unpainted, so Qt must draw what lies beneath
    // the panel first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (config.passive) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(Qt::StrongFocus);
    }
    if (config.minWidth) setMinimumWidth(static_cast<int>(std::ceil(*config.minWidth)));

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 4, 0, 4);
    left->setSpacing(0);
    columns->addLayout(left);

    // Builders and the close row can call these without a check; calling an empty std::function
    // would throw.
    const Choose choose = config.choose ? config.choose : Choose([](const std::any&) {});
    const Dismiss dismiss = config.dismiss ? config.dismiss : Dismiss([] {});

    if (config.closeRowText) {
        left->addWidget(new DotRow(*config.closeRowText, CvColors::closeDot(), surface_.itemStyle, this,
                                   dismiss, CvColors::accent()));
        left->addWidget(new DividerRow(surface_.borderColor, 8, this));
    }
    if (config.headerBuilder) {
        // A builder may return null to add nothing. Otherwise the panel becomes the widget's
        // parent and so its owner.
        if (QWidget* header = config.headerBuilder(choose, dismiss)) {
            header->setParent(this);
            left->addWidget(header);
        }
    }
    if (config.columnHeaderLeft) left->addWidget(new ColumnHeader(*config.columnHeaderLeft, this));

    const CvTextStyle sectionStyle{
        .color = QColor(0x55, 0x55, 0x55), .size = 12.5, .weight = QFont::Medium, .letterSpacing = 0.2};
    // Entries keep their own index: an item, a divider and an item fill slots 0 and 2 and leave
    // slot 1 null. The highlight and the submenus use these same indices.
    leftRows_.assign(config.entries.size(), nullptr);
    for (size_t i = 0; i < config.entries.size(); ++i) {
        const Item& item = config.entries[i];
        if (item.isDivider) {
            left->addWidget(new DividerRow(surface_.borderColor, 8, this));
        } else if (item.isSectionHeader) {
            left->addWidget(new DotRow(item.label, CvColors::shortcutHint(), sectionStyle, this));
        } else {
            auto* row = new MenuRow(item, static_cast<int>(i), false, config, this);
            leftRows_[i] = row;
            left->addWidget(row);
        }
    }
    if (config.footerBuilder) {
        if (QWidget* footer = config.footerBuilder(choose)) {
            footer->setParent(this);
            left->addWidget(footer);
        }
    }

    // The right column's rows are not put in leftRows_, so the keyboard highlight and
    // refreshRows() pass them by; they answer to the pointer alone.
    if (!config.entriesRight.empty()) {
        columns->addWidget(new ColumnRule(this));
        auto* right = new QVBoxLayout;
        right->setContentsMargins(0, 4, 0, 4);
        right->setSpacing(0);
        if (config.columnHeaderRight) right->addWidget(new ColumnHeader(*config.columnHeaderRight, this));
        for (size_t i = 0; i < config.entriesRight.size(); ++i) {
            const Item& item = config.entriesRight[i];
            if (item.isDivider)
                right->addWidget(new DividerRow(QColor(255, 255, 255, 26), 0, this));
            else if (item.isSectionHeader)
                right->addWidget(new DotRow(item.label, CvColors::shortcutHint(), sectionStyle, this));
            else
                right->addWidget(new MenuRow(item, static_cast<int>(i), true, config, this));
        }
        // When one column is shorter, the stretch takes the spare height and keeps its rows
        // together at the top.
        right->addStretch(1);
        columns->addLayout(right);
    }
    left->addStretch(1);
}

bool Panel::isHighlighted(int index) const {
    // An empty highlight equals no index, and a panel without a level highlights nothing.
    return level_ && level_->highlighted() == index;
}

QWidget* Panel::rowAt(int index) const {
    if (index < 0 || index >= static_cast<int>(leftRows_.size())) return nullptr;
    return leftRows_[static_cast<size_t>(index)];
}

void Panel::refreshRows() {
    for (QWidget* row : leftRows_)
        if (row) row->update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = surface_.radius;
    const double bw = surface_.borderWidth;
    // A pen draws half its width to each side of the path, so the outline moves in by half the
    // border to stay inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    p.setPen(QPen(surface_.borderColor, bw));
    p.setBrush(surface_.background);
    p.drawRoundedRect(outer, r, r);
    // A second, faint stroke 3 px inside the outline.
    const QRectF inner = QRectF(rect()).adjusted(3 + 0.5, 3 + 0.5, -3 - 0.5, -3 - 0.5);
    if (inner.width() > 0 && inner.height() > 0) {
        // The radius shrinks by the same 3 px, which keeps the corners of both strokes concentric;
        // below a radius of 3 they become square.
        const double ir = std::max(0.0, r - 3);
        p.setPen(QPen(CvColors::overlay(0.14), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inner, ir, ir);
    }
}

bool Panel::event(QEvent* e) {
    // Keys the menu acts on win over the window's shortcuts while it is open.
    if (e->type() == QEvent::ShortcutOverride && level_) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Accepting the override makes Qt deliver the key as an ordinary press instead of firing
        // the shortcut. The action itself follows in keyPressEvent().
        if (level_->wouldHandleKey(k->key())) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void Panel::keyPressEvent(QKeyEvent* e) {
    // Keys that a header or footer field ignores arrive here too, since the panel is their parent.
    // What the level refuses goes on to the host.
    if (level_ && level_->handleKey(e->key(), e->isAutoRepeat()))
        e->accept();
    else
        e->ignore();
}

// ---------------------------------------------------------------------------------------------
// PopupLevel

PopupLevel::PopupLevel(QWidget* host, Config config)
    : QObject(host), host_(host), config_(std::move(config)) {
    // A submenu needs no barrier because the root's already covers the host. A passthrough root
    // watches presses across the application instead, through the event filter installed below.
    if (!config_.submenu && !config_.passthrough)
        barrier_ = new Barrier(
            host, [this] { config_.dismiss(); }, config_.onBarrierHover);
    shadow_ = new ShadowLayer(host, config_.surface.radius);
    panel_ = new Panel(config_, this, host);
    host->installEventFilter(this);
    if (config_.passthrough && !config_.submenu) qApp->installEventFilter(this);

    const auto sel = selectableIndices();
    // The first selectable entry starts highlighted, so Enter works at once and the first Down
    // goes to the second one.
    if (!sel.empty()) highlighted_ = sel.front();

    // The geometry is set before anything is shown, so nothing appears at a provisional place.
    place();
    if (barrier_) {
        barrier_->show();
        barrier_->raise();
    }
    shadow_->show();
    shadow_->raise();
    panel_->show();
    panel_->raise();
    // This must be read before the panel takes the focus on the next line. A submenu stores
    // nothing, as its parent level takes the focus back in closeSubmenu().
    if (!config_.submenu && !config_.passive) returnFocus_ = QApplication::focusWidget();
    panel_->setFocus(Qt::PopupFocusReason);
}

// The widgets and the submenu are children of the host, not of this level, so they are deleted by
// hand. The guarded pointers read as null if the host has destroyed them first.
PopupLevel::~PopupLevel() {
    if (submenu_) delete submenu_.data();
    delete barrier_.data();
    delete shadow_.data();
    delete panel_.data();
}

void PopupLevel::close() {
    // A second call would otherwise repeat the focus handling; closed_ also makes late row events,
    // keys and timers do nothing.
    if (closed_) return;
    closed_ = true;
    if (submenu_) submenu_->close();
    qApp->removeEventFilter(this);
    if (host_) host_->removeEventFilter(this);
    // The focus goes back where it was before the menu took it, unless it has moved on since.
    QWidget* focus = QApplication::focusWidget();
    // Decided before the widgets are hidden, because hiding the focused widget makes Qt move the
    // focus. No focus at all counts as still being in the menu.
    const bool focusInMenu = !focus || qobject_cast<Panel*>(focus) || (panel_ && panel_->isAncestorOf(focus));
    for (QWidget* w : {static_cast<QWidget*>(barrier_.data()), static_cast<QWidget*>(shadow_.data()),
                       static_cast<QWidget*>(panel_.data())}) {
        if (w) w->hide();
    }
    if (focusInMenu && returnFocus_ && returnFocus_->isVisible())
        returnFocus_->setFocus(Qt::PopupFocusReason);
    deleteLater();
}

void PopupLevel::place() {
    if (!host_ || !panel_) return;
    if (barrier_) barrier_->setGeometry(host_->rect());
    panel_->adjustSize();
    const QSize natural = panel_->sizeHint().expandedTo(panel_->minimumSize());
    // A menu larger than the window is cut to the window's size; the same size goes to
    // placePanel(), so position and size agree.
    const QSize size = natural.boundedTo(host_->size());
    const QPointF at = placePanel(QSizeF(host_->size()), QSizeF(size), config_.anchor);
    panel_->setGeometry(QRect(QPoint(qRound(at.x()), qRound(at.y())), size));
    shadow_->follow(panel_->geometry());
}

bool PopupLevel::eventFilter(QObject* watched, QEvent* event) {
    // The barrier must cover the new window area and the panel must fit in it again. The anchor
    // stays as it was given.
    if (watched == host_ && event->type() == QEvent::Resize) {
        place();
    } else if (config_.passthrough && event->type() == QEvent::MouseButtonPress && !closed_) {
        // Any press outside the menu and its submenus closes it and still goes where it was aimed.
        const auto* m = static_cast<QMouseEvent*>(event);
        if (!containsGlobal(m->globalPosition().toPoint())) config_.dismiss();
    }
    return false;
}

bool PopupLevel::containsGlobal(QPoint global) const {
    // Walks from this level up through its open submenus, so a press in a submenu does not count
    // as outside. Closed levels are hidden and do not match.
    for (const PopupLevel* l = this; l; l = l->submenu_) {
        if (l->panel_ && l->panel_->isVisible() &&
            l->panel_->rect().contains(l->panel_->mapFromGlobal(global)))
            return true;
    }
    return false;
}

// Returns entry indices, not positions among the rows: an item, a divider, a disabled item and an
// item give {0, 3}.
std::vector<int> PopupLevel::selectableIndices() const {
    std::vector<int> out;
    for (size_t i = 0; i < config_.entries.size(); ++i)
        if (config_.entries[i].selectable()) out.push_back(static_cast<int>(i));
    return out;
}

void PopupLevel::moveHighlight(int step) {
    const std::vector<int> sel = selectableIndices();
    if (sel.empty()) return;
    const int current = highlighted_.value_or(sel.front());
    const auto it = std::find(sel.begin(), sel.end(), current);
    const int n = static_cast<int>(sel.size());
    if (it == sel.end()) {
        highlighted_ = step < 0 ? sel.back() : sel.front();
    } else {
        const int pos = static_cast<int>(it - sel.begin());
        // Wraps at both ends. C++ keeps the sign in a remainder, hence the added n: with three
        // entries, position 0 and step -1, ((-1 % 3) + 3) % 3 gives 2, the last one.
        highlighted_ = sel[static_cast<size_t>(((pos + step) % n + n) % n)];
    }
    panel_->refreshRows();
}

void PopupLevel::commitHighlighted() {
    if (!highlighted_ || *highlighted_ < 0 || *highlighted_ >= static_cast<int>(config_.entries.size()))
        return;
    const Item& item = config_.entries[static_cast<size_t>(*highlighted_)];
    if (item.isDivider || !item.enabled) return;
    if (item.hasChildren())
        openSubmenu(*highlighted_);
    else
        config_.choose(item.value);
}

void PopupLevel::openSubmenu(int index) {
    // Hovering and then clicking the same row both come here; the submenu already open for it is
    // left alone.
    if (closed_ || submenuIndex_ == index) return;
    // The focus is not restored, because the new submenu's panel takes it as it opens.
    closeSubmenu(false);
    if (index < 0 || index >= static_cast<int>(config_.entries.size())) return;
    QWidget* row = panel_ ? panel_->rowAt(index) : nullptr;
    if (!row || !row->isVisible() || !host_) return;
    // The row's top right corner in host coordinates, which is what the anchor needs. A corner at
    // (210, 60) gives an anchor at (208, 60), so the two panels overlap by 2 px.
    const QPoint topRight = row->mapTo(host_, QPoint(row->width(), 0));
    Config sub;
    sub.anchor = QPointF(topRight.x() - 2, topRight.y());
    sub.surface = config_.surface;
    sub.entries = config_.entries[static_cast<size_t>(index)].children;
    sub.submenu = true;
    // The value refers to an item in the submenu's own config, and this very function is stored
    // there. Both outlive the call to closeSubmenu(), since closing only schedules the deletion.
    // In nested menus each level closes its child and passes the value one level down.
    sub.choose = [this](const std::any& v) {
        closeSubmenu(false);
        config_.choose(v);
    };
    sub.dismiss = [this] { closeSubmenu(true); };
    submenu_ = new PopupLevel(host_, std::move(sub));
    submenuIndex_ = index;
}

void PopupLevel::closeSubmenu(bool restoreFocus) {
    if (!submenu_) return;
    submenu_->close();
    // Cleared at once, though the object lives on until the event loop runs, so that a new submenu
    // can open in the same call.
    submenu_ = nullptr;
    submenuIndex_.reset();
    if (restoreFocus && !closed_ && panel_) panel_->setFocus(Qt::PopupFocusReason);
}

void PopupLevel::rowEntered(int index, bool right) {
    // Right-hand rows have indices of their own, which would point at the wrong left entry if they
    // became the highlight.
    if (closed_ || right) return;
    highlighted_ = index;
    panel_->refreshRows();
    if (config_.entries[static_cast<size_t>(index)].hasChildren()) {
        // Opening waits for the event loop and checks the highlight again, so a row the pointer
        // has already left for another opens nothing. The timer is bound to this level and dies
        // with it.
        QTimer::singleShot(0, this, [this, index] {
            if (highlighted_ == index) openSubmenu(index);
        });
    } else {
        closeSubmenu(false);
    }
}

void PopupLevel::rowTapped(int index, bool right) {
    if (closed_) return;
    if (right) {
        config_.choose(config_.entriesRight[static_cast<size_t>(index)].value);
        return;
    }
    const Item& item = config_.entries[static_cast<size_t>(index)];
    if (item.hasChildren())
        openSubmenu(index);
    else
        config_.choose(item.value);
}

// Must claim the keys that handleKey() acts on, or a window shortcut on the same key would win. It
// looks at neither focus nor auto-repeat; handleKey() makes the final decision.
bool PopupLevel::wouldHandleKey(int key) const {
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Left:
        return config_.submenu || config_.altDismissKey == key;
    case Qt::Key_Right:
        if (highlighted_ && config_.entries[static_cast<size_t>(*highlighted_)].hasChildren()) return true;
        return config_.altDismissKey == key;
    default:
        return config_.altDismissKey == key;
    }
}

bool PopupLevel::handleKey(int key, bool autoRepeat) {
    // Repeats are refused, so holding Down moves the highlight by one entry only.
    if (closed_ || autoRepeat) return false;
    if (key == Qt::Key_Escape) {
        config_.dismiss();
        return true;
    }
    // The rest only while the menu itself, not a field of its header or footer, has the focus.
    if (!panel_ || !panel_->hasFocus()) return false;
    switch (key) {
    case Qt::Key_Down:
        moveHighlight(1);
        return true;
    case Qt::Key_Up:
        moveHighlight(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With nothing to select, Enter closes the menu rather than being a dead key.
        if (selectableIndices().empty())
            config_.dismiss();
        else
            commitHighlighted();
        return true;
    case Qt::Key_Right:
        if (highlighted_ && config_.entries[static_cast<size_t>(*highlighted_)].hasChildren()) {
            openSubmenu(*highlighted_);
            return true;
        }
        // Without a submenu to open, Right falls through to the check below, where it may be the
        // alternative dismiss key; Left does the same in a root menu.
        break;
    case Qt::Key_Left:
        if (config_.submenu) {
            config_.dismiss();
            return true;
        }
        break;
    default:
        break;
    }
    if (config_.altDismissKey == key) {
        config_.dismiss();
        return true;
    }
    return false;
}

} // namespace cv::popup
