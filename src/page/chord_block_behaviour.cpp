// What a chord block does: its text field while it is edited (typed entries checked and stored, the
// field's keys), the keys of a selected block, the click and double click, the context menu, the
// move by the top edge, both edges' drags and the scissors. Everything leaves through the bar item's
// chord edits or the page's handlers; the block never changes the song.

#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "model/chord_syntax.h"
#include "page/bar_view.h"
#include "page/chord_cells.h"
#include "page/chord_menu_popup.h"
#include "page/chord_text.h"
#include "page/selection_model.h"
#include "settings/app_settings_scope.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cmath>

namespace cv {

namespace {

// Pixels a press must travel before it counts as a drag.
constexpr double kDragSlopPx = 2;
// Measured from the block's top. zoneAt tests this strip before the edges, so the point (3, 2)
// moves the block although it also lies within the left handle.
constexpr double kGripHeight = 5;
// Width of the strip at either end that starts a length drag. A block narrower than twice this has
// overlapping strips, and zoneAt then answers the left one.
constexpr double kHandleWidth = 8;
// ChordBlockItem::setCell places the open field again with the same figures written out as 20, so
// a change here has to be made there too.
constexpr double kEditorHeight = 20;
constexpr std::chrono::milliseconds kFlashDuration{1500};

} // namespace

const BarCallbacks& ChordBlockItem::page() const {
    return bar_->callbacks();
}

// Null while no field is open, because closeEditor clears the pointer.
QLineEdit* ChordBlockItem::editor() const {
    return edit_.data();
}

// ---- selection ----

void ChordBlockItem::readSelection() {
    // The callback handed over below runs this method again. It holds the block through a
    // QPointer, so a call that comes after the block's deletion does nothing.
    QPointer<ChordBlockItem> self(this);
    const bool now =
        SelectionModel::isSelected(bar_->scopes().selection, this, row_.barIndex, index(), [self] {
            if (self) self->readSelection();
        });
    // setCell comes through here on every refresh of the row. Acting on a change alone keeps such
    // a refresh from asking for the focus again.
    if (now != selected_) {
        selected_ = now;
        if (selected_) {
            scheduleFocusRequest();
        } else if (hasFocus()) {
            clearFocus();
        }
        update();
    }
}

// The focus follows a selection a few frames late (the item may only now be shown).
void ChordBlockItem::scheduleFocusRequest(int attempt) {
    // Attempts 0, 1 and 2 each wait for a frame and try once, so the focus is requested three
    // times at most.
    if (attempt >= 3) return;
    QPointer<ChordBlockItem> self(this);
    bar_->afterFrame([self, attempt] {
        // A deselection or an arrived focus ends the chain; otherwise a late try could pull the
        // focus back to a block the user has already left.
        if (!self || !self->selected_ || self->hasFocus()) return;
        self->setFocus(Qt::OtherFocusReason);
        self->scheduleFocusRequest(attempt + 1);
    });
}

// ---- text editing ----

void ChordBlockItem::openEditor() {
    // proxy_ is the sign that a field is open, so a second call leaves the running field and its
    // text alone.
    if (proxy_) return;
    // Created without a parent because setWidget hands it to the proxy. Deleting the proxy later
    // deletes the line edit with it.
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    edit->setTextMargins(0, 0, 0, 0);
    edit->setContentsMargins(0, 0, 0, 0);
    // Keeps QLineEdit's own editing menu from opening over the block.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setAttribute(Qt::WA_TranslucentBackground);
    edit->setPlaceholderText(QStringLiteral("Akkord…"));
    QFont font = edit->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Medium);
    edit->setFont(font);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, QColor::fromRgba(0xFF5680C0));
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(0x885680C0));
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    edit->setPalette(pal);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // setText leaves the field marked as unmodified. fieldOpened and the FocusIn step rely on that
    // mark to tell the chord's own text from something typed.
    edit->setText(ChordSyntax::toDisplay(segment_.chord.chord));
    edit_ = edit;
    proxy_ = new QGraphicsProxyWidget(this);
    proxy_->setWidget(edit);
    proxy_->setFlag(ItemIsFocusable);
    // The field's keys are the block's before the scene's focus chain sees Tab.
    proxy_->installSceneEventFilter(this);
    // The two filters share the work: the scene filter gets the keys sent to the proxy, and this
    // one gets the line edit's focus changes.
    edit->installEventFilter(this);
    const bool print = bar_->print();
    const double zoneTop =
        print ? chordTextZoneHeight(true) - kEditorHeight : (size_.height() - kEditorHeight) / 2;
    // On screen the field is centred in height: a block 40 high puts it at (40 - 20) / 2 = 10. In
    // print it stands at the bottom of the text zone. The width never falls below 20, so in a
    // block 24 wide the field reaches from 6 to 26, past the right edge. setCell repeats this sum
    // when the size changes.
    proxy_->setGeometry(QRectF(6, zoneTop, std::max(20.0, size_.width() - 10), kEditorHeight));
}

