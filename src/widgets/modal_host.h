#pragma once
// The one host of everything modal in a window: dialogs, questions and modal flyouts each lie on a
// layer of their own over the window's content (the central widget of a main window, else the
// window itself): a veil that takes every click and, on it, the caller's content. While a modal is
// open the window's keys belong to it: no shortcut of the page or the shell fires, keys never reach
// what lies under the veil, and Tab stays inside the top modal. Focus is taken on opening and handed
// back on closing. Answers come through the shared future; nothing here runs an event loop.

#include "platform/async_result.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace cv {

// What a modal does when another one is already open.
enum class ModalQueue {
    stack, // lies on top of the open ones at once (a confirmation over its dialog)
    wait,  // opens once no modal is open any more, after those that waited before it
};

struct ModalOptions {
    // A click on the veil beside the content, or Escape, closes the modal without an answer;
    // otherwise only the content ends it (and Escape does nothing).
    bool dismissible = true;
    ModalQueue queue = ModalQueue::stack;
    // The veil in the scheme's veil colour; without it the layer is clear but still takes every click.
    bool veil = true;
    // Corner radius of the panel drawn behind the content (panel colour, one-pixel mid border);
    // none when the content draws its own panel.
    std::optional<double> frameRadius = 8.0;
    // The content covers the whole layer (a tour that draws its own veil) instead of keeping its size.
    bool fillArea = false;
    // The content's top-left corner from the layer's size and the content's size; centred when
    // empty. Asked again at every layout, so a panel dragged by its owner follows.
    std::function<QPoint(QSize area, QSize content)> place;
    // The layer's object name, to find it.
    QString name;
};

class ModalHost;
class ModalLayer;

// One modal, waiting or open: what the host and the content's reply handles share.
class ModalEntry : public std::enable_shared_from_this<ModalEntry> {
  public:
    // Closes the modal with an answer, or without one when `answer` is empty. Only the first call
    // counts; a waiting modal closes without ever opening.
    void close(std::any answer);
    bool isClosed() const { return closed_; }
    bool isOpen() const { return layer_ != nullptr && !closed_; }
    // What Enter (or the keypad's Enter) does while no text field has the focus.
    void setEnterAction(std::function<void()> action) { enter_ = std::move(action); }

  private:
    friend class ModalHost;
    friend class ModalLayer;
    ModalOptions options_;
    std::function<QWidget*(const std::shared_ptr<ModalEntry>&)> build_;
    std::function<void(const std::any&)> finish_;
    std::function<void()> enter_;
    QPointer<ModalHost> host_;
    QPointer<QWidget> layer_; // a ModalLayer while open
    QPointer<QWidget> returnFocus_;
    bool closed_ = false;
};

// The handle a modal's content keeps to end it. Copies share the modal; after the modal closed,
// every call does nothing.
template <class T> class ModalReply {
  public:
    explicit ModalReply(std::weak_ptr<ModalEntry> entry) : entry_(std::move(entry)) {}
    void answer(T value) const {
        if (auto e = entry_.lock()) e->close(std::any(std::move(value)));
    }
    void dismiss() const {
        if (auto e = entry_.lock()) e->close(std::any());
    }
    void onEnter(std::function<void()> action) const {
        if (auto e = entry_.lock()) e->setEnterAction(std::move(action));
    }
    bool isOpen() const {
        auto e = entry_.lock();
        return e && e->isOpen();
    }

  private:
    std::weak_ptr<ModalEntry> entry_;
};

class ModalHost : public QObject {
    Q_OBJECT
  public:
    using Build = std::function<QWidget*(const std::shared_ptr<ModalEntry>&)>;
    using Finish = std::function<void(const std::any&)>;

    // The host over the window of `context`, made on first use; none without a context.
    static ModalHost* of(QWidget* context);
    // Whether a modal is open over the window of `context`; waiting ones do not count.
    static bool isModalOpen(const QWidget* context);

    ~ModalHost() override;

    // The widget the layers cover.
    QWidget* area() const { return area_; }
    bool isOpen() const { return !open_.empty(); }
    int openCount() const { return static_cast<int>(open_.size()); }
    int waitingCount() const { return static_cast<int>(waiting_.size()); }
    // The layer of the top modal; none while none is open.
    QWidget* topLayer() const;

    // Opens (or queues) a modal whose content `build` makes when it opens; `finish` gets the
    // answer once, empty when the modal closed without one, and runs after the layer is gone.
    void show(ModalOptions options, Build build, Finish finish);
    // Closes every open and waiting modal without an answer, top first.
    void dismissAll();

  signals:
    // After a modal opened or closed.
    void openChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class ModalEntry;
    explicit ModalHost(QWidget* area);
    void open(const std::shared_ptr<ModalEntry>& entry);
    void closed(ModalEntry* entry);
    void openWaitingLater();
    void focusTop();
    bool inHostWindow(const QWidget* widget) const;
    bool belowTop(const QWidget* widget) const;
    bool topOwnsShortcut(const QKeyEvent* key) const;

    QPointer<QWidget> area_;
    std::vector<std::shared_ptr<ModalEntry>> open_; // bottom to top
    std::deque<std::shared_ptr<ModalEntry>> waiting_;
    bool filtering_ = false;
    bool dying_ = false;
    bool openingScheduled_ = false;
};

// Shows a modal over the window of `context` with the content `build` makes from its reply handle.
// The result completes once: with the content's answer, or with none when the modal was dismissed,
// closed unanswered, or had no window to open in.
template <class T>
AsyncResult<std::optional<T>> showModal(QWidget* context,
                                        std::function<QWidget*(const ModalReply<T>& reply)> build,
                                        ModalOptions options = {}) {
    AsyncCompleter<std::optional<T>> completer;
    ModalHost* host = ModalHost::of(context);
    if (!host) {
        completer.complete(std::nullopt);
        return completer.result();
    }
    host->show(
        std::move(options),
        [build = std::move(build)](const std::shared_ptr<ModalEntry>& entry) {
            return build(ModalReply<T>(entry));
        },
        [completer](const std::any& answer) mutable {
            if (const T* value = std::any_cast<T>(&answer)) {
                completer.complete(*value);
            } else {
                completer.complete(std::nullopt);
            }
        });
    return completer.result();
}

} // namespace cv
