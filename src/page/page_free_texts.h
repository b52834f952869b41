#pragma once
// The page's free texts: one view per text of the song, the anchors of linked texts, the text
// tool's layer and cursor, and the operations behind them: place a text and edit it at once,
// select, edit in place, commit or cancel, move (one undo entry per drag), resize through the
// size menu and delete.

#include "model/model_enums.h"
#include "page/free_text_item.h"
#include "page/free_text_tool_layer.h"
#include "sheet/interaction/free_texts.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace cv {

class PageSelection;
class PageMarks;
class PageKeys;
class FreeTextAnchorItem;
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

class PageFreeTexts : public QObject, public FreeTextHost, public FreeTextToolHost {
    Q_OBJECT
  public:
    PageFreeTexts(PageContext& page, PageKeys& keys, PageMarks& marks, PageSelection& selection);
    ~PageFreeTexts() override;

    // Part of a build: the views, the anchors, and the tool's layer while the tool is on, no text
    // is edited and note edit mode is off.
    void place(const PageGeometry& geometry, bool print, double pageWidth, double pageHeight);

    // A text's requests: with the tool on a tap only ends another text's edit, and a drag does
    // nothing (the tool's layer drags instead).
    void freeTextTap(const QString& id) override;
    void freeTextDragStart(const QString& id) override;
    void freeTextDrag(const QString& id, QPointF delta) override;
    void freeTextEdited(const QString& text) override;
    void freeTextEditorFocused(const QString& id) override;

    // The topmost non-empty text whose box contains a page point.
    std::optional<QString> freeTextAt(QPointF p) const;
    // The tool's layer: hover, leave, tap, double tap, secondary press, drag start, steps, end.
    void toolHover(QPointF p) override;
    void toolLeave() override;
    void toolTap(QPointF p) override;
    void toolDoubleTap(QPointF p) override;
    void toolSecondary(QPointF p, QWidget* context, QPoint windowPos) override;
    void toolPanStart(QPointF p) override;
    void toolPanUpdate(QPointF delta) override;
    void toolPanEnd() override;

    void placeFreeText(QPointF p);
    void selectFreeText(const QString& id);
    void startEdit(const QString& id) override;
    void commitEdit() override;
    void cancelEdit() override;
    void moveFreeText(const QString& id, QPointF delta);
    void setSize(const QString& id, FreeTextSize size);
    void deleteSelected();
    void showSizeMenu(const QString& id, QWidget* context, QPoint windowPos) override;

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
    void placeLayer(double pageWidth, double pageHeight, bool show);
    void updateCursor();
    void focusSheetAfterFrame();
    void rebuild();

    PageContext& page_;
    PageKeys& keys_;
    PageMarks& marks_;
    PageSelection& selection_;
    FreeTextsState state_;
    QHash<QString, FreeTextItem*> items_; // owned by the scene
    FreeTextAnchorItem* anchors_ = nullptr;
    FreeTextToolLayer* layer_ = nullptr;
    ToolCursorItem* cursor_ = nullptr;
    QString editorText_;
    mutable QHash<QPair<QString, double>, QSizeF> measured_;
};

} // namespace cv