void ChordBlockItem::closeEditor() {
    if (!proxy_) return;
    // The member is cleared before anything else happens, so whatever the steps below set off
    // already finds the block without a field.
    QGraphicsProxyWidget* proxy = proxy_;
    proxy_ = nullptr;
    // Has to come before the focus moves and the proxy is hidden. Both make the line edit lose its
    // focus, and the filter would answer that by scheduling leaveEdit.
    if (edit_) edit_->removeEventFilter(this);
    edit_.clear();
    proxy->removeSceneEventFilter(this);
    // Taken over before the proxy is hidden, so that the block's own keys work straight after the
    // editing.
    if (proxy->hasFocus()) setFocus(Qt::OtherFocusReason);
    proxy->hide();
    // The field may be the sender of the event that led here.
    proxy->setParentItem(nullptr);
    if (proxy->scene()) proxy->scene()->removeItem(proxy);
    proxy->deleteLater();
}

void ChordBlockItem::focusEditor() {
    if (!proxy_ || !edit_) return;
    // The scene's focus goes to the proxy first, then the focus inside the proxy goes to the line
    // edit.
    proxy_->setFocus(Qt::OtherFocusReason);
    edit_->setFocus(Qt::OtherFocusReason);
}

void ChordBlockItem::reportEditing(bool editing) {
    bar_->onChordEditingChanged(index(), editing, this);
}

void ChordBlockItem::startEdit() {
    if (editing_) return;
    editing_ = true;
    // Cleared here and not left to readSelection. When clearSelection below leads to a new
    // reading, it finds no change and does not drop the focus.
    selected_ = false;
    // The flag and its timer go together, so the field does not open in the red of an earlier
    // rejection.
    errorFlash_ = false;
    flashTimer_.reset();
    openEditor();
    updateCursor();
    update();
    reportEditing(true);
    page().clearSelection();
    // The field takes the focus a frame later; keys typed meanwhile are held for it.
    page().chordFieldAwaited(segment_.chord.startBeat);
    QPointer<ChordBlockItem> self(this);
    bar_->afterFrame([self] {
        // The editing may have been cancelled, or the block deleted, within that one frame.
        if (!self || !self->editing_) return;
        self->focusEditor();
        self->fieldOpened();
    });
}

void ChordBlockItem::fieldOpened() {
    // Keys typed ahead replace the chord's text, as they would once the field had selected it.
    if (edit_ && !edit_->isModified()) edit_->selectAll();
    // The start beat is the key shared with chordFieldAwaited. startEdit announces the same beat,
    // and an empty slot does so for the block it creates, so both calls have to use the chord's
    // start.
    page().chordFieldOpened(segment_.chord.startBeat);
}

void ChordBlockItem::flashError() {
    errorFlash_ = true;
    update();
    // A bar outside a page has no timers of the page: the block keeps event-loop timers of its own.
    if (!bar_->scopes().timers && !ownTimers_) ownTimers_ = std::make_unique<QtTimerSource>();
    // The page's timers come first; the block's own source exists only when the bar offers none.
    TimerSource& timers = bar_->scopes().timers ? *bar_->scopes().timers : *ownTimers_;
    QPointer<ChordBlockItem> self(this);
    // A second rejection starts the full time again.
    flashTimer_ = timers.startOneShot(kFlashDuration, [self] {
        if (!self) return;
        self->errorFlash_ = false;
        self->update();
    });
}

