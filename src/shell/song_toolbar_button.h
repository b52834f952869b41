#pragma once
// The one button type of the song toolbar: an icon with a small label under it, the shortcut letter
// at its left edge, a tooltip beside it after 300 ms, the active frame, the hover highlight, the
// disabled look, and optionally a flyout (a popup menu to its right that hands the chosen value
// back); and the thin separator between groups of buttons.

#include "platform/timer_source.h"
#include "shell/song_toolbar_glyphs.h"
#include "widgets/popups.h"
#include "widgets/tap_tile.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace cv {

struct StBtnInputs {
    QString label;
    std::optional<StIcon> icon; // painted in the colour the button's state gives
    QSizeF iconSize{22, 22};
    QString tooltip;
    std::function<void()> onTap;
    std::function<void()> preOpen; // before a flyout opens
    bool active = false;
    bool disabled = false;
    std::vector<CvMenuEntry<QString>> flyout; // the button has a flyout when not empty
    std::function<void(const QString&)> onSelect;
    std::vector<CvMenuEntry<QString>> flyoutRight;
    std::optional<QString> headingLeft;
    std::optional<QString> headingRight;
    QString letter; // lower case
    bool showHint = false;
};

// The logical key of a shortcut letter a flyout is dismissed with; none for other letters.
std::optional<Qt::Key> shortcutLogicalKey(const QString& letter);

class StBtn : public TapTile {
    Q_OBJECT
  public:
    static constexpr int kMinHeight = 38;
    static constexpr std::chrono::milliseconds kTooltipDelay{300};

    StBtn(TimerSource& timers, QWidget* parent = nullptr);
    ~StBtn() override;

    void setInputs(StBtnInputs inputs);
    const StBtnInputs& inputs() const { return in_; }

    // Opens the flyout, or closes it when it is open.
    void openFlyout();
    bool flyoutOpen() const { return static_cast<bool>(closeFlyout_); }
    bool highlighted() const;
    // Whether the shortcut letter shows (it fades in and out over 90 ms).
    bool letterShown() const;
    QWidget* tooltip() const { return tooltip_; }
    // The icon's colour in the button's state.
    QColor iconColour() const;
    QColor labelColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;

  private:
    void tapped();
    void scheduleTooltip(QPoint windowPos);
    void showTooltip();
    void hideTooltip();
    void fadeLetter();

    TimerSource& timers_;
    StBtnInputs in_;
    QPoint lastPointer_;
    std::unique_ptr<PendingTimer> tooltipTimer_;
    QPointer<QWidget> tooltip_;
    std::function<void()> closeFlyout_;
    double letterOpacity_ = 0;
    QVariantAnimation* letterFade_ = nullptr;
};

// The separator: a line of the column's width less 12 on each side, with 4 above and below.
class StSep : public QWidget {
    Q_OBJECT
  public:
    explicit StSep(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {60, 9}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace cv
