#pragma once
// Help mode on the screen: while it is on, a thin frame over every registered region and the golden
// "?" marker at the sheet area's top-left corner. The user drags the marker (the pointer is tracked
// inside the window, no platform drag) onto a region: help mode ends and the help browser opens at
// the region's topic. A drop beside every region puts the marker back and leaves help mode on.

#include "dialogs/help/help_controller.h"
#include "platform/async_result.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace cv {

class AppSettingsScope;
class HelpOutlineStore;

// The region a drop at `at` (in the coordinates of `window`) lands on: the innermost registered
// region there, that is the smallest that holds the point. Regions of the sheet ("sheet.…") count
// only inside the shown sheet area, so bars scrolled out of the workspace take nothing.
struct HelpDropTarget {
    QString id;
    QRectF rect;
};
std::optional<HelpDropTarget> helpRegionAt(const HelpController& help, const QWidget* window, QPointF at);
// Every region help mode frames now, with its rectangle in its window.
QList<HelpDropTarget> helpRegionsShown(const HelpController& help, const QWidget* window);

// Ends help mode and opens the help browser at the topic of the help id.
AsyncResult<Done> showHelp(QWidget* context, AppSettingsScope& settings, HelpController* help,
                           const QString& id, HelpOutlineStore* store = nullptr);

class HelpFrames;

// The marker. It lies in the sheet area, 4 pixels from its left and top edges, and shows nothing
// while help mode is off.
class HelpMarker : public QWidget {
    Q_OBJECT
  public:
    HelpMarker(HelpController& help, AppSettingsScope& settings, QWidget* sheetArea,
               HelpOutlineStore* store = nullptr);
    ~HelpMarker() override;

    bool isDragging() const { return grab_.has_value(); }
    // Where the lifted marker's top-left corner is in the window while dragging.
    std::optional<QPointF> liftedAt() const;
    // The region the lifted marker is over and would drop on.
    std::optional<HelpDropTarget> hovered() const { return hovered_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void follow();
    void endDrag();

    HelpController& help_;
    AppSettingsScope& settings_;
    HelpOutlineStore* store_;
    QString hint_;
    QPointer<HelpFrames> frames_;
    std::optional<QPointF> grab_;    // where the marker was grabbed, in its own coordinates
    std::optional<QPointF> pointer_; // the pointer in the window while dragging
    std::optional<HelpDropTarget> hovered_;
};

} // namespace cv