void ChordBlockItem::commit() {
    // editing_ is the gate for every way out of the field. The first of commit, commitAndTab and
    // cancel to get through clears it, and a leaveEdit that was scheduled earlier then does
    // nothing.
    if (!editing_) return;
    // If the line edit is already gone, the entry is judged as empty text.
    const ChordEntry entry = judgeChordEntry(edit_ ? edit_->text() : QString());
    switch (entry.kind) {
    case ChordEntry::Kind::rejected:
        // A rejected entry keeps the field open with its text. The focus is given back because a
        // click on the grip can also lead here.
        flashError();
        focusEditor();
        return;
    case ChordEntry::Kind::empty:
        // An emptied field stores the empty text and asks for no selection, unlike the accepted
        // case below. commitAndTab treats an empty entry differently and stores nothing.
        editing_ = false;
        closeEditor();
        update();
        reportEditing(false);
        bar_->updateChord(index(), QString());
        return;
    case ChordEntry::Kind::accepted:
        break;
    }
    editing_ = false;
    // Set ahead of the page's answer to selectionRequest, so that the repaint and the focus step a
    // frame later already find the block selected.
    selected_ = true;
    // Hides the pointer and the hover look until the mouse really moves. Clearing the origin makes
    // the next hover move the new point to measure from.
    hoverSuppressed_ = true;
    suppressionOrigin_.reset();
    closeEditor();
    updateCursor();
    update();
    reportEditing(false);
    // The text is stored before the selection is requested, and both use the index the block has
    // at that moment.
    bar_->updateChord(index(), entry.stored);
    page().selectionRequest(index(), SelectionMode::single);
    QPointer<ChordBlockItem> self(this);
    bar_->afterFrame([self] {
        if (self && self->selected_) self->setFocus(Qt::OtherFocusReason);
    });
}

void ChordBlockItem::commitAndTab(bool reverse) {
    if (!editing_) return;
    const ChordEntry entry = judgeChordEntry(edit_ ? edit_->text() : QString());
    if (entry.kind == ChordEntry::Kind::rejected) {
        flashError();
        focusEditor();
        return;
    }
    editing_ = false;
    if (entry.kind == ChordEntry::Kind::accepted) {
        // An empty entry skips this, as nothing was accepted whose look the pointer could cover.
        hoverSuppressed_ = true;
        suppressionOrigin_.reset();
    }
    closeEditor();
    updateCursor();
    update();
    reportEditing(false);
    // An emptied field stores nothing: a new slot stays empty for the Tab step to remove, an
    // existing chord keeps its text.
    if (entry.kind == ChordEntry::Kind::accepted) bar_->updateChord(index(), entry.stored);
    // Comes after the text is stored, since the step would otherwise meet a newly filled slot that
    // still counts as empty.
    page().chordTab(index(), reverse);
}

void ChordBlockItem::cancel() {
    if (!editing_) return;
    // Asks for the stored chord, not for the field's text. An empty one means the slot never got a
    // chord, and the last line then makes the same call as commit does for an emptied field.
    const bool wasEmpty = segment_.chord.chord.isEmpty();
    editing_ = false;
    errorFlash_ = false;
    flashTimer_.reset();
    closeEditor();
    updateCursor();
    update();
    reportEditing(false);
    if (wasEmpty) bar_->updateChord(index(), QString());
}

void ChordBlockItem::leaveEdit() {
    if (!editing_) return;
    const ChordEntry entry = judgeChordEntry(edit_ ? edit_->text() : QString());
    // commit would keep the field open and fetch the focus back, which would trap a user who has
    // clicked elsewhere. A rejected entry is therefore dropped here.
    if (entry.kind == ChordEntry::Kind::rejected) {
        cancel();
    } else {
        commit();
    }
}

bool ChordBlockItem::eventFilter(QObject* watched, QEvent* event) {
    // This filter only watches: every path returns false, so the line edit still handles its own
    // events.
    if (watched != edit_.data()) return false;
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The window losing the focus or a popup opening keeps the field open.
        if (editing_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QPointer<ChordBlockItem> self(this);
            // Leave after the field has finished losing its focus.
            QTimer::singleShot(0, this, [self] {
                // By now a key may have ended the editing, or focusEditor may have brought the
                // focus back after a rejection. In both cases there is nothing to leave.
                if (self && self->editing_ && !(self->edit_ && self->edit_->hasFocus())) self->leaveEdit();
            });
        }
        return false;
    }
    if (event->type() == QEvent::FocusIn && edit_) {
        QPointer<QLineEdit> edit = edit_;
        // After a click has placed the cursor; never over what was typed meanwhile.
        QTimer::singleShot(0, this, [edit] {
            if (edit && edit->hasFocus() && !edit->isModified()) edit->selectAll();
        });
    }
    return false;
}

// ---- keys ----

