/*
 * Decides from the focused widget whether typing goes into an editable text. The search first
 * climbs from the focus to its window, looking into graphics scenes on the way, and only then
 * descends into the focus's visible children. Widgets embedded in a scene are sent through the
 * same search again.
 */
#include "shell/text_input_focus.h"

#include <QAbstractSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace cv {

namespace {

// Read-only fields do not count, so the space key keeps its playback role there.
bool isEditableText(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    return false;
}

bool sceneEditsText(const QWidget* w) {
    const auto* view = qobject_cast<const QGraphicsView*>(w);
    if (!view || !view->scene()) return false;
    QGraphicsItem* item = view->scene()->focusItem();
    if (!item) return false;
    if (const auto* text = qgraphicsitem_cast<const QGraphicsTextItem*>(item))
        return text->textInteractionFlags() & Qt::TextEditable;
    // An embedded widget has its own focus chain; if nothing in it has the focus, the widget
    // itself is examined.
    if (item->isWidget()) {
        if (const auto* proxy =
                qobject_cast<const QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(item)))
            if (const QWidget* inner = proxy->widget())
                return isTextInputFocused(inner->focusWidget() ? inner->focusWidget() : inner);
    }
    return false;
}

// Hidden children are skipped with everything below them.
bool holdsEditableText(const QWidget* w) {
    for (const QObject* child : w->children()) {
        const auto* cw = qobject_cast<const QWidget*>(child);
        if (!cw || !cw->isVisible()) continue;
        if (isEditableText(cw) || holdsEditableText(cw)) return true;
    }
    return false;
}

} // namespace

bool isTextInputFocused(const QWidget* focus) {
    if (!focus) return false;
    // Climbing covers inner parts, such as the line edit of a spin box.
    for (const QWidget* w = focus; w; w = w->parentWidget())
        if (isEditableText(w) || sceneEditsText(w)) return true;
    return holdsEditableText(focus);
}

} // namespace cv
