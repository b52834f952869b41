#pragma once
// The layer a placement tool lays over the whole page while it is active: it takes every pointer
// event (hover, press, move, release) in page coordinates and hides the system cursor; and the
// cursor item that draws the tool's glyph at the pointer, with the volta tool's status box below
// it. The cursor is drawn only on screen, never into a captured picture of the page.

#include "page/tool_cursors.h"
#include "platform/host_ref.h"

#include <QGraphicsObject>
#include <memory>
#include <optional>

namespace cv {

class CvToast;

// What the active tool does with the pointer over the page, in page coordinates.
class ToolLayerHost {
  public:
    // Hover and drag alike.
    virtual void toolPointerMoved(QPointF p) = 0;
    virtual void toolPressed(QPointF p) = 0;
    // The press ended: released or cancelled.
    virtual void toolReleased() = 0;

  protected:
    ~ToolLayerHost() = default;
};

class ToolLayer : public QGraphicsObject {
    Q_OBJECT
  public:
    explicit ToolLayer(QGraphicsItem* parent = nullptr);
    void setArea(const QRectF& area);
    void setHost(HostRef<ToolLayerHost> host) { host_ = host; }

    QRectF boundingRect() const override { return area_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    bool sceneEvent(QEvent* e) override;

  private:
    QRectF area_;
    HostRef<ToolLayerHost> host_;
    bool pressed_ = false;
};

class ToolCursorItem : public QGraphicsObject {
    Q_OBJECT
  public:
    explicit ToolCursorItem(QGraphicsItem* parent = nullptr);
    ~ToolCursorItem() override;

    // The glyph at the pointer (none: nothing shown), the status under it, and the width of the
    // page the status box stays inside.
    void show(std::optional<ToolCursorGlyph> glyph, std::optional<QPointF> pointer,
              std::optional<QString> status, double pageWidth);
    const std::optional<ToolCursorGlyph>& glyph() const { return glyph_; }
    const std::optional<QString>& status() const { return status_; }
    // Where the status box's top-left lies in page coordinates.
    QPointF statusTopLeft() const;

    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    std::optional<ToolCursorGlyph> glyph_;
    std::optional<QString> status_;
    double pageWidth_ = 0;
    QRectF bounds_;
    std::unique_ptr<CvToast> toast_;
};

} // namespace cv