bool ChordBlockItem::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
    if (watched != proxy_ || !edit_) return false;
    const bool press = event->type() == QEvent::KeyPress;
    // Qt asks with ShortcutOverride before it delivers a key that could be a shortcut, and an
    // accepted one then arrives as a KeyPress. The first is therefore only claimed and the second
    // acted on; acting on both would run the step twice.
    if (!press && event->type() != QEvent::ShortcutOverride) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    const ChordFieldKey key = chordFieldKeyFor(k->keyCombination(), edit_->text().isEmpty());
    // Other keys go on to the line edit as ordinary typing.
    if (key == ChordFieldKey::none) return false;
    k->accept();
    if (!press) return true; // the field's keys are not the window's shortcuts
    switch (key) {
    case ChordFieldKey::cancel:
        cancel();
        break;
    case ChordFieldKey::tabForward:
        commitAndTab(false);
        break;
    case ChordFieldKey::tabReverse:
        commitAndTab(true);
        break;
    case ChordFieldKey::commit:
        commit();
        break;
    case ChordFieldKey::deleteSlot:
        // editing_ stays set here. If the deletion takes the block away, its destructor reports
        // the end of the editing.
        page().chordAction(index(), ChordAction::delete_);
        break;
    case ChordFieldKey::none:
        break;
    }
    return true;
}

bool ChordBlockItem::sceneEvent(QEvent* event) {
    // Tab and Shift+Tab are the block's own keys, not the scene's focus chain.
    if (event->type() == QEvent::KeyPress) {
        // keyPressEvent is called directly, so the base class never sees a key press. Keys that
        // mean nothing to the block are marked as ignored there.
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Uses the same mapping as keyPressEvent, so exactly the keys the block will act on are
        // withheld from the window's shortcuts.
        if (selected_ && !editing_ &&
            selectedChordKeyFor(k->keyCombination(), k->isAutoRepeat()) != SelectedChordKey::none) {
            k->accept();
            return true;
        }
        k->ignore();
        return false;
    }
    return ChordCellItem::sceneEvent(event);
}

void ChordBlockItem::keyPressEvent(QKeyEvent* e) {
    // While the field is open, its keys are handled by sceneEventFilter instead.
    if (!selected_ || editing_) {
        e->ignore();
        return;
    }
    const int i = index();
    switch (selectedChordKeyFor(e->keyCombination(), e->isAutoRepeat())) {
    case SelectedChordKey::none:
        e->ignore();
        return;
    case SelectedChordKey::deleteSlot:
        page().chordAction(i, ChordAction::delete_);
        break;
    case SelectedChordKey::startEdit:
        startEdit();
        break;
    case SelectedChordKey::tabForward:
        page().chordTab(i, false);
        break;
    case SelectedChordKey::tabReverse:
        page().chordTab(i, true);
        break;
    case SelectedChordKey::arrowLeft:
        page().chordArrow(i, true);
        break;
    case SelectedChordKey::arrowRight:
        page().chordArrow(i, false);
        break;
    case SelectedChordKey::arrowUp:
        page().chordVerticalArrow(i, true);
        break;
    case SelectedChordKey::arrowDown:
        page().chordVerticalArrow(i, false);
        break;
    case SelectedChordKey::clearSelection:
        page().clearSelection();
        break;
    case SelectedChordKey::cycleAnticipation:
        page().preExtensionCycle(i);
        break;
    }
    // Reached by the recognised keys alone, since an unknown one has returned above.
    e->accept();
}

// ---- pointer ----

ChordBlockItem::Zone ChordBlockItem::zoneAt(QPointF local) const {
    // A printed page has no handles, so a press anywhere counts as one on the body.
    if (bar_->print()) return Zone::body;
    const double x = local.x() - dragDx_;
    if (local.y() < kGripHeight) return Zone::grip;
    // The left edge is tested before the right. In a block 12 wide, x = 6 satisfies both tests and
    // counts as left; the right edge keeps the stretch from 8 to 12.
    if (x < kHandleWidth) return Zone::leftEdge;
    if (x > size_.width() - kHandleWidth) return Zone::rightEdge;
    return Zone::body;
}

