#pragma once
// The row of document tabs between the top toolbar and the work area: one button per open tab in tab
// order, the active one marked, each with its document's name, a dot while it holds unsaved changes
// and a close cross while more than one tab is open. The strip scrolls sideways when the buttons do
// not fit; an arrow at either end then tells how many tabs lie wholly beyond it and pages the strip.
// It owns no documents: choosing, closing and the context menus are the shell's.

#include "widgets/tap_tile.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace cv {

class AppSettingsScope;
class CvScrollAffordance;
class DokumentTab;
class FrameScheduler;

struct DokumentTabLeisteInputs {
    std::vector<DokumentTab*> tabs;
    int activeIndex = 0;
    std::function<void(int)> select;
    std::function<void(int)> close;
    // A secondary click on a button, with the window position.
    std::function<void(int, QPoint)> tabMenu;
    // A secondary click on the strip beside the buttons, with the window position.
    std::function<void(QPoint)> barMenu;
};

class DokumentTabKnopf;

class DokumentTabLeiste : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kButtonHeight = 30;

    DokumentTabLeiste(AppSettingsScope& settings, FrameScheduler& frames, QWidget* parent = nullptr);
    ~DokumentTabLeiste() override;

    void setInputs(DokumentTabLeisteInputs inputs);
    const DokumentTabLeisteInputs& inputs() const { return inputs_; }

    // The button of the tab at `index`, or none.
    DokumentTabKnopf* button(int index) const;
    QScrollArea* strip() const { return strip_; }
    CvScrollAffordance* leftArrow() const { return left_; }
    CvScrollAffordance* rightArrow() const { return right_; }
    bool hiddenLeft() const { return hiddenLeft_; }
    bool hiddenRight() const { return hiddenRight_; }
    int hiddenLeftCount() const { return hiddenLeftCount_; }
    int hiddenRightCount() const { return hiddenRightCount_; }
    // Where the running page or centring scroll ends; the offset itself when none runs.
    int scrollTarget() const;

    // What lies out of view, stored when it changed.
    void neuMessen();
    // Pages the strip by 0.8 of its visible width.
    void blaettern(bool forward);
    // Scrolls the active tab's button into the middle of the strip.
    void aktivenZeigen();

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void rebuildButtons();
    void scrollTo(int target, int milliseconds);
    void applyArrows();

    AppSettingsScope& settings_;
    FrameScheduler& frames_;
    DokumentTabLeisteInputs inputs_;
    std::vector<DokumentTabKnopf*> buttons_;
    CvScrollAffordance* left_ = nullptr;
    CvScrollAffordance* right_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
    QVariantAnimation* scroll_ = nullptr;
    bool hiddenLeft_ = false;
    bool hiddenRight_ = false;
    int hiddenLeftCount_ = 0;
    int hiddenRightCount_ = 0;
};

// One tab's button: its name (at most 220 px, cut with an ellipsis), the dirty dot and the close
// cross. It follows its tab's song info.
class DokumentTabKnopf : public TapTile {
    Q_OBJECT
  public:
    DokumentTabKnopf(AppSettingsScope& settings, DokumentTab& tab, QWidget* parent);
    void setState(bool active, bool closable);
    void setActions(std::function<void()> select, std::function<void()> close,
                    std::function<void(QPoint)> menu);
    DokumentTab& tab() const { return tab_; }
    bool isActive() const { return active_; }
    bool closable() const { return closable_; }
    // The name shown, before any cut.
    QString label() const;
    bool showsDirtyDot() const;
    QRect closeCrossRect() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void leaveEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void tappedAt(QPoint at) override;

  private:
    QFont labelFont() const;
    QString shownLabel() const;
    // The shown label and its width in pixels, measured once per label and weight: the layout asks
    // for the size of every tab at each switch.
    struct Measured {
        QString label;
        bool active = false;
        int fonts = 0; // the font registrations it was measured with
        QString shown;
        int width = 0;
    };
    const Measured& measured() const;
    mutable std::optional<Measured> measured_;

    AppSettingsScope& settings_;
    DokumentTab& tab_;
    bool active_ = false;
    bool closable_ = false;
    bool crossHovered_ = false;
    std::function<void()> select_;
    std::function<void()> close_;
    std::function<void(QPoint)> menu_;
};

} // namespace cv
