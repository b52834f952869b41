#pragma once
// The small controls the top toolbar is made of: a captioned group, the one button family in its six
// looks (text or icon button, square switch, round display-mode letter, print-density switch, play
// button, flyout), and the two separators. They read the active colours when they paint and keep
// only a hover flag; whoever builds them sets what they show.

#include "widgets/tap_tile.h"
#include <QMap>
#include <QPointer>

#include <QStringList>
#include <functional>
#include <optional>

namespace cv {

enum class TbLook {
    button,  // text or icon, 28 high
    icon,    // 28 × 28 switch that may be disabled
    modus,   // 28 × 28 accent circle with a letter
    density, // 28 × 28, outlined, filled only while hovered
    play,    // 44 × 28 play and stop
    flyout,  // a labelled box that opens a list
};

// Paints an icon into a box in the control's foreground colour.
using TbIconPaint = std::function<void(QPainter&, const QRectF& box, const QColor& foreground)>;

class ToolbarButton : public TapTile {
    Q_OBJECT
  public:
    explicit ToolbarButton(TbLook look, QWidget* parent = nullptr);

    TbLook look() const { return look_; }
    void setLabel(const QString& label);
    const QString& label() const { return label_; }
    void setFontSize(double px, int weight = -1);
    // An icon painted in a box of `box` size centred in the control, instead of the label.
    void setIcon(TbIconPaint paint, QSizeF box);
    void setPadding(int horizontal);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // Dimmed to 30 %, ignores taps, keeps its tooltip and shows the arrow pointer (icon look).
    void setDisabled(bool disabled);
    bool disabled() const { return disabled_; }
    // Drawn mirrored top to bottom.
    void setFlipped(bool flipped);
    // Opacity of the whole control, 1 by default.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    // The flyout's danger-coloured border.
    void setHighlighted(bool highlighted);
    bool highlighted() const { return highlighted_; }
    // The play look's state, the density look's state.
    void setPlaying(bool playing);
    bool playing() const { return playing_; }
    void setExpanded(bool expanded);
    bool expanded() const { return expanded_; }
    // Without an action a tap does nothing (the hover fill still shows).
    void setOnTap(std::function<void()> onTap);
    bool hasTap() const { return static_cast<bool>(onTap_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The colours the control paints with now.
    QColor fillColor() const;
    QColor borderColor() const;
    QColor foreground() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    virtual void tapped();

  private:
    TbLook look_;
    QString label_;
    double fontSize_ = 12;
    int weight_ = -1;
    TbIconPaint icon_;
    QSizeF iconBox_;
    int padding_ = 8;
    bool selected_ = false;
    bool disabled_ = false;
    bool flipped_ = false;
    double opacity_ = 1.0;
    bool highlighted_ = false;
    bool playing_ = false;
    bool expanded_ = false;
    std::function<void()> onTap_;
};

// A button that opens a list of texts under itself; a chosen text goes to the selection action.
// With a footer label the list ends with a divider and that row, whose action never reaches the
// selection action.
class FlyoutButton : public ToolbarButton {
    Q_OBJECT
  public:
    // The value of the footer row: no choice can equal it.
    static QString footerValue();

    FlyoutButton(int width, QWidget* parent = nullptr);
    void setChoices(const QStringList& choices, QMap<QString, QString> hints = {});
    const QStringList& choices() const { return choices_; }
    void setFooter(std::optional<QString> label, std::function<void()> action);
    const std::optional<QString>& footerLabel() const { return footerLabel_; }
    void setOnSelect(std::function<void(const QString&)> onSelect) { onSelect_ = std::move(onSelect); }
    void setBoxWidth(int width);
    // Opens the list (what a tap does).
    void open();
    // What choosing `value` from the list does.
    void choose(const QString& value);

  protected:
    void tapped() override { open(); }

  private:
    QStringList choices_;
    QMap<QString, QString> hints_;
    std::optional<QString> footerLabel_;
    std::function<void()> footerAction_;
    std::function<void(const QString&)> onSelect_;
};

// A caption in the small label style above a control (and the zoom column's header).
class ToolbarCaption : public QWidget {
  public:
    ToolbarCaption(const QString& text, QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString text_;
};

class ToolbarItem : public QWidget {
    Q_OBJECT
  public:
    ToolbarItem(const QString& caption, QWidget* child, const QString& tooltip = {},
                QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    QString caption() const;

  private:
    ToolbarCaption* caption_;
};

// The 1 × 34 separator between groups and the 1 × 28 one inside a group.
QWidget* toolbarSeparator(bool isShort, QWidget* parent = nullptr);
// Empty room of `width` pixels.
QWidget* toolbarGap(int width, QWidget* parent = nullptr);

// The width of a flyout that holds the widest of `labels` at `px`: widest + 21.
int flyoutWidthFor(const QStringList& labels, double px = 11);

// The caption style of the groups: 10 px in the tertiary text colour.
QFont toolbarCaptionFont();

} // namespace cv
