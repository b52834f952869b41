#pragma once
// The page's free texts: one view per text of the song, the anchors of linked texts, the text
// tool's layer and cursor, and the operations behind them: place a text and edit it at once,
// select, edit in place, commit or cancel, move (one undo entry per drag), resize through the
// size menu and delete.

#include "model/model_enums.h"
#include "page/free_text_item.h"
#include "sheet/interaction/free_texts.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace cv {

class FreeTextAnchorItem;
class FreeTextToolLayer;
class PageGeometry;
class PageContext;
class Song;
class ToolCursorItem;

// The free text being edited, hovered by the text tool or dragged, and where the tool's pointer is.
struct FreeTextsState {
    std::optional<QString> editingFreeTextId;
    std::optional<QString> hoveredFreeTextId;
    std::optional<QPointF> textToolPointer;
    std::optional<QString> draggedFreeTextId;
};

class PageFreeTexts : public QObject {
    Q_OBJECT
  public:
    explicit PageFreeTexts(PageContext& page);
    ~PageFreeTexts() override;

    // Part of a build: the views, the anchors, and the tool's layer while the tool is on, no text
    // is edited and note edit mode is off.
    void place(const PageGeometry& geometry, bool print, double pageWidth, double pageHeight);

    // The topmost non-empty text whose box contains a page point.
    std::optional<QString> freeTextAt(QPointF p) const;
    // The tool's layer: hover, leave, tap, double tap, secondary press, drag start, steps, end.
    void toolHover(QPointF p);
    void toolLeave();
    void toolTap(QPointF p);
    void toolDoubleTap(QPointF p);
    void toolSecondary(QPointF p, QWidget* context, QPoint windowPos);
    void toolPanStart(QPointF p);
    void toolPanUpdate(QPointF delta);
    void toolPanEnd();

    void placeFreeText(QPointF p);
    void selectFreeText(const QString& id);
    void startEdit(const QString& id);
    void commitEdit();
    void cancelEdit();
    void moveFreeText(const QString& id, QPointF delta);
    void setSize(const QString& id, FreeTextSize size);
    void deleteSelected();
    void showSizeMenu(const QString& id, QWidget* context, QPoint windowPos);

    bool editing() const;
    bool toolOn() const;
    const QString& editorText() const { return editorText_; }
    FreeTextItem* item(const QString& id) const { return items_.value(id); }
    FreeTextToolLayer* toolLayer() const { return layer_; }
    ToolCursorItem* toolCursor() const { return cursor_; }
    FreeTextAnchorItem* anchors() const { return anchors_; }

    // The clock new ids are made from, in microseconds; the system clock unless a test sets one.
    std::function<qint64()> nowMicros;

    const FreeTextsState& state() const { return state_; }
    FreeTextsState& state() { return state_; }
    // Texts that are gone from the song stop being edited, hovered or dragged.
    void forgetGoneTexts(const Song& song);

  private:
    FreeTextDefault defaults(const PageGeometry& g) const;
    QSizeF measure(const QString& text, double size) const;
    FreeTextMeasure measurer() const;
    void makeHandlers();
    void placeLayer(double pageWidth, double pageHeight, bool show);
    void updateCursor();
    void focusSheetAfterFrame();
    void rebuild();

    PageContext& page_;
    FreeTextsState state_;
    FreeTextHandlers handlers_;
    QHash<QString, FreeTextItem*> items_; // owned by the scene
    FreeTextAnchorItem* anchors_ = nullptr;
    FreeTextToolLayer* layer_ = nullptr;
    ToolCursorItem* cursor_ = nullptr;
    QString editorText_;
    mutable QHash<QPair<QString, double>, QSizeF> measured_;
};

} // namespace cv