void ChordBlockItem::updateCursor() {
    // The order is the priority: a suppressed pointer stays hidden even with the scissors, and the
    // scissors outrank the hand and the size cursors.
    if (hoverSuppressed_) {
        setCursor(Qt::BlankCursor);
        return;
    }
    if (row_.cutMode) {
        setCursor(Qt::CrossCursor);
        return;
    }
    // The hand closes with the press on the grip, before the travel is long enough for a drag.
    if (dragging_ || (pressZone_ == Zone::grip)) {
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (resizingLeft_ || resizingRight_ || rightHandleHovered_ || leftHandleHovered_) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    setCursor(Qt::PointingHandCursor);
}

void ChordBlockItem::hoverEnterEvent(QGraphicsSceneHoverEvent* e) {
    hovered_ = true;
    // Treats the entry as a first move, so the handle under the pointer and the scissors' line
    // show at once.
    hoverMoveEvent(e);
    update();
}

void ChordBlockItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e) {
    if (hoverSuppressed_) {
        // The first move after a commit only sets the origin. From (100, 50), a move to (106, 58)
        // is exactly 10 away and changes nothing; (107, 58) is about 10.6 away and brings the
        // pointer back.
        if (!suppressionOrigin_) {
            suppressionOrigin_ = e->scenePos();
        } else if (QLineF(*suppressionOrigin_, e->scenePos()).length() > 10) {
            hoverSuppressed_ = false;
            suppressionOrigin_.reset();
            update();
        }
    }
    const Zone zone = zoneAt(e->pos());
    const bool right = !row_.cutMode && zone == Zone::rightEdge;
    const bool left = !row_.cutMode && zone == Zone::leftEdge;
    if (right != rightHandleHovered_ || left != leftHandleHovered_) {
        rightHandleHovered_ = right;
        leftHandleHovered_ = left;
        update();
    }
    if (row_.cutMode) {
        const double x = e->pos().x();
        // The scissors' line depends on x alone, so a purely vertical move needs no repaint.
        if (!cutHoverX_ || *cutHoverX_ != x) {
            cutHoverX_ = x;
            update();
        }
    }
    // The open hand is set here because the hovered grip is not kept in a member, which leaves
    // updateCursor no way to know of it.
    if (!hoverSuppressed_ && zone == Zone::grip && !row_.cutMode) {
        setCursor(dragging_ ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    } else {
        updateCursor();
    }
}

void ChordBlockItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hovered_ = false;
    // Leaving the block ends the suppression at once, however short the way was.
    hoverSuppressed_ = false;
    suppressionOrigin_.reset();
    rightHandleHovered_ = leftHandleHovered_ = false;
    cutHoverX_.reset();
    updateCursor();
    update();
}

void ChordBlockItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        showMenu(e->screenPos());
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // Accepting makes the block the mouse grabber, so the moves and the release come here even
    // when the pointer leaves it.
    e->accept();
    if (row_.cutMode) {
        const auto beat = snappedCutBeat(e->pos().x(), size_.width(), segment_.chord.startBeat,
                                         segment_.visibleLength, row_.gridBeats);
        // The scissors act on the press. pressZone_ stays empty, so the release that follows does
        // nothing.
        if (beat) page().chordSplit(index(), *beat);
        return;
    }
    pressZone_ = zoneAt(e->pos());
    pressScene_ = e->scenePos();
    lastSceneX_ = e->scenePos().x();
    // Remembered because the editing can end between press and release, and the release would then
    // look like a click on a block at rest.
    pressedWhileEditing_ = editing_;
    // An open field switches off the edge drags, but the grip keeps its zone, as a click on it
    // commits the entry.
    if (editing_ && pressZone_ != Zone::grip) pressZone_ = Zone::body;
    // The edges start their resize with the press, without waiting for any travel. A plain click
    // on a handle therefore also reports a begin and a finish to the bar.
    if (pressZone_ == Zone::rightEdge) resizeStart();
    if (pressZone_ == Zone::leftEdge) leftResizeStart();
    updateCursor();
}

void ChordBlockItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (!pressZone_) return;
    const double x = e->scenePos().x();
    const double dx = x - lastSceneX_;
    lastSceneX_ = x;
    switch (*pressZone_) {
    case Zone::grip:
        // With a press at 200, a move to 201 does nothing. A move to 203 starts the drag with the
        // full 3 pixels, so the block does not trail the pointer, and a further move to 207 adds
        // 4.
        if (!dragging_ && !editing_ && std::abs(x - pressScene_.x()) >= kDragSlopPx) {
            dragStart();
            dragUpdate(x - pressScene_.x());
        } else if (dragging_) {
            dragUpdate(dx);
        }
        break;
    case Zone::rightEdge:
        if (resizingRight_) resizeUpdate(x, dx);
        break;
    case Zone::leftEdge:
        if (resizingLeft_) leftResizeUpdate(dx);
        break;
    case Zone::body:
        break;
    }
}

void ChordBlockItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (!pressZone_) return;
    const Zone zone = *pressZone_;
    // Cleared before the handlers run, so that updateCursor at the end no longer shows the closed
    // hand.
    pressZone_.reset();
    const bool moved = std::abs(e->scenePos().x() - pressScene_.x()) >= kDragSlopPx;
    const bool wasEditing = pressedWhileEditing_;
    pressedWhileEditing_ = false;
    // Ending a drag sends edits to the bar, and these may delete the block; self is checked before
    // it is used again.
    QPointer<ChordBlockItem> self(this);
    switch (zone) {
    case Zone::grip:
        if (dragging_) {
            dragEnd();
        } else {
            selectViaGrip(e->modifiers());
        }
        break;
    case Zone::rightEdge:
        if (resizingRight_) resizeEnd();
        // A click on a handle is also a click on the block.
        if (self && !moved) tap(e->modifiers());
        break;
    case Zone::leftEdge:
        if (resizingLeft_) leftResizeEnd();
        if (self && !moved) tap(e->modifiers());
        break;
    case Zone::body:
        // In edit mode the block has no click of its own.
        if (!wasEditing) tap(e->modifiers());
        break;
    }
    if (self) updateCursor();
}

void ChordBlockItem::tap(Qt::KeyboardModifiers mods) {
    if (editing_) return;
    const long long now = bar_->scopes().nowMs ? bar_->scopes().nowMs() : QDateTime::currentMSecsSinceEpoch();
    // The first click of a pair has already asked for the selection. The second opens the field
    // and asks for nothing more.
    if (taps_.tap(now)) {
        startEdit();
        return;
    }
    page().selectionRequest(index(),
                            mods.testFlag(Qt::ShiftModifier) ? SelectionMode::extend : SelectionMode::single);
}

void ChordBlockItem::selectViaGrip(Qt::KeyboardModifiers mods) {
    if (editing_) commit();
    page().selectionRequest(index(),
                            mods.testFlag(Qt::ShiftModifier) ? SelectionMode::extend : SelectionMode::single);
}

void ChordBlockItem::showMenu(QPointF screenPos) {
    const ChordMenuContext context{
        .emptySlot = false,
        .canPaste = row_.hasClipboard,
        .hasCtBox = CtBoxScope::hasBoxFor(bar_->scopes().ctBox, row_.barIndex, segment_.chord)};
    // The menu's answer may come when the block is gone, so the lambda holds the shared callbacks
    // and the index by value and never the block.
    const std::shared_ptr<const BarCallbacks> callbacks = bar_->sharedCallbacks();
    const int i = index();
    showChordContextMenu(this, screenPos, context, CvStrings(bar_->settings().language),
                         [callbacks, i](ChordAction a) { callbacks->chordAction(i, a); });
}

// ---- move by the grip ----

void ChordBlockItem::dragStart() {
    if (editing_) return;
    dragging_ = true;
    dragDx_ = 0;
    update();
}

void ChordBlockItem::dragUpdate(double dx) {
    if (!dragging_ || pxPerBeat_ <= 0) return;
    const ChordMoveRoom room{segment_.chord.startBeat, segment_.chord.lengthBeats, place_.moveMinStart,
                             place_.moveMaxEnd};
    // The clamped offset is what the next step adds to. Travel beyond the limit is not saved up,
    // and the block follows as soon as the pointer turns back.
    dragDx_ = clampGripDrag(dragDx_ + dx, room, pxPerBeat_);
    // The drag only shifts the picture; the chord keeps its beat until dragEnd.
    setTransform(QTransform::fromTranslate(dragDx_, 0));
    update();
}

