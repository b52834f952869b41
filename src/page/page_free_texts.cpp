/*
 * Shows the song's free texts on the page and turns clicks, drags and typing on them into edits.
 * With the text tool off, the text items report taps and drags themselves; with it on, a layer
 * above the page takes the pointer and finds the text by hit test. An edit obtains a new song from
 * a model helper and installs it, with an undo entry pushed beforehand where one is due. state_
 * keeps the edited, hovered and dragged texts by id, not by pointer, so place() can drop ids whose
 * text has gone. Handlers change that state and ask for a build, in which place() brings the items
 * into line.
 */
#include "page/page_free_texts.h"

#include "buses/frame_scheduler.h"
#include "buses/tool_mode_controllers.h"
#include "i18n/cv_strings.h"
#include "model/free_text_links.h"
#include "page/free_text_anchors.h"
#include "page/free_text_tool_layer.h"
#include "page/menu_leadings.h"
#include "page/page_capture.h"
#include "page/page_context.h"
#include "page/page_keys.h"
#include "page/page_marks.h"
#include "page/page_selection.h"
#include "page/page_type_ahead.h"
#include "page/tool_layer.h"
#include "settings/app_settings_scope.h"
#include "sheet/interaction/selection_rules.h"
#include "theme/cv_surface.h"
#include "widgets/popups.h"

#include <QDateTime>
#include <QGraphicsScene>
#include <QGraphicsView>

