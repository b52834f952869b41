#include "widgets/modal_host.h"

#include "theme/cv_colors.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace cv {

namespace {

// The least room kept between a dialog and the window's edges when the dialog had to be cut.
constexpr int kModalMargin = 16;

// Whether keys typed into `widget` belong to a text that Enter must not close.
bool inEditableText(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
        if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
        if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
        if (qobject_cast<const QAbstractSpinBox*>(w)) return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
        if (w->isWindow()) break;
    }
    return false;
}

// The widget the layers cover: a main window's central widget, else the window itself.
QWidget* areaFor(QWidget* context) {
    QWidget* top = context->window();
    if (auto* main = qobject_cast<QMainWindow*>(top); main && main->centralWidget())
        return main->centralWidget();
    return top;
}

} // namespace

// One modal on screen: the veil over the whole area and the content on it.
class ModalLayer : public QWidget {
  public:
    ModalLayer(QWidget* area, std::weak_ptr<ModalEntry> entry, ModalOptions options)
        : QWidget(area), entry_(std::move(entry)), options_(std::move(options)) {
        setObjectName(options_.name.isEmpty() ? QStringLiteral("ModalLayer") : options_.name);
        // Held by code, never by a click or Tab: a click on the veil leaves the focus where it is.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setGeometry(area->rect());
    }

    // Destroyed from outside (its area goes away, or a test deletes it): the modal ends unanswered.
    ~ModalLayer() override {
        if (auto entry = entry_.lock()) {
            entry->layer_ = nullptr;
            entry->close(std::any());
        }
    }

    QWidget* content() const { return content_; }

    void setContent(QWidget* content) {
        content_ = content;
        // Moving the content into the window forgets which child asked for the focus.
        asked_ = content->focusWidget();
        content->setParent(this);
        content->show();
        relayout();
    }

    void relayout() {
        if (parentWidget()) setGeometry(parentWidget()->rect());
        if (!content_) return;
        if (options_.fillArea) {
            content_->setGeometry(rect());
            return;
        }
        content_->adjustSize();
        // A centred content larger than the window is cut to it, less a margin: its own scroll view
        // takes what does not fit, so its buttons stay on the screen. What cannot shrink keeps its
        // size; a content that places itself sizes itself too.
        const QSize room =
            this->size().shrunkBy(QMargins(kModalMargin, kModalMargin, kModalMargin, kModalMargin));
        if (!options_.place && (content_->width() > room.width() || content_->height() > room.height()))
            content_->resize(content_->size().boundedTo(room));
        const QSize size = content_->size();
        const QPoint at = options_.place
                              ? options_.place(this->size(), size)
                              : QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
        content_->move(at);
        update();
    }

    // Gives the focus to the content unless it is already inside: the child that had it last, the
    // one that asked for it while the content was built, the content's focus proxy or the content
    // itself when it takes focus, else the layer.
    void takeFocus() {
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == this || isAncestorOf(focus))) return;
        auto usable = [this](QWidget* w) {
            return w && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled();
        };
        QWidget* target = nullptr;
        if (content_) {
            if (usable(content_->focusWidget())) {
                target = content_->focusWidget();
            } else if (usable(asked_)) {
                target = asked_;
            } else if (content_->focusProxy() || content_->focusPolicy() != Qt::NoFocus) {
                target = content_;
            }
        }
        (target ? target : this)->setFocus(Qt::OtherFocusReason);
    }

  protected:
    bool event(QEvent* e) override {
        // A content without a layer of its own above it asks here when its size hint changed.
        if (e->type() == QEvent::LayoutRequest) relayout();
        return QWidget::event(e);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (options_.veil) p.fillRect(rect(), CvColors::veil());
        if (content_ && options_.frameRadius && !options_.fillArea) {
            const double r = *options_.frameRadius;
            p.setPen(QPen(CvColors::borderMid(), 1));
            p.setBrush(CvColors::panelBg());
            p.drawRoundedRect(QRectF(content_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        }
    }

    // The layer takes every pointer event, so nothing under the veil reacts.
    void mousePressEvent(QMouseEvent* e) override {
        pressedBeside_ = e->button() == Qt::LeftButton && beside(e->position());
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        const bool besideClick = pressedBeside_ && e->button() == Qt::LeftButton && beside(e->position());
        pressedBeside_ = false;
        if (besideClick && options_.dismissible) closeUnanswered();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }

    // Keys the content leaves end here: they never travel on to the widgets around the area.
    void keyPressEvent(QKeyEvent* e) override {
        e->accept();
        if (e->isAutoRepeat()) return;
        switch (e->key()) {
        case Qt::Key_Escape:
            if (options_.dismissible) closeUnanswered();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!inEditableText(QApplication::focusWidget())) {
                if (auto entry = entry_.lock()) {
                    // A copy: the action may close the modal, which drops the stored one.
                    const std::function<void()> action = entry->enter_;
                    if (action) action();
                }
            }
            break;
        default:
            break;
        }
    }
    void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }

    // Tab and Backtab walk the focus chain but never leave the layer.
    bool focusNextPrevChild(bool next) override {
        QWidget* start = QApplication::focusWidget();
        if (!start || !isAncestorOf(start)) start = this;
        for (QWidget* w = next ? start->nextInFocusChain() : start->previousInFocusChain(); w && w != start;
             w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
            if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && !w->focusProxy() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return true;
    }

  private:
    bool beside(QPointF at) const {
        return !content_ || options_.fillArea || !content_->geometry().contains(at.toPoint());
    }
    void closeUnanswered() {
        if (auto entry = entry_.lock()) entry->close(std::any());
    }

    std::weak_ptr<ModalEntry> entry_;
    ModalOptions options_;
    QPointer<QWidget> content_;
    QPointer<QWidget> asked_;
    bool pressedBeside_ = false;
};