void ChordBlockItem::dragEnd() {
    if (!dragging_) return;
    // Saved before the reset, because the target is worked out from it below.
    const double dx = dragDx_;
    dragging_ = false;
    dragDx_ = 0;
    setTransform(QTransform());
    update();
    if (pxPerBeat_ <= 0) return;
    const ChordMoveRoom room{segment_.chord.startBeat, segment_.chord.lengthBeats, place_.moveMinStart,
                             place_.moveMaxEnd};
    if (const auto start = gripMoveTarget(dx, room, pxPerBeat_, row_.gridBeats)) {
        const std::shared_ptr<const BarCallbacks> callbacks = bar_->sharedCallbacks();
        const int i = index();
        bar_->moveChord(i, *start);
        // The moved block may have a new index once the bar is sorted again.
        int moved = i;
        if (row_.bar) {
            // The new index is the number of other chords that start before the target. With
            // starts 0, 1, 2, 3 and chord 0 moved to 2.5, removing it leaves 1, 2, 3, of which two
            // start earlier, so the selection goes to index 2.
            QList<ChordBar> after = row_.bar->chordBars;
            if (i >= 0 && i < after.size()) {
                after.removeAt(i);
                moved = 0;
                while (moved < after.size() && after[moved].startBeat < *start)
                    ++moved;
            }
        }
        callbacks->selectionRequest(moved, SelectionMode::single);
    }
}

// ---- right edge ----

double ChordBlockItem::resizePxPerBeatNow(double startLength) const {
    // The beats left between the chord's start and the bar's end: a chord at beat 2 of a four-beat
    // bar has 2, plus the tolerance.
    const double limit = row_.barBeats - segment_.chord.startBeat + kChordBeatEps;
    // While the chord fits in its bar, the scale noted at the press holds for the whole drag, even
    // if the row is laid out anew. Beyond the bar the current scale comes first, and a result of 0
    // makes resizeUpdate stop.
    if (startLength <= limit && segment_.chord.lengthBeats <= limit)
        return resizeStartPxPerBeat_.value_or(pxPerBeat_);
    return pxPerBeat_ > 0 ? pxPerBeat_ : resizeStartPxPerBeat_.value_or(0);
}

void ChordBlockItem::resizeStart() {
    if (editing_) return;
    resizingRight_ = true;
    resizeDeltaBeats_ = 0;
    crossBar_ = false;
    // Length and scale are noted now because the edits sent during the drag can change the block's
    // own values through setCell.
    resizeStartLength_ = segment_.chord.lengthBeats;
    resizeStartPxPerBeat_ = pxPerBeat_;
    update();
    bar_->onResizeBegin();
}

void ChordBlockItem::resizeUpdate(double sceneX, double dx) {
    if (!resizingRight_) return;
    const ChordBar& c = segment_.chord;
    const double l0 = resizeStartLength_.value_or(c.lengthBeats);
    const double largest = place_.resizeMaxEnd - c.startBeat;
    if (largest <= 0) return;
    const double limit = row_.barBeats - c.startBeat + kChordBeatEps;
    // Once set, this stays on until resizeEnd, so a drag that returns into its bar keeps asking
    // the page for the length.
    if (l0 > limit || c.lengthBeats > limit) crossBar_ = true;
    double raw = 0;
    std::optional<double> answer;
    if (crossBar_) answer = page().crossBarLengthForX(index(), sceneX);
    if (answer) {
        raw = *answer;
        // Keeps the running sum in line with the page's answer: from 2 beats, an answer of 3.5
        // leaves 1.5. A later step in pixels and resizeEnd both go on from there.
        resizeDeltaBeats_ = raw - l0;
    } else {
        const double p = resizePxPerBeatNow(l0);
        if (p <= 0) return;
        // The sum is kept unsnapped, or slow moves would be rounded away. At 40 pixels a beat, 10
        // pixels add 0.25.
        resizeDeltaBeats_ += dx / p;
        raw = l0 + resizeDeltaBeats_;
    }
    const auto length = rightEdgeLength(raw, largest, row_.gridBeats);
    // Many moves fall on the same grid length, so the bar is told only when the length differs
    // from the current one.
    if (length && std::abs(*length - c.lengthBeats) > kChordBeatEps) bar_->resizeChord(index(), *length);
    update();
}

void ChordBlockItem::resizeEnd() {
    if (!resizingRight_) return;
    const ChordBar& c = segment_.chord;
    const double l0 = resizeStartLength_.value_or(c.lengthBeats);
    const double largest = place_.resizeMaxEnd - c.startBeat;
    if (largest > 0) {
        // The last length is worked out again from the unsnapped sum and sent only if it differs
        // from what the drag has already set.
        const double length = snapLengthToGrid(l0 + resizeDeltaBeats_, largest, row_.gridBeats);
        if (std::abs(length - c.lengthBeats) > kChordBeatEps) bar_->resizeChord(index(), length);
    }
    resizingRight_ = false;
    resizeDeltaBeats_ = 0;
    crossBar_ = false;
    resizeStartLength_.reset();
    resizeStartPxPerBeat_.reset();
    update();
    bar_->onResizeFinish();
}