namespace cv {

namespace {

// Texts lie over the lines and marks, their anchors just below them, the tool's layer over all.
constexpr double kTextZ = 500;
constexpr double kAnchorZ = 499;
constexpr double kLayerZ = 1000;

// An empty optional matches no id at all.
bool sameId(const std::optional<QString>& a, const QString& b) {
    return a && *a == b;
}

} // namespace

PageFreeTexts::PageFreeTexts(PageContext& page, PageKeys& keys, PageMarks& marks, PageSelection& selection)
    : page_(page), keys_(keys), marks_(marks), selection_(selection) {
    // The clock gives milliseconds, so the result counts microseconds in steps of 1000: 5 ms
    // becomes 5000.
    nowMicros = [] { return QDateTime::currentMSecsSinceEpoch() * 1000; };
    // The sheet's Delete and Escape reach the texts.
    QPointer<PageFreeTexts> self(this);
    // The actions are stored in the keys object, which may call them after this object has gone;
    // hence the guarded pointer in each.
    NoteKeyActions& actions = keys_.noteActions();
    actions.deleteSelectedFreeText = [self] {
        if (self) self->deleteSelected();
    };
    actions.cancelFreeTextEdit = [self] {
        if (self) self->cancelEdit();
    };
}

PageFreeTexts::~PageFreeTexts() = default;

bool PageFreeTexts::editing() const {
    return state_.editingFreeTextId.has_value();
}

bool PageFreeTexts::toolOn() const {
    // A page without a tool controller counts as one whose tool is off.
    const TextToolController* tool = page_.inputs().textTool;
    return tool && tool->active();
}

void PageFreeTexts::rebuild() {
    page_.markNeedsBuild();
}

FreeTextDefault PageFreeTexts::defaults(const PageGeometry& g) const {
    // The returned function holds g by reference, so the geometry must outlive it. Callers keep it
    // in a local variable or parameter for that reason; a temporary passed here would dangle.
    return [&g](int bar, double beat) { return g.linkedTextDefault(bar, beat); };
}

QSizeF PageFreeTexts::measure(const QString& text, double size) const {
    // Hit tests measure texts on each pointer move, so sizes are remembered by text and font size.
    // Once more than 4096 are stored, the next unknown text empties the whole store and starts it
    // anew.
    const QPair<QString, double> key(text, size);
    if (const auto it = measured_.constFind(key); it != measured_.cend()) return *it;
    // The measures of texts no longer shown are dropped now and then.
    if (measured_.size() > 4096) measured_.clear();
    const QSizeF s = measureFreeText(text, size);
    measured_.insert(key, s);
    return s;
}

FreeTextMeasure PageFreeTexts::measurer() const {
    return [this](const QString& text, double size) { return measure(text, size); };
}

// A text's requests ------------------------------------------------------------------------------

void PageFreeTexts::freeTextTap(const QString& id) {
    if (toolOn()) {
        // With the tool on, a tap on another text ends the running edit, while a tap on the text
        // being edited leaves it open. Such taps arrive here because the tool's layer is hidden
        // during an edit.
        if (editing() && !sameId(state_.editingFreeTextId, id)) commitEdit();
    } else {
        selectFreeText(id);
    }
}

void PageFreeTexts::freeTextDragStart(const QString& id) {
    if (toolOn()) return;
    // Pushed once at the start, before the first move, so undo takes back the whole drag and not a
    // single step of it.
    page_.document().pushUndo();
    selectFreeText(id);
}

void PageFreeTexts::freeTextDrag(const QString& id, QPointF delta) {
    if (!toolOn()) moveFreeText(id, delta);
}

void PageFreeTexts::freeTextEdited(const QString& text) {
    // Typing only updates this copy; the song stays untouched until commitEdit writes it, so
    // single keystrokes leave no undo entries.
    editorText_ = text;
}

void PageFreeTexts::freeTextEditorFocused(const QString& id) {
    // Names the same field that placeFreeText and startEdit told the type-ahead to await, so the
    // two calls can be matched.
    keys_.typeAhead().opened({.freeTextId = id, .kind = AwaitedField::Kind::freeText});
}

// Build -----------------------------------------------------------------------------------------

void PageFreeTexts::forgetGoneTexts(const Song& song) {
    // Ids whose text went (undo, bar deletion, another song) are dropped.
    const auto gone = [&](const std::optional<QString>& id) { return id && !findFreeText(song, *id); };
    // The edit ends without a commit, as there is no text left to write to.
    if (gone(state_.editingFreeTextId)) state_.editingFreeTextId.reset();
    if (gone(state_.hoveredFreeTextId)) state_.hoveredFreeTextId.reset();
    // A drag under way stops here: toolPanUpdate finds no id and ignores the remaining moves.
    if (gone(state_.draggedFreeTextId)) state_.draggedFreeTextId.reset();
}

void PageFreeTexts::place(const PageGeometry& g, bool print, double pageWidth, double pageHeight) {
    const Song& song = *page_.song();
    FreeTextsState& st = state_;
    forgetGoneTexts(song);

    const bool tool = toolOn();
    const std::optional<QString>& selected = page_.document().selection().freeTextId;
    const FreeTextDefault place = defaults(g);
    const PrintModeVariant variant = page_.printVariant();
    const AppLanguage language = page_.settingsNow().language;

    QHash<QString, FreeTextItem*> kept;
    QList<FreeTextAnchor> anchorList;
    QHash<QString, int> seen;
    for (const FreeTextPtr& t : song.freeTexts) {
        // A file may hold one id twice: each text still gets a view of its own.
        const int n = seen[t->id]++;
        // The first text with an id is keyed by the id alone, later ones get a separator and a
        // number. For the ids a, b, a the second a is keyed as a, U+001F, 1.
        const QString key = n == 0 ? t->id : t->id + QChar(0x1F) + QString::number(n);
        // Taken out of the old table, so that what remains there after the loop is exactly the
        // items no text needs any more.
        FreeTextItem* item = items_.take(key);
        if (!item) {
            item = new FreeTextItem(&marks_.timers(), &page_.services().frames);
            item->setZValue(kTextZ);
            page_.scene()->addItem(item);
        }
        kept.insert(key, item);
        // Only the first text of a doubled id opens an editor, since both would otherwise edit
        // under one id. The selection below goes by the id alone and marks both.
        const bool isEdited = n == 0 && sameId(st.editingFreeTextId, t->id);
        FreeTextItem::Look look{.text = t->text,
                                .size = t->size,
                                .chordTextBlock = t->isChordTextblock,
                                .editing = isEdited,
                                .selected = sameId(selected, t->id),
                                .hoveredByTool = tool && sameId(st.hoveredFreeTextId, t->id),
                                .toolOn = tool,
                                .variant = variant,
                                .language = language};
        item->setInputs(t->id, look, HostRef<FreeTextHost>(this), editorText_);
        const QPointF at = displayedFreeTextPosition(song, *t, place);
        const double s = freeTextFontSize(t->size);
        // The item's top lies above the text's y by half a line of 1.2 font sizes plus 9. At a
        // font size of 20 that is 12 + 9 = 21. An edited item starts higher still by the height of
        // its hint.
        item->setPos(at.x(), at.y() - (s * 1.2 / 2 + 9) - (isEdited ? FreeTextItem::kHintHeight : 0));
        item->setVisible(true);

        // Anchors are a screen aid: only a text linked to a bar has one, and only while it is
        // selected or under the tool's pointer.
        if (print || !t->linkedBarIdx) continue;
        if (!(sameId(selected, t->id) || (tool && sameId(st.hoveredFreeTextId, t->id)))) continue;
        const QRectF bar = g.barRectForIdx(*t->linkedBarIdx);
        // A bar that is not laid out has an empty rectangle and so no corner to draw the anchor
        // from.
        if (bar.isEmpty()) continue;
        anchorList << FreeTextAnchor{bar.topLeft(), at};
    }
    // Deleting a graphics item also takes it out of its scene. The table still holds the dead
    // pointers until the next line replaces it.
    qDeleteAll(items_);
    items_ = std::move(kept);

    if (!anchors_) {
        anchors_ = new FreeTextAnchorItem;
        anchors_->setZValue(kAnchorZ);
        markScreenOnly(*anchors_);
        page_.scene()->addItem(anchors_);
    }
    anchors_->setAnchors(print ? QList<FreeTextAnchor>{} : anchorList);

    const NoteEditModeController* noteEdit = page_.inputs().noteEditMode;
    // The layer lies above everything and would keep the pointer from an open editor, so it gives
    // way during an edit and also while note editing is active.
    placeLayer(pageWidth, pageHeight, tool && !editing() && !(noteEdit && noteEdit->active()));
}

void PageFreeTexts::placeLayer(double pageWidth, double pageHeight, bool show) {
    if (!show) {
        // Hidden, not deleted: both items are made on first use and then kept for later builds.
        if (layer_) layer_->setVisible(false);
        if (cursor_) cursor_->setVisible(false);
        return;
    }
    if (!layer_) {
        layer_ = new FreeTextToolLayer;
        layer_->setZValue(kLayerZ);
        cursor_ = new ToolCursorItem;
        cursor_->setZValue(kLayerZ + 1);
        markScreenOnly(*layer_);
        markScreenOnly(*cursor_);
        page_.scene()->addItem(layer_);
        page_.scene()->addItem(cursor_);
        layer_->setHost(HostRef<FreeTextToolHost>(this));
    }
    // Set on each build, as the page can have grown or shrunk since the last one.
    layer_->setArea(QRectF(0, 0, pageWidth, pageHeight));
    layer_->setVisible(true);
    updateCursor();
}

void PageFreeTexts::updateCursor() {
    // Pointer moves also come here directly, so the cursor follows without a build; with the layer
    // hidden there is nothing to follow.
    if (!cursor_ || !layer_ || !layer_->isVisible()) return;
    const FreeTextsState& st = state_;
    layer_->setOverText(st.hoveredFreeTextId.has_value());
    // Over a text the click cursor stands in for the tool's glyph.
    std::optional<ToolCursorGlyph> glyph;
    if (!st.hoveredFreeTextId) glyph = ToolCursorGlyph{.kind = ToolCursorGlyph::Kind::freeText};
    cursor_->show(glyph, st.textToolPointer, std::nullopt, page_.inputs().pageWidth);
    cursor_->setVisible(true);
}

// The tool's layer -------------------------------------------------------------------------------

std::optional<QString> PageFreeTexts::freeTextAt(QPointF p) const {
    const PageGeometry g = page_.geometry();
    // The namespace must be spelled out, because the member of the same name hides the free
    // function.
    return cv::freeTextAt(*page_.song(), p, defaults(g), measurer());
}

void PageFreeTexts::toolHover(QPointF p) {
    FreeTextsState& st = state_;
    st.textToolPointer = p;
    if (toolOn()) {
        const std::optional<QString> under = freeTextAt(p);
        // A build is asked for only when the text under the pointer changes, not for each move
        // across the same text or empty paper.
        if (under != st.hoveredFreeTextId) {
            st.hoveredFreeTextId = under;
            rebuild();
        }
    }
    updateCursor();
}

void PageFreeTexts::toolLeave() {
    FreeTextsState& st = state_;
    // With no position left, the cursor is not kept at the spot where the pointer went out.
    st.textToolPointer.reset();
    if (st.hoveredFreeTextId) {
        st.hoveredFreeTextId.reset();
        rebuild();
    }
    updateCursor();
}

void PageFreeTexts::toolTap(QPointF p) {
    if (const std::optional<QString> id = freeTextAt(p)) {
        selectFreeText(*id);
    } else {
        placeFreeText(p);
    }
}

void PageFreeTexts::toolDoubleTap(QPointF p) {
    if (const std::optional<QString> id = freeTextAt(p)) startEdit(*id);
}

void PageFreeTexts::toolSecondary(QPointF p, QWidget* context, QPoint windowPos) {
    if (const std::optional<QString> id = freeTextAt(p)) showSizeMenu(*id, context, windowPos);
}

void PageFreeTexts::toolPanStart(QPointF p) {
    const std::optional<QString> id = freeTextAt(p);
    // A drag that starts beside the texts leaves no undo entry and no dragged id, so its moves do
    // nothing.
    if (!id) return;
    page_.document().pushUndo();
    state_.draggedFreeTextId = id;
}

void PageFreeTexts::toolPanUpdate(QPointF delta) {
    if (const std::optional<QString> id = state_.draggedFreeTextId) moveFreeText(*id, delta);
}

void PageFreeTexts::toolPanEnd() {
    state_.draggedFreeTextId.reset();
}

// Operations -------------------------------------------------------------------------------------

void PageFreeTexts::placeFreeText(QPointF p) {
    // A running edit is written first. The song is read only after this, since the commit may have
    // replaced it.
    commitEdit();
    // Taken before the text is added, so a single undo removes the new text again.
    page_.document().pushUndo();
    const SongPtr song = page_.song();
    const QString id = newFreeTextId(*song, nowMicros());
    const PageGeometry g = page_.geometry();
    const FreeTextPtr text = makeFreeText(id, p, g.barIdxAt(p, 200), defaults(g));
    page_.setSong(withFreeTextAdded(song, text));
    state_.editingFreeTextId = id;
    editorText_.clear();
    // The editor has the keyboard a few frames later; what is typed at once is its.
    keys_.typeAhead().await({.freeTextId = id, .kind = AwaitedField::Kind::freeText});
    rebuild();
}

void PageFreeTexts::selectFreeText(const QString& id) {
    Selection& s = page_.document().selection();
    // Selecting the selected text again costs nothing, so drags and the size menu can call this
    // without a check of their own.
    if (sameId(s.freeTextId, id)) return;
    const NoteEditModeController* noteEdit = page_.inputs().noteEditMode;
    selection_.apply(cv::selectFreeText(s, id, noteEdit && noteEdit->active()));
    state_.hoveredFreeTextId.reset();
    rebuild();
    // The sheet needs the keyboard for Delete and Escape to reach the text.
    page_.focusSheet();
}

void PageFreeTexts::startEdit(const QString& id) {
    FreeTextsState& st = state_;
    if (sameId(st.editingFreeTextId, id)) return;
    // A running edit ends first, so a new text is never left behind empty.
    commitEdit();
    // Looked up after the commit, in the song as it is now. If the text is not found, the editor
    // starts empty and the next place() drops the id.
    const FreeTextPtr text = findFreeText(*page_.song(), id);
    st.editingFreeTextId = id;
    editorText_ = text ? text->text : QString();
    Selection& s = page_.document().selection();
    // A text being edited is not selected as well: deleteSelected then finds no id and cannot
    // remove it in the middle of typing.
    if (s.freeTextId) {
        s.freeTextId.reset();
        emit page_.document().selectionChanged();
    }
    st.hoveredFreeTextId.reset();
    keys_.typeAhead().await({.freeTextId = id, .kind = AwaitedField::Kind::freeText});
    rebuild();
}

void PageFreeTexts::focusSheetAfterFrame() {
    QPointer<PageContext> page(&page_);
    // A frame later rather than at once, because the rebuild just asked for has not yet closed the
    // editor. The page may go in the meantime, so it is guarded.
    page_.services().frames.afterFrame(this, [page] {
        if (page) page->focusSheet();
    });
}

void PageFreeTexts::commitEdit() {
    FreeTextsState& st = state_;
    if (!st.editingFreeTextId) return;
    // The id is cleared before the song changes; if one of the calls below leads back here, that
    // inner call finds no edit and returns.
    const QString id = *std::exchange(st.editingFreeTextId, std::nullopt);
    const FreeTextCommit c = commitFreeTextEdit(page_.song(), id, editorText_);
    if (c.song) {
        // The entry must hold the song from before the edit, so it is pushed ahead of setSong. The
        // helper decides whether the edit deserves one.
        if (c.pushUndo) page_.document().pushUndo();
        page_.setSong(c.song);
    }
    editorText_.clear();
    // A commit also puts the tool away, whereas cancelEdit leaves it on. With no edit running this
    // line is not reached, so placing a text keeps the tool.
    if (TextToolController* tool = page_.inputs().textTool) tool->cancel();
    rebuild();
    focusSheetAfterFrame();
}

void PageFreeTexts::cancelEdit() {
    FreeTextsState& st = state_;
    if (!st.editingFreeTextId) return;
    const QString id = *std::exchange(st.editingFreeTextId, std::nullopt);
    // No undo entry here: the typed words are dropped, and the song is replaced only if the helper
    // answers one.
    if (const SongPtr song = cancelFreeTextEdit(page_.song(), id)) page_.setSong(song);
    editorText_.clear();
    rebuild();
    focusSheetAfterFrame();
}

// Pushes no undo entry itself, as it runs once for each pointer move; the start of the drag has
// done that. The delta is the way since the last move, not since the start.
void PageFreeTexts::moveFreeText(const QString& id, QPointF delta) {
    const PageGeometry g = page_.geometry();
    const SongPtr moved = cv::moveFreeText(page_.song(), id, delta, defaults(g), measurer(),
                                           page_.inputs().pageWidth, page_.heightPx());
    if (moved) page_.setSong(moved);
}

void PageFreeTexts::setSize(const QString& id, FreeTextSize size) {
    const SongPtr resized = resizeFreeText(page_.song(), id, size);
    // Checked before pushUndo, so a resize that yields no song leaves no empty step in the
    // history.
    if (!resized) return;
    page_.document().pushUndo();
    page_.setSong(resized);
}

void PageFreeTexts::deleteSelected() {
    const std::optional<QString> id = page_.document().selection().freeTextId;
    if (!id) return;
    EditOutcome o;
    o.song = deleteFreeText(page_.song(), *id);
    // The selection change travels with the new song in one outcome, and the undo entry is left to
    // applyOutcome, unlike in the other edits here.
    o.selection = [](Selection& s, const Song&) { s.freeTextId.reset(); };
    page_.applyOutcome(o);
}

void PageFreeTexts::showSizeMenu(const QString& id, QWidget* context, QPoint windowPos) {
    // The delete entry works on the selection and not on the id, so the text has to be selected
    // before the menu opens.
    selectFreeText(id);
    const FreeTextPtr text = findFreeText(*page_.song(), id);
    if (!text) return;
    // The menu needs a widget to open on: the one given, else the page's focus widget, else the
    // scene's first view. With none of them no menu appears.
    if (!context) context = page_.inputs().focusWidget;
    if (!context && !page_.scene()->views().isEmpty()) context = page_.scene()->views().first();
    if (!context) return;
    const CvStrings s = CvStrings::of(page_.services().settings);
    // The text's present size is ticked: for a medium text only the second entry carries the mark.
    const auto sizeEntry = [&](const char* value, const QString& label, double letter, FreeTextSize size) {
        return CvMenuEntry<QString>{.value = QString::fromLatin1(value),
                                    .label = size == text->size ? label + QStringLiteral("  \u2713") : label,
                                    .leading = letterLeading(letter)};
    };
    const std::vector<CvMenuEntry<QString>> entries{
        sizeEntry("sizeSmall", s.freeTextSizeSmall(), 10, FreeTextSize::small),
        sizeEntry("sizeMedium", s.freeTextSizeMedium(), 13, FreeTextSize::medium),
        sizeEntry("sizeLarge", s.freeTextSizeLarge(), 16, FreeTextSize::large),
        CvMenuEntry<QString>::divider(),
        text->isChordTextblock ? CvMenuEntry<QString>{.value = QStringLiteral("delete"),
                                                      .label = s.freeTextRestoreChord(),
                                                      .leading = iconLeading(CvIcon::undo)}
                               : CvMenuEntry<QString>{.value = QStringLiteral("delete"),
                                                      .label = s.chordDelete(),
                                                      .leading = iconLeading(CvIcon::deleteOutline)},
    };
    // The menu answers later, when this object may be gone.
    QPointer<PageFreeTexts> self(this);
    CvPopupMenu::show<QString>(context, entries, windowPos, CvSurface::sheet(),
                               {.passthroughOutsideTaps = true})
        .then(this, [self, id](const std::optional<QString>& chosen) {
            if (!self) return;
            // A menu closed without a choice answers none, which equals no entry, so that only the
            // focus goes back to the sheet.
            if (chosen == QStringLiteral("sizeSmall")) self->setSize(id, FreeTextSize::small);
            if (chosen == QStringLiteral("sizeMedium")) self->setSize(id, FreeTextSize::medium);
            if (chosen == QStringLiteral("sizeLarge")) self->setSize(id, FreeTextSize::large);
            if (chosen == QStringLiteral("delete")) self->deleteSelected();
            self->page_.focusSheet();
        });
}

} // namespace cv
