#pragma once
// The view of one free text on the sheet: its framed text (or, for a chord text block, the chord in
// a box with its "CT" and "?" badges), hover, tap, double tap, secondary tap and a long-press drag
// reported step by step; while edited, a hint line above a multi-line editor in which Enter commits,
// Shift+Enter breaks the line and Escape cancels. What the requests do is the page's.

#include "buses/view_flags.h"
#include "model/model_enums.h"
#include "platform/host_ref.h"
#include "platform/timer_source.h"
#include "settings/app_settings.h"
#include "theme/cv_text_style.h"
#include "widgets/press_gestures.h"

#include <QGraphicsObject>
#include <QPointer>
#include <memory>
#include <optional>

class QGraphicsProxyWidget;
class QPlainTextEdit;

namespace cv {

class FrameScheduler;

// The page's side of a text: its requests, each with the text's id.
class FreeTextHost {
  public:
    virtual void freeTextTap(const QString& id) = 0;
    // A double tap.
    virtual void startEdit(const QString& id) = 0;
    // A long press starts a drag that moves by `delta` a step.
    virtual void freeTextDragStart(const QString& id) = 0;
    virtual void freeTextDrag(const QString& id, QPointF delta) = 0;
    // A secondary tap.
    virtual void showSizeMenu(const QString& id, QWidget* context, QPoint windowPos) = 0;
    // The editor's content changed; Enter without Shift; Escape.
    virtual void freeTextEdited(const QString& text) = 0;
    virtual void commitEdit() = 0;
    virtual void cancelEdit() = 0;
    // The editor of the text has the keyboard now.
    virtual void freeTextEditorFocused(const QString& id) = 0;

  protected:
    ~FreeTextHost() = default;
};

// The text style of free texts: "IBM Plex Serif" (or the print look's face), weight 500, line
// height 1.2, at a font size.
CvTextStyle freeTextStyle(double fontSize, PrintModeVariant variant = PrintModeVariant::off);
// Width of the widest line and height of all lines, as the hit test and the clamp measure them.
QSizeF measureFreeText(const QString& text, double fontSize);

class FreeTextItem : public QGraphicsObject {
    Q_OBJECT
  public:
    // Room above an edited text for its hint line.
    static constexpr double kHintHeight = 28;

    FreeTextItem(TimerSource* timers, FrameScheduler* frames, QGraphicsItem* parent = nullptr);
    ~FreeTextItem() override;

    struct Look {
        QString text;
        FreeTextSize size = FreeTextSize::medium;
        bool chordTextBlock = false;
        bool editing = false;
        bool selected = false;
        bool hoveredByTool = false;
        bool toolOn = false;
        PrintModeVariant variant = PrintModeVariant::off;
        AppLanguage language = AppLanguage::en; // of the hint line and the badges' tooltips
        friend bool operator==(const Look&, const Look&) = default;
    };
    // New inputs; a change to editing opens the editor with `editorText`.
    void setInputs(const QString& id, Look look, HostRef<FreeTextHost> host, const QString& editorText);
    const QString& id() const { return id_; }
    const Look& look() const { return look_; }
    bool hovered() const { return hovered_; }
    bool dragging() const { return gesture_.dragging(); }
    QPlainTextEdit* editor() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    bool sceneEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    bool print() const { return look_.variant != PrintModeVariant::off; }
    // The hint line above the editor: what Shift+Enter does.
    static CvTextStyle hintStyle();
    static CvTextStyle hintKeyStyle();
    QString hintText() const;
    QString hintKey() const;
    double hintWidth() const;
    QSizeF contentSize() const;
    void startEditing(const QString& text);
    void stopEditing();
    void fitEditor();
    void updateCursor();
    void placeBadges();

    TimerSource* timers_;
    FrameScheduler* frames_;
    QString id_;
    Look look_;
    HostRef<FreeTextHost> host_;
    bool hovered_ = false;
    LongPressDrag gesture_;
    QGraphicsProxyWidget* editProxy_ = nullptr;
    QList<QGraphicsItem*> badges_;
};

} // namespace cv