// ---- left edge ----

void ChordBlockItem::leftResizeStart() {
    if (editing_) return;
    // A chord on the bar's first beat with a bar before it can either lead into that bar or change
    // its own start, so the direction of the drag has to decide.
    const bool mayLeadIn = std::abs(segment_.chord.startBeat) < kChordBeatEps && row_.barIndex >= 1;
    resizingLeft_ = true;
    leftDragDx_ = 0;
    leftStartBeat_ = segment_.chord.startBeat;
    leftStartLength_ = segment_.chord.lengthBeats;
    leftMode_ = mayLeadIn ? LeftResizeMode::undecided : LeftResizeMode::edge;
    update();
    bar_->onResizeBegin();
}

void ChordBlockItem::leftResizeUpdate(double dx) {
    if (!resizingLeft_ || pxPerBeat_ <= 0) return;
    leftDragDx_ += dx;
    // The travel goes on adding up while undecided, so the pixels that led to the decision also
    // count in the result.
    if (leftMode_ == LeftResizeMode::undecided) leftMode_ = decideLeftResizeMode(leftDragDx_);
    if (leftMode_ == LeftResizeMode::undecided) return;
    leftResizeApply();
}

void ChordBlockItem::leftResizeApply() {
    const ChordBar& c = segment_.chord;
    const double s = leftStartBeat_.value_or(c.startBeat);
    const double l = leftStartLength_.value_or(c.lengthBeats);
    // With the start at 0, a drag of -20 at 40 pixels a beat gives -0.5, half a beat before the
    // bar.
    const double b = s + leftDragDx_ / pxPerBeat_;
    if (leftMode_ == LeftResizeMode::anticipation) {
        // The page holds the lead-in to the bar before's length.
        const double beats = anticipationBeats(b, row_.gridBeats, 4.0);
        // The lead-in is kept as a fraction of four beats: half a beat is stored as 0.125, and
        // badgeText multiplies by 4 to show it.
        const double fraction = beats / 4.0;
        if (std::abs(fraction - c.preExtension) > kChordBeatEps) page().preExtensionChange(index(), fraction);
    } else if (leftMode_ == LeftResizeMode::edge) {
        // The end stays fixed and the length makes up the difference. A chord from 1 with 2 beats
        // ends at 3, so a new start of 1.5 leaves 1.5 beats.
        const double end = s + l;
        const auto n = snapLeftEdge(b, end, row_.gridBeats);
        if (n && (std::abs(*n - c.startBeat) > kChordBeatEps ||
                  std::abs(end - *n - c.lengthBeats) > kChordBeatEps))
            bar_->resizeChordLeft(index(), *n, end - *n);
    }
    update();
}

void ChordBlockItem::leftResizeEnd() {
    if (!resizingLeft_) return;
    // An undecided drag has changed nothing and is dropped.
    if (pxPerBeat_ > 0 && leftMode_ != LeftResizeMode::undecided) leftResizeApply();
    resizingLeft_ = false;
    leftDragDx_ = 0;
    leftStartBeat_.reset();
    leftStartLength_.reset();
    leftMode_ = LeftResizeMode::undecided;
    update();
    bar_->onResizeFinish();
}

// ---- badges ----

QString ChordBlockItem::badgeText() const {
    if (resizingRight_) return noteValueLabel(segment_.chord.lengthBeats);
    if (resizingLeft_) {
        if (leftMode_ == LeftResizeMode::anticipation) {
            const double pre = segment_.chord.preExtension;
            // The dash stands for a lead-in that has been dragged back to nothing.
            return pre > kChordBeatEps ? noteValueLabel(4 * pre) : QStringLiteral("–");
        }
        return noteValueLabel(segment_.chord.lengthBeats);
    }
    // Measured from the chord's start: a cut at 2.5 in a chord that starts at 1 shows the value of
    // 1.5 beats.
    if (const auto beat = cutBeat()) return noteValueLabel(*beat - segment_.chord.startBeat);
    return {};
}

std::optional<double> ChordBlockItem::cutBeat() const {
    if (!row_.cutMode) return std::nullopt;
    return snappedCutBeat(cutHoverX_, size_.width(), segment_.chord.startBeat, segment_.visibleLength,
                          row_.gridBeats);
}

} // namespace cv
