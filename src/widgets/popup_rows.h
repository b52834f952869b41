#pragma once
// The rows of a popup panel: selectable rows, dividers, section and column headers, the close row.

#include "widgets/popup_overlay.h"
#include "widgets/tap_tile.h"

#include <QWidget>

namespace cv::popup {

// Default height of a selectable row.
inline constexpr double kItemHeight = 28;

// Height of a selectable row: its own height, else the menu's, 16 px more for a two-line label.
double rowHeightFor(const Item& item, std::optional<double> itemHeight);

class MenuRow : public TapTile {
    Q_OBJECT
  public:
    MenuRow(const Item& item, int index, bool right, const Config& config, Panel* panel);

    QSize sizeHint() const override;
    // What the row shows and answers.
    const Item& item() const { return item_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

  private:
    QColor textColor() const;
    bool highlighted() const;

    Item item_;
    int index_;
    bool right_;
    double height_;
    double indent_;
    Panel* panel_;
};

class DividerRow : public QWidget {
  public:
    DividerRow(const QColor& color, double indent, QWidget* parent);
    QSize sizeHint() const override { return {0, 6}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor color_;
    double indent_;
};

// A dot, a gap of 6 px and a text; the section header and the close row.
class DotRow : public TapTile {
    Q_OBJECT
  public:
    DotRow(const QString& text, const QColor& dot, const CvTextStyle& style, QWidget* parent,
           Dismiss onTap = {}, QColor hoverColor = {});
    QSize sizeHint() const override;
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;

  private:
    QString text_;
    QColor dot_;
    CvTextStyle style_;
    bool isButton_;
    QColor hoverColor_;
};

class ColumnHeader : public QWidget {
  public:
    ColumnHeader(const QString& text, QWidget* parent);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
    CvTextStyle style_;
};

// The thin line between the two columns.
class ColumnRule : public QWidget {
  public:
    explicit ColumnRule(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

  protected:
    void paintEvent(QPaintEvent*) override;
};

// Draws a shortcut hint: a leading "⇧" a little larger than the rest.
void paintShortcut(QPainter& p, const QString& text, const CvTextStyle& style, QPointF topLeft,
                   double height);
double shortcutWidth(const QString& text, const CvTextStyle& style);

// A right-pointing chevron filling a square box.
void paintChevron(QPainter& p, const QRectF& box, const QColor& color, bool pointsRight = true);

} // namespace cv::popup
