#pragma once
// Small views that dialogs, toolbars and sheet views share so that they look and behave alike. They
// read the active colours when they paint; none keeps state beyond a hover or press flag.

#include "settings/app_settings.h"
#include "theme/cv_text_style.h"
#include "widgets/tap_tile.h"

#include <QAbstractButton>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

namespace cv {

// "−", the value rounded to whole points with " pt", "+". Sets no bounds: the receiver of
// onChanged keeps the value in range and hands it back.
class CvSizeStepper : public QWidget {
    Q_OBJECT
  public:
    CvSizeStepper(double value, std::function<void(double)> onChanged, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return value_; }
    QString valueText() const;
    QAbstractButton* minusButton() const { return minus_; }
    QAbstractButton* plusButton() const { return plus_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double value_;
    std::function<void(double)> onChanged_;
    QAbstractButton* minus_;
    QAbstractButton* plus_;
};

// A text button of the small dialogs: transparent with a thin outline, or tinted when primary.
// Without an action it is disabled.
class CvDialogButton : public QAbstractButton {
    Q_OBJECT
  public:
    CvDialogButton(const QString& label, std::function<void()> onPressed, bool primary = false,
                   QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool primary_;
};

// The grip strip by which the settings and help windows are dragged.
class CvDragHandle : public QWidget {
    Q_OBJECT
  public:
    struct Callbacks {
        std::function<void(QPointF global)> onPanStart;
        std::function<void(QPointF delta)> onPanUpdate;
        std::function<void()> onPanEnd;
        std::function<void()> onPanCancel;
    };
    explicit CvDragHandle(Callbacks callbacks, QWidget* parent = nullptr);
    // The owner says whether a drag is on; the cursor follows.
    void setDragging(bool dragging);
    QSize sizeHint() const override { return {80, 18}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent*) override;

  private:
    Callbacks callbacks_;
    std::optional<QPointF> last_;
};

// The look of the application's own tooltips, computed anew from the active colours.
struct CvTooltipStyle {
    struct Decoration {
        QColor background;
        QColor border; // 1 px
        double radius;
    };
    static Decoration decoration();
    static CvTextStyle textStyle();
    static void paintDecoration(QPainter& p, const QRectF& box);
};

// The arrow at either end of the tab bar and the top toolbar, with an optional count of what lies
// beyond.
class CvScrollAffordance : public TapTile {
    Q_OBJECT
  public:
    CvScrollAffordance(bool pointsRight, std::function<void()> onTap, std::optional<int> count = std::nullopt,
                       QWidget* parent = nullptr);
    void setCount(std::optional<int> count);
    static int widthFor(std::optional<int> count);
    QSize sizeHint() const override { return {widthFor(count_), 28}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    bool pointsRight_;
    std::optional<int> count_;
};

// A dashed outline, optionally filled, behind a child: hidden bars and empty chord slots.
struct DashedBoxLook {
    QColor color;
    double strokeWidth = 1;
    double dashLength = 4;
    double gap = 3;
    double radius = 3;
    QColor fill = Qt::transparent;
};
// The dashes of the outline of `box` (less half the stroke), from the start of its path.
std::vector<QPainterPath> dashedOutline(const QRectF& box, const DashedBoxLook& look);
void paintDashedBox(QPainter& p, const QRectF& box, const DashedBoxLook& look);

class DashedBox : public QWidget {
  public:
    DashedBox(const DashedBoxLook& look, QWidget* child = nullptr, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    DashedBoxLook look_;
};

// The flag emoji of a language, drawn as text.
class LanguageFlag : public QWidget {
  public:
    LanguageFlag(AppLanguage language, const QString& flag, double size, QWidget* parent = nullptr);
    static QString flagFor(AppLanguage language);
    AppLanguage language() const { return language_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    AppLanguage language_;
    QString flag_;
    double size_;
};

// The product's word mark on the splash screen: the logo over "Corvantis Pro" in the script face,
// on a white card.
class CvWordmark : public QWidget {
  public:
    // `logo` is the mark's picture; without one its place stays empty.
    CvWordmark(double size, QImage logo, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QRectF cardRect() const;
    double s_;
    QImage logo_;
};

} // namespace cv
