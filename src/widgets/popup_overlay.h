#pragma once
// The machinery behind CvPopupMenu, free of the menu's value type: values travel as std::any and
// the public templates convert them. One PopupLevel is an open panel (the root menu or a submenu)
// with its rows, its keyboard highlight and at most one open submenu above it.

#include "theme/cv_surface.h"

#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cv {

// An icon or glyph before a row's label, painted in the row's text colour into a box of `size`.
struct CvMenuLeading {
    QSizeF size{14, 14};
    std::function<void(QPainter&, const QRectF& box, const QColor& color)> paint;
    explicit operator bool() const { return bool(paint); }
};

namespace popup {

using Choose = std::function<void(const std::any&)>;
using Dismiss = std::function<void()>;

struct Item {
    std::any value; // empty: the entry returns nothing
    QString label;
    std::optional<QString> shortcut;
    CvMenuLeading leading;
    bool enabled = true;
    bool isDivider = false;
    bool isSectionHeader = false;
    bool isCurrent = false;
    std::optional<double> rowHeight;
    std::vector<Item> children;

    bool selectable() const { return !isDivider && !isSectionHeader && enabled; }
    bool hasChildren() const { return !children.empty(); }
};

struct Config {
    QPointF anchor; // window coordinates
    CvSurface surface;
    std::vector<Item> entries;
    std::optional<double> minWidth;
    Choose choose;
    Dismiss dismiss;
    std::function<QWidget*(Choose, Dismiss)> headerBuilder;
    std::optional<QString> closeRowText; // a close row above everything
    std::function<QWidget*(Choose)> footerBuilder;
    std::vector<Item> entriesRight;
    std::optional<QString> columnHeaderLeft;
    std::optional<QString> columnHeaderRight;
    std::optional<int> altDismissKey; // a Qt::Key
    bool submenu = false;
    bool passthrough = false; // outside presses dismiss and still reach the views below
    std::optional<double> itemHeight;
    double itemIndent = 0;
    std::function<void(QPoint)> onBarrierHover;
    bool passive = false; // a picture of a menu: no focus, no input
};

// Where a panel of `panel` size opened at `anchor` stands in a window of `window` size: flipped to
// the left of the anchor near the right edge, moved up near the bottom, 8 px from the edges.
QPointF placePanel(QSizeF window, QSizeF panel, QPointF anchor);

class Panel;
class Barrier;
class ShadowLayer;

class PopupLevel : public QObject {
    Q_OBJECT
  public:
    // Lays the level over `host` (a top-level window) at once. Not passive.
    PopupLevel(QWidget* host, Config config);
    ~PopupLevel() override;

    // Hides the level's widgets at once and deletes them (and the level) once control is back in
    // the event loop, so that a row may close its menu from its own event handler.
    void close();

    Panel* panel() const { return panel_; }
    PopupLevel* submenu() const { return submenu_; }
    std::optional<int> highlighted() const { return highlighted_; }
    const Config& config() const { return config_; }

    void moveHighlight(int step);
    void commitHighlighted();
    void openSubmenu(int index);
    void closeSubmenu(bool restoreFocus);

    // Row input, called by the rows of the left column (right = false) or the right column.
    void rowEntered(int index, bool right);
    void rowTapped(int index, bool right);

    bool handleKey(int key, bool autoRepeat);
    bool wouldHandleKey(int key) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<int> selectableIndices() const;
    void place();
    bool containsGlobal(QPoint global) const;

    QPointer<QWidget> host_;
    Config config_;
    QPointer<Barrier> barrier_;
    QPointer<ShadowLayer> shadow_;
    QPointer<Panel> panel_;
    std::optional<int> highlighted_;
    QPointer<PopupLevel> submenu_;
    std::optional<int> submenuIndex_;
    QPointer<QWidget> returnFocus_; // a root menu's: the focus before it opened
    bool closed_ = false;
};

// The panel of rows. A popup level drives it; a passive one is a picture (showcase).
class Panel : public QWidget {
    Q_OBJECT
  public:
    Panel(const Config& config, PopupLevel* level, QWidget* parent = nullptr);

    PopupLevel* level() const { return level_; }
    const CvSurface& surface() const { return surface_; }
    bool isHighlighted(int index) const;
    // The row of a left-column entry, or none.
    QWidget* rowAt(int index) const;
    void refreshRows();

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

  private:
    PopupLevel* level_;
    CvSurface surface_;
    std::vector<QWidget*> leftRows_; // by entry index, null for dividers and headers
};

} // namespace popup
} // namespace cv
