#pragma once
// The one popup mechanism of the program: every menu bar menu, toolbar flyout and sheet context menu
// opens through CvPopupMenu::show. A popup lies over the whole window above open dialogs, stays
// inside the window, is driven by mouse and keyboard, opens submenus to the side and answers the
// chosen value, or nothing, as an asynchronous result; it never runs an event loop of its own. At
// most one popup opens per turn of the event loop. Also the small dark hint box CvToast.

#include "platform/async_result.h"
#include "widgets/popup_overlay.h"

#include <QCoreApplication>

namespace cv {

template <class T> struct CvMenuEntry {
    std::optional<T> value; // what choosing the entry answers
    QString label;          // a line break makes a two-line row
    std::optional<QString> shortcut;
    CvMenuLeading leading;
    bool enabled = true;
    bool isDivider = false;
    bool isSectionHeader = false;
    bool isCurrent = false; // the menu's current choice, drawn in the accent colour
    std::optional<double> rowHeight;
    std::vector<CvMenuEntry<T>> children; // non-empty: the entry opens a submenu

    static CvMenuEntry divider() { return {.enabled = false, .isDivider = true}; }
    static CvMenuEntry sectionHeader(const QString& label) {
        return {.label = label, .enabled = false, .isSectionHeader = true};
    }
    bool selectable() const { return !isDivider && !isSectionHeader && enabled; }
    CvMenuEntry copyWith(std::optional<double> height) const {
        CvMenuEntry e = *this;
        e.rowHeight = height;
        return e;
    }
};

template <class T> struct CvPopupOptions {
    // A further key that dismisses like Escape while the menu itself has the focus.
    std::optional<Qt::Key> altDismissKey;
    std::optional<QString> columnHeaderLeft;
    std::optional<QString> columnHeaderRight;
    // A second column, mouse only; its entries' children are not followed.
    std::vector<CvMenuEntry<T>> entriesRight;
    // A view under the entries; calling choose answers the popup.
    std::function<QWidget*(std::function<void(const T&)> choose)> footerBuilder;
    // A view above the entries; it may answer or dismiss the popup.
    std::function<QWidget*(std::function<void(const T&)> choose, std::function<void()> dismiss)>
        headerBuilder;
    std::optional<double> itemHeight; // 28 when not given
    double itemIndent = 0;
    // Every pointer move over the area outside the menu, in window coordinates.
    std::function<void(QPoint)> onBarrierHover;
    // Called once the popup is shown, with a function that dismisses it.
    std::function<void(std::function<void()> close)> onReady;
    // Outside presses close the menu and still reach the views below.
    bool passthroughOutsideTaps = false;
    std::optional<double> width; // minimum width of the panel
};

namespace popup {

// Sets the once-per-turn guard; false when a popup was already opened in this turn.
bool takeTurnGuard();
// The close row's text in the language of the settings that `context` sees.
QString closeRowText(const QWidget* context);

// Opens a root popup over `context`'s window; `answer` runs once, after the overlay was removed.
// `onReady` gets the dismiss function.
void open(QWidget* context, Config config, std::function<void(const std::any&)> answer,
          std::function<void(Dismiss)> onReady);

template <class T> Item toItem(const CvMenuEntry<T>& e) {
    Item item{.label = e.label,
              .shortcut = e.shortcut,
              .leading = e.leading,
              .enabled = e.enabled,
              .isDivider = e.isDivider,
              .isSectionHeader = e.isSectionHeader,
              .isCurrent = e.isCurrent,
              .rowHeight = e.rowHeight};
    if (e.value) item.value = *e.value;
    for (const auto& c : e.children)
        item.children.push_back(toItem(c));
    return item;
}

template <class T> std::vector<Item> toItems(const std::vector<CvMenuEntry<T>>& entries) {
    std::vector<Item> items;
    items.reserve(entries.size());
    for (const auto& e : entries)
        items.push_back(toItem(e));
    return items;
}

template <class T> std::optional<T> fromAny(const std::any& v) {
    if (const T* t = std::any_cast<T>(&v)) return *t;
    return std::nullopt;
}

} // namespace popup

class CvPopupMenu {
  public:
    CvPopupMenu() = delete;

    // Opens a popup of `entries` near `anchor` (window coordinates of `context`'s window) on
    // `surface`. The result completes once: with the chosen entry's value, or with nothing when the
    // popup is dismissed, or at once when another popup already opened in this turn (nothing is
    // shown then). The overlay is gone before any continuation runs.
    template <class T>
    static AsyncResult<std::optional<T>> show(QWidget* context, const std::vector<CvMenuEntry<T>>& entries,
                                              QPointF anchor, const CvSurface& surface,
                                              CvPopupOptions<T> options = {}) {
        using namespace popup;
        if (!takeTurnGuard()) return AsyncResult<std::optional<T>>::completed(std::nullopt);
        AsyncCompleter<std::optional<T>> completer;
        auto reply = [completer](const std::any& v) mutable { completer.complete(fromAny<T>(v)); };
        Config c;
        c.anchor = anchor;
        c.surface = surface;
        c.entries = toItems(entries);
        c.minWidth = options.width;
        if (options.passthroughOutsideTaps && !entries.empty()) c.closeRowText = closeRowText(context);
        if (options.headerBuilder) {
            c.headerBuilder = [b = options.headerBuilder](Choose choose, Dismiss dismiss) {
                return b([choose](const T& v) { choose(std::any(v)); }, dismiss);
            };
        }
        if (options.footerBuilder) {
            c.footerBuilder = [b = options.footerBuilder](Choose choose) {
                return b([choose](const T& v) { choose(std::any(v)); });
            };
        }
        c.entriesRight = toItems(options.entriesRight);
        c.columnHeaderLeft = options.columnHeaderLeft;
        c.columnHeaderRight = options.columnHeaderRight;
        if (options.altDismissKey) c.altDismissKey = int(*options.altDismissKey);
        c.passthrough = options.passthroughOutsideTaps;
        c.itemHeight = options.itemHeight;
        c.itemIndent = options.itemIndent;
        if (!c.passthrough) c.onBarrierHover = options.onBarrierHover;
        open(context, std::move(c), reply, options.onReady);
        return completer.result();
    }

    // The panel of such a menu as a passive picture (the tutorial draws the menu bar's menus with
    // it): no close row, columns or footer, no barrier, focus or input. The caller owns the widget.
    template <class T>
    static QWidget*
    showcase(const std::vector<CvMenuEntry<T>>& entries,
             std::function<QWidget*(std::function<void(const T&)>, std::function<void()>)> header,
             const CvSurface& surface) {
        using namespace popup;
        Config c;
        c.surface = surface;
        c.entries = toItems(entries);
        c.passive = true;
        if (header) {
            c.headerBuilder = [header](Choose, Dismiss) { return header([](const T&) {}, [] {}); };
        }
        auto* panel = new Panel(c, nullptr);
        panel->resize(panel->sizeHint());
        return panel;
    }
};

// A dark hint box: white 11 px text on black at 78 %, wrapping beyond `maxWidth`.
class CvToast : public QWidget {
  public:
    explicit CvToast(const QString& text, double maxWidth = 280, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setText(const QString& text);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    double maxWidth_;
};

} // namespace cv