// ---------------------------------------------------------------------------------------------
// ModalEntry

void ModalEntry::close(std::any answer) {
    if (closed_) return;
    closed_ = true;
    const std::shared_ptr<ModalEntry> keep = shared_from_this();
    QPointer<ModalHost> host = host_;
    if (host) host->closed(this);
    auto finish = std::exchange(finish_, {});
    build_ = {};
    enter_ = {};
    if (finish) finish(answer);
    // After the answer, so that what the asker does with it comes before a modal that waited.
    if (host) host->openWaitingLater();
}

// ---------------------------------------------------------------------------------------------
// ModalHost

ModalHost* ModalHost::of(QWidget* context) {
    if (!context) return nullptr;
    QWidget* area = areaFor(context);
    if (auto* host = area->findChild<ModalHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    return new ModalHost(area);
}

bool ModalHost::isModalOpen(const QWidget* context) {
    if (!context) return false;
    QWidget* area = areaFor(const_cast<QWidget*>(context));
    const auto* host = area->findChild<ModalHost*>(QString(), Qt::FindDirectChildrenOnly);
    return host && host->isOpen();
}

ModalHost::ModalHost(QWidget* area) : QObject(area), area_(area) {
    setObjectName(QStringLiteral("ModalHost"));
    area->installEventFilter(this);
}

ModalHost::~ModalHost() {
    dying_ = true;
    if (filtering_) qApp->removeEventFilter(this);
    dismissAll();
}

QWidget* ModalHost::topLayer() const {
    return open_.empty() ? nullptr : open_.back()->layer_.data();
}

void ModalHost::show(ModalOptions options, Build build, Finish finish) {
    auto entry = std::make_shared<ModalEntry>();
    entry->options_ = std::move(options);
    entry->build_ = std::move(build);
    entry->finish_ = std::move(finish);
    entry->host_ = this;
    if (entry->options_.queue == ModalQueue::wait && (!open_.empty() || !waiting_.empty())) {
        waiting_.push_back(entry);
        openWaitingLater();
        return;
    }
    open(entry);
}

void ModalHost::open(const std::shared_ptr<ModalEntry>& entry) {
    if (!area_) {
        entry->close(std::any());
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    entry->returnFocus_ = focus && inHostWindow(focus) ? focus : nullptr;
    auto* layer = new ModalLayer(area_, entry, entry->options_);
    entry->layer_ = layer;
    open_.push_back(entry);
    QWidget* content = entry->build_ ? entry->build_(entry) : nullptr;
    // After this step the entry is either closed (no content, or answered while being built) or on
    // screen with the focus.
    if (!content || entry->closed_) {
        delete content;
        entry->close(std::any());
        return;
    }
    layer->setContent(content);
    // A content deleted by someone else leaves the modal unanswered.
    connect(content, &QObject::destroyed, layer, [weak = std::weak_ptr<ModalEntry>(entry)] {
        if (auto e = weak.lock()) e->close(std::any());
    });
    layer->show();
    layer->raise();
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    layer->takeFocus();
    emit openChanged();
}

void ModalHost::closed(ModalEntry* entry) {
    const bool wasTop = !open_.empty() && open_.back().get() == entry;
    const bool wasOpen = std::erase_if(open_, [entry](const auto& e) { return e.get() == entry; }) > 0;
    std::erase_if(waiting_, [entry](const auto& e) { return e.get() == entry; });
    if (!wasOpen) return;
    // A layer destroyed from outside has already let the focus go somewhere else.
    bool heldFocus = true;
    if (auto* layer = static_cast<ModalLayer*>(entry->layer_.data())) {
        entry->layer_ = nullptr;
        const QWidget* focus = QApplication::focusWidget();
        heldFocus = !focus || focus == layer || layer->isAncestorOf(focus);
        layer->hide();
        layer->deleteLater();
    }
    if (open_.empty() && filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    if (dying_) return;
    // The focus goes back where it was before the modal opened, else to the modal now on top.
    if (wasTop && heldFocus) {
        QWidget* back = entry->returnFocus_;
        if (back && back->isVisible() && back->isEnabled() && !belowTop(back)) {
            back->setFocus(Qt::OtherFocusReason);
        } else {
            focusTop();
        }
    }
    emit openChanged();
}

void ModalHost::openWaitingLater() {
    if (dying_ || openingScheduled_ || waiting_.empty() || !open_.empty()) return;
    openingScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            openingScheduled_ = false;
            if (!open_.empty() || waiting_.empty()) return;
            const std::shared_ptr<ModalEntry> next = waiting_.front();
            waiting_.pop_front();
            open(next);
        },
        Qt::QueuedConnection);
}

void ModalHost::dismissAll() {
    while (!open_.empty())
        open_.back()->close(std::any());
    while (!waiting_.empty())
        waiting_.front()->close(std::any());
}

void ModalHost::focusTop() {
    if (open_.empty()) return;
    if (auto* layer = static_cast<ModalLayer*>(open_.back()->layer_.data())) layer->takeFocus();
}

bool ModalHost::inHostWindow(const QWidget* widget) const {
    return area_ && widget && widget->window() == area_->window();
}

bool ModalHost::belowTop(const QWidget* widget) const {
    const QWidget* top = topLayer();
    if (!top || !area_ || !widget) return false;
    if (widget == area_) return true;
    // The ancestor that is a direct child of the area decides by its place in the stacking order,
    // so a popup raised over the modal is not under it. Widgets outside the area are not either.
    const QWidget* child = widget;
    while (child && child->parentWidget() != area_)
        child = child->parentWidget();
    if (!child || child == top) return false;
    const QObjectList& siblings = area_->children();
    return siblings.indexOf(const_cast<QWidget*>(child)) < siblings.indexOf(const_cast<QWidget*>(top));
}

bool ModalHost::topOwnsShortcut(const QKeyEvent* key) const {
    const QWidget* top = topLayer();
    if (!top) return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QShortcut* s : top->findChildren<QShortcut*>())
        if (s->isEnabled() && s->keys().contains(pressed)) return true;
    QList<const QWidget*> widgets{top};
    for (const QWidget* w : top->findChildren<QWidget*>())
        widgets << w;
    for (const QWidget* w : widgets)
        for (const QAction* a : w->actions())
            if (a->isEnabled() && a->shortcuts().contains(pressed)) return true;
    return false;
}

bool ModalHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_) {
        if (event->type() == QEvent::Resize)
            for (const auto& entry : open_)
                if (auto* layer = static_cast<ModalLayer*>(entry->layer_.data())) layer->relayout();
        return false;
    }
    if (open_.empty() || !watched->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, the key goes to the focus widget as a plain key press and no shortcut of the
        // window fires; only the top modal's own shortcuts stay live.
        if (!inHostWindow(widget) || (!belowTop(widget) && topOwnsShortcut(static_cast<QKeyEvent*>(event))))
            return false;
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Something under the veil holds the focus: the key is dropped and the focus goes back up.
        if (!inHostWindow(widget) || !belowTop(widget)) return false;
        focusTop();
        return true;
    case QEvent::FocusIn:
        if (inHostWindow(widget) && belowTop(widget))
            QMetaObject::invokeMethod(
                this, [this] { focusTop(); }, Qt::QueuedConnection);
        return false;
    default:
        return false;
    }
}

} // namespace cv
