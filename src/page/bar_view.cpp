/*
 * Builds one bar of the sheet as a scene item and keeps it in step with its inputs. New inputs
 * lead either to a full rebuild or, when little more than the marks differ, to a light update of
 * the overlay. A rebuild reads the scopes, retires the old parts and makes either a chart bar or
 * the container with its overlays. Edits go the other way: an edit method computes a new chord
 * list and hands a new bar to the callbacks, and key_ stays as it is until setInputs is called.
 */
#include "page/bar_view.h"

#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "model/bar_rules.h"
#include "page/bar_parts.h"
#include "page/chord_text.h"
#include "page/chords_row.h"
#include "page/head_bar.h"
#include "page/note_name_flash.h"
#include "page/own_notes_badges.h"
#include "page/pre_extension_tails.h"
#include "page/selection_model.h"
#include "page/staff_click_layer.h"
#include "page/system_view.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/chord_ops.h"
#include "sheet/engrave/barlines.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "sheet/engrave/paint/text_measure.h"
#include "sheet/interaction/chord_block_edits.h"
#include "theme/cv_colors.h"
#include "widgets/small_controls.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace cv {

// The flag speaks of the line, not the bar: chordRowTop() sets it when the bar or its line is in
// mode B, so that neighbours in a mixed line keep their chord rows at one height.
double chordRowTopOffset(bool print, bool modeBInLine) {
    if (!modeBInLine) return 5;
    return print ? 22 : 2;
}

// Finds the middle of the staff area, goes down by half a barline and the wings, and takes off the
// bar's height. The result is negative when the ink ends inside the bar: with the staff area from
// 60 to 160, no line shift and a half height of 30, ink ends at 140 and the result is -20.
double printInkBelowBar(double barHeight, bool modeB, bool repeatWings) {
    const double staffTop = chordRowTopOffset(true, modeB) + chordRowHeight(true) + kChordRowFrame;
    const double middle = staffTop + (barHeight - staffTop) / 2 + notesRowLineShift(modeB, true);
    return middle + barlineHalfHeight(kPrintScale) + (repeatWings ? repeatWingReach(kPrintScale) : 0) -
           barHeight;
}

// Half the frame is added because buildContainer sets the chord row that far inside its frame; the
// two must change together.
double printChordNameZoneBottom(bool modeBInLine) {
    return chordRowTopOffset(true, modeBInLine) + kChordRowFrame / 2 + chordNameZoneHeight(true);
}

namespace {

// What a bar and its parts read of the settings, directly or through the process-wide values the
// settings controller sets (the chord boxes' colours, the chord notation). A change of any other
// field (the zoom, the audio, the dialogs' places) leaves the bar as it is; the colour scheme too:
// its colours are taken at paint time.
const AppSettingsFields kBarReads{AppSettingsField::noteStyle,
                                  AppSettingsField::accidentalDisplayMode,
                                  AppSettingsField::syncopationSingleGlyph,
                                  AppSettingsField::slashesActive,
                                  AppSettingsField::subdivisionsPerBeat,
                                  AppSettingsField::activeNoteValue,
                                  AppSettingsField::activeTupletRatio,
                                  AppSettingsField::globalModus,
                                  AppSettingsField::showNotationInModeA,
                                  AppSettingsField::showNotationInModeB,
                                  AppSettingsField::showManualNotesHint,
                                  AppSettingsField::language,
                                  AppSettingsField::chordColorPreset,
                                  AppSettingsField::chordColorWithGradient,
                                  AppSettingsField::useInternationalNoteNames,
                                  AppSettingsField::halfDiminishedStyle};

} // namespace

namespace {

// Two keys that differ at most in inputs the bar holds without drawing from them (its visible number).
bool sameButUnused(const BarKey& a, BarKey b) {
    // b is a copy, so its number can be overwritten for the comparison without touching the
    // caller's key. A field that starts to affect the drawing must not be levelled out here, or
    // its changes would no longer rebuild the bar.
    b.visibleNumber = a.visibleNumber;
    return a == b;
}

// Whether the staff's click layer reads something that differs between the two.
bool clickLayerInputsDiffer(const BarMarks& a, const BarMarks& b) {
    return a.selectedNoteIndex != b.selectedNoteIndex || a.cursorBeat != b.cursorBeat ||
           a.cursorHidden != b.cursorHidden || a.noteEditMode != b.noteEditMode;
}

} // namespace

BarView::BarView(const BarKey& key, const BarMarks& marks, std::shared_ptr<const BarCallbacks> callbacks,
                 const SheetScopes& scopes, QGraphicsItem* parent, std::optional<QSizeF> size)
    : QGraphicsObject(parent), key_(key), marks_(marks), callbacks_(std::move(callbacks)), scopes_(scopes) {
    // A default handler object stands in for a missing one, so the rest of the class calls
    // callbacks_ without a null check.
    if (!callbacks_) callbacks_ = std::make_shared<const LineBarCallbacks>();
    if (size) size_ = *size;
    connectLiveResize();
    registerAfterFrame();
    // Comes last because it reads the key, the marks, the callbacks and the size set above.
    rebuild();
}

BarView::~BarView() {
    // Cut first, so that no live resize can start a rebuild while the bar is being taken apart.
    QObject::disconnect(liveResizeConnection_);
    // Parts reach back into the bar as they go, so they go while it is whole.
    parts_.clear();
    // The pointers are emptied before the items are deleted: a part that reports back while it
    // goes, such as a hover leaving the staff, then finds null instead of a half-deleted
    // neighbour.
    chordsRow_ = nullptr;
    dotsRow_ = nullptr;
    ownNotesHelp_ = ownNotesMark_ = nullptr;
    staffRowItem_ = nullptr;
    clickLayer_ = nullptr;
    flash_ = nullptr;
    endStrip_ = startStrip_ = nullptr;
    // The children include the parts just dropped from the list, the long-lived items, and retired
    // parts still waiting for their deletion after the frame.
    qDeleteAll(childItems());
    callbacks_->unregisterBar(this);
}

void BarView::setInputs(const BarKey& key, const BarMarks& marks,
                        std::shared_ptr<const BarCallbacks> callbacks, std::optional<QSizeF> size) {
    // Both comparisons and the copies below need the old key, so they stand before it is
    // overwritten.
    const bool indexChanged = key.globalIndex != key_.globalIndex;
    const bool notifierChanged = key.liveResize.data() != key_.liveResize.data();
    const BarKey previous = key_;
    const BarMarks previousMarks = marks_;
    // The old handlers unregister the bar before the new ones take over.
    if (indexChanged) callbacks_->unregisterBar(this);
    key_ = key;
    marks_ = marks;
    callbacks_ = callbacks ? std::move(callbacks) : std::make_shared<const LineBarCallbacks>();
    if (notifierChanged) connectLiveResize();
    // Fields that were destroyed without reporting their close are dropped here, so the list does
    // not grow with empty pointers.
    editingChordFields_.removeIf([](const QPointer<QObject>& f) { return f.isNull(); });
    if (indexChanged) registerAfterFrame();
    // A new size, index or notifier, or a key that differs in more than the visible number, falls
    // through to the rebuild at the end. What remains is a change of marks, for which the overlay
    // is enough.
    if (size && *size != size_) {
        // boundingRect() is computed from size_, so the scene is told before the value changes.
        prepareGeometryChange();
        size_ = *size;
    } else if (!indexChanged && !notifierChanged && sameButUnused(previous, key_)) {
        updateOverlay(previousMarks);
        return;
    }
    rebuild();
}

void BarView::setMarks(const BarMarks& marks) {
    if (marks == marks_) return;
    const BarMarks previous = marks_;
    marks_ = marks;
    updateOverlay(previous);
}

namespace {
NotesRowMarks notesRowMarksOfBar(const BarMarks& m) {
    return {.selectedNoteIndex = m.selectedNoteIndex,
            .cursorBeat = m.cursorBeat,
            .cursorStep = m.cursorStep,
            .cursorAccidental = m.cursorAccidental};
}
} // namespace

NotesRowMarks BarView::notesRowMarks() const {
    return notesRowMarksOfBar(marks_);
}

void BarView::placeNotesRowMarks() {
    if (!staffRowItem_) return;
    // Lays the marks over the stored music layout, using the input kept from the last build. The
    // music itself is not laid out again, which keeps a cursor move cheap; notesRowIn_ and
    // notesRow_ must therefore belong to the same build.
    const NotesRowOverlay overlay =
        layoutNotesRowMarks(notesRowIn_, notesRowMarks(), notesRow_,
                            {.metrics = &musicFontMetrics(), .measure = qtTextMeasure(QString())});
    // Written back before the row is composed, because composedNotesRow takes notesRow_ with this
    // flag in it.
    notesRow_.cursorOverlapsNote = overlay.cursorOverlapsNote;
    staffRowItem_->setItems(composedNotesRow(notesRow_, overlay));
    ++overlayCount_;
}

void BarView::updateOverlay(const BarMarks& previous) {
    // The chord cells follow the selection model; the frame repaints with the bar's selection.
    update();
    if (key_.hidden) return;
    // Compares just the marks the notes row uses, so a change of, say, noteEditMode does not lay
    // the marks out again.
    const bool rowMarks = notesRowMarks() != notesRowMarksOfBar(previous);
    const bool clickLayer = clickLayerInputsDiffer(previous, marks_);
    const bool flash = previous.noteNameFlash != marks_.noteNameFlash;
    if (rowMarks && staffRowItem_) placeNotesRowMarks();
    if ((rowMarks || clickLayer || flash) && staffRowItem_) {
        // An update marks the cached picture stale for the first device that repaints it only: the
        // cache goes, for every view and render, and the row is painted afresh where it stands now,
        // as a rebuilt bar's would be.
        const QGraphicsItem::CacheMode mode = staffRowItem_->cacheMode();
        staffRowItem_->setCacheMode(QGraphicsItem::NoCache);
        staffRowItem_->setCacheMode(mode);
        staffRowItem_->update();
    }
    // The last argument says that the bar has a staff, which a non-null staffRowItem_ has just
    // shown.
    if (clickLayer && staffRowItem_) placeClickLayer(beatSpacing(), true);
    if (flash) placeNoteNameFlash();
}

void BarView::connectLiveResize() {
    QObject::disconnect(liveResizeConnection_);
    // The notifier is remembered apart from key_, so the handler reads the one it is connected to.
    listenedLiveResize_ = key_.liveResize;
    if (listenedLiveResize_) {
        liveResizeConnection_ = connect(listenedLiveResize_.data(), &LiveResizeNotifier::changed, this,
                                        &BarView::onLiveTrailingChanged);
    }
}

void BarView::onLiveTrailingChanged() {
    // Stays empty when no resize is running or when it is aimed at another bar. With receiverBar 7
    // and tailBeats 0.5, bar 7 takes 0.5 and bar 8 takes nothing and falls back to its key.
    std::optional<double> live;
    if (listenedLiveResize_) {
        const auto& v = listenedLiveResize_->value();
        if (v && v->receiverBar == key_.globalIndex) live = v->tailBeats;
    }
    // The notifier speaks to each listening bar at every step of a drag; bars whose own value
    // stays the same stop here instead of rebuilding.
    if (live == liveTrailingBeats_) return;
    liveTrailingBeats_ = live;
    rebuild();
}

double BarView::effectiveTrailingPreExt() const {
    // A live value of 0 still wins over the key's value, since what counts is whether one is set,
    // not whether it is positive.
    return liveTrailingBeats_.value_or(key_.trailingPreExtensionBeats);
}

void BarView::afterFrame(std::function<void()> work) {
    if (scopes_.frames) {
        scopes_.frames->afterFrame(this, std::move(work));
    } else {
        // With the bar as context object, Qt drops the work if the bar is destroyed before the
        // event loop gets to it. That is what lets callers capture this.
        QTimer::singleShot(0, this, std::move(work));
    }
}

void BarView::registerAfterFrame() {
    // The handlers are looked up when the work runs, not when it is queued, so a bar given new
    // callbacks in between registers with the new ones.
    afterFrame([this] { callbacks_->registerBar(this); });
}

// ---- state changes ----

void BarView::onResizeBegin() {
    // Each step of the drag is computed from this snapshot rather than from the bar as the last
    // step left it. Otherwise neighbours that were pushed or shortened on the way would not come
    // back when the drag returns.
    resizeSnapshot_ = key_.bar;
    resizing_ = true;
    // Both members are set before the rebuild, because it reads resizing_ for the beat dots and
    // the notes row.
    rebuild();
    callbacks_->chordResizing(true);
}

void BarView::onResizeFinish() {
    resizeSnapshot_.reset();
    resizing_ = false;
    rebuild();
    callbacks_->chordResizing(false);
}

// The equality test applies only while from is the current bar. During a resize from is the
// snapshot, and a drag back to the first length gives a list equal to the snapshot but not to the
// current bar, so it has to be handed up.
void BarView::handUp(QList<ChordBar> blocks, const BarPtr& from) {
    // A field that closes on a slot an undo already took away changes nothing: no undo entry for it.
    if (from == key_.bar && chordListsEqual(blocks, key_.bar->chordBars)) return;
    // Everything except the chords is taken from the given bar, so in a resize the other fields
    // are those of the snapshot.
    callbacks_->updateBar(from->copyWith({.chordBars = std::move(blocks)}));
}

// The edit methods share one pattern: a free function returns a changed copy of the chord list,
// and handUp decides whether that is worth reporting.
void BarView::addChord(double start, double length) {
    handUp(withAddedChord(key_.bar->chordBars, start, length), key_.bar);
}

void BarView::updateChord(int index, const QString& text) {
    handUp(withChordText(key_.bar->chordBars, index, text), key_.bar);
}

void BarView::moveChord(int index, double start) {
    handUp(withMovedChord(key_.bar->chordBars, index, start), key_.bar);
}

void BarView::resizeChord(int index, double length) {
    const BarPtr from = resizeSnapshot_ ? resizeSnapshot_ : key_.bar;
    const auto result = resizedRight(from->chordBars, index, length, key_.lengthInBeats);
    // No result means that the requested length changes nothing that can be applied, so nothing is
    // reported.
    if (!result) return;
    // A chord pulled past the barline concerns more than this bar, so it goes to its own callback
    // instead of becoming a new version of this one.
    if (const auto* cross = std::get_if<CrossBarResize>(&*result)) {
        callbacks_->chordResizeCrossBar(cross->index, cross->length);
        return;
    }
    handUp(std::get<QList<ChordBar>>(*result), from);
}

void BarView::resizeChordLeft(int index, double start, double length) {
    const BarPtr from = resizeSnapshot_ ? resizeSnapshot_ : key_.bar;
    if (auto blocks = resizedLeft(from->chordBars, index, start, length)) handUp(std::move(*blocks), from);
}

void BarView::onChordEditingChanged(int chord, bool editing, QObject* field) {
    bool changed = true;
    if (editing) {
        // A field that reports its opening twice is listed once and causes one rebuild. Closing
        // rebuilds in any case.
        changed = !editingChordFields_.contains(field);
        if (changed) editingChordFields_.append(field);
    } else {
        editingChordFields_.removeAll(field);
        // After a field closes the pointer usually still rests on the row. The highlight stays off
        // until chordRowHoverMoved sees a real movement, measured from a fresh origin.
        chordRowHighlightSuppressed_ = true;
        suppressionOrigin_.reset();
    }
    if (changed) rebuild();
    // Told after the rebuild, so a handler finds the bar already in its new state, and told even
    // when the list did not change.
    callbacks_->chordEditingChanged(chord, editing);
}

bool BarView::isEditing() const {
    // The pointers turn null when a field is deleted, so one that vanished without a closing
    // report does not keep the bar in editing state.
    return std::any_of(editingChordFields_.begin(), editingChordFields_.end(),
                       [](const QPointer<QObject>& f) { return !f.isNull(); });
}

void BarView::setEndBarlineHovered(bool hovered) {
    if (hovered == endBarlineHovered_) return;
    endBarlineHovered_ = hovered;
    // Needs a rebuild and not just a repaint: the highlight changes the width of the right edge as
    // well as the colour of the barlines.
    rebuild();
}

void BarView::setStartBarlineHovered(bool hovered) {
    if (hovered == startBarlineHovered_) return;
    startBarlineHovered_ = hovered;
    rebuild();
}

void BarView::setStaffHovered(bool hovered) {
    if (hovered == staffHovered_) return;
    staffHovered_ = hovered;
    // The dots exist already and are merely shown or hidden, so hovering the staff costs no
    // rebuild. The condition must match the one in buildContainer, or a rebuild under the pointer
    // would make the dots jump.
    if (dotsRow_) dotsRow_->setOpacity(isEditing() || resizing_ || staffHovered_ ? 1 : 0);
    callbacks_->staffHover(hovered);
}

void BarView::chordRowHoverEntered() {
    if (chordRowHovered_) return;
    chordRowHovered_ = true;
    update();
}

void BarView::chordRowHoverMoved(QPointF scenePos) {
    if (!chordRowHighlightSuppressed_) return;
    // The first move after the suppression just sets the starting point, since the pointer may
    // have been still for any length of time.
    if (!suppressionOrigin_) {
        suppressionOrigin_ = scenePos;
        return;
    }
    // Small jitter does not count. From (100, 50) a move to (106, 58) is exactly 10 and keeps the
    // highlight off; (107, 58) is about 10.6 and brings it back.
    if (QLineF(*suppressionOrigin_, scenePos).length() > 10) {
        chordRowHighlightSuppressed_ = false;
        suppressionOrigin_.reset();
        update();
    }
}

void BarView::chordRowHoverLeft() {
    // Leaving the row also ends the suppression, so the next entry highlights at once.
    const bool changed = chordRowHovered_ || chordRowHighlightSuppressed_;
    chordRowHovered_ = false;
    chordRowHighlightSuppressed_ = false;
    suppressionOrigin_.reset();
    if (changed) update();
}

void BarView::setTailHandleHovered(bool hovered) {
    if (hovered == tailHandleHovered_) return;
    tailHandleHovered_ = hovered;
    update(boundingRect());
    // The parts are asked to repaint and are not rebuilt, so the handle under the pointer stays
    // the same item.
    for (QGraphicsItem* part : parts_)
        part->update();
}

void BarView::tailHandlePressed(double x) {
    const auto& chords = key_.bar->chordBars;
    tailHandleDragging_ = true;
    dragOriginX_ = x;
    // The stored lead-in counts in units of four beats: a preExtension of 0.25 is an origin of 1
    // beat.
    dragOriginBeats_ = chords.isEmpty() ? 0 : chords.first().preExtension * 4;
    for (QGraphicsItem* part : parts_)
        part->update();
}

void BarView::tailHandleMoved(double x) {
    // pxPerBeat_ is 0 in a bar too narrow to hold beats, where a distance in pixels has no meaning
    // in beats. The chord list may also have become empty since the press.
    if (!tailHandleDragging_ || pxPerBeat_ <= 0 || key_.bar->chordBars.isEmpty()) return;
    const double value = leadInForHandleDrag(dragOriginBeats_, dragOriginX_, x, pxPerBeat_);
    // value is in the stored unit, not in beats. The tolerance keeps moves that end on the same
    // value from being reported again; the 0 is the index of the bar's first chord.
    if (std::abs(value - key_.bar->chordBars.first().preExtension) > 0.0001)
        callbacks_->preExtensionChange(0, value);
}

void BarView::tailHandleReleased() {
    if (!tailHandleDragging_) return;
    tailHandleDragging_ = false;
    for (QGraphicsItem* part : parts_)
        part->update();
}

// ---- derived facts ----

bool BarView::isEffectiveModeB() const {
    return key_.bar->effectiveModeB(settings_.globalModus);
}

bool BarView::slashesHere() const {
    return key_.bar->effectiveSlashes(settings_.slashesActive);
}

bool BarView::isEffectiveShowNotation() const {
    // Slashes take the place of notation, so they win over both the bar's own choice and the
    // settings.
    if (slashesHere()) return false;
    return key_.bar->effectiveShowNotation(isEffectiveModeB(), settings_.showNotationInModeA,
                                           settings_.showNotationInModeB);
}

BeatSpacing BarView::beatSpacing() const {
    // The flag is true for a bar that shows neither mode B nor notation. Chord row, dots, staff
    // and flash all take their spacing from here, which keeps their beats in line.
    return barBeatSpacing(*key_.bar, !isEffectiveModeB() && !isEffectiveShowNotation(), key_.lengthInBeats);
}

bool BarView::hasOutgoingContinuation() const {
    const auto& chords = key_.bar->chordBars;
    // Looks at the last chord alone, which relies on the list being in beat order. In a bar of 4
    // beats a chord from 3 with length 2 ends at 5 and runs on; with length 1 it ends at 4 and
    // does not.
    return !chords.isEmpty() &&
           chords.last().startBeat + chords.last().lengthBeats > key_.lengthInBeats + 0.0001;
}

bool BarView::modelHasIncomingPreExtension() const {
    const auto& chords = key_.bar->chordBars;
    // A lead-in counts only for a chord on the first beat; the small tolerance absorbs rounding in
    // startBeat.
    return !chords.isEmpty() && std::abs(chords.first().startBeat) < 0.0001 &&
           chords.first().preExtension > 0;
}

bool BarView::hasIncomingPreExtension() const {
    // The first bar of a line has no neighbour to the left to draw over. Its lead-in is shown at
    // the end of the line above, by the bar that gets it as trailingPreExtensionChord.
    return !key_.isFirstInLine && modelHasIncomingPreExtension();
}

Barline BarView::effectiveEndBarline() const {
    const Barline b = key_.bar->endBarline;
    // A following section turns a normal barline into a double one; a repeat or final barline is
    // stronger and stays.
    return key_.nextStartsSection && b == Barline::normal ? Barline::doubleBarline : b;
}

bool BarView::hasSpecialBarline() const {
    const Barline e = effectiveEndBarline();
    // A thin final barline is left out, as it needs no more than a line. A section at the head of
    // the line counts even when both barlines are normal.
    return (e != Barline::normal && e != Barline::finalThin) || opensRepeat(key_.startBarline) ||
           key_.sectionAtLineHead;
}

bool BarView::endHighlighted() const {
    return !print_ && (endBarlineHovered_ || key_.endBarlineSelected);
}

bool BarView::startHighlighted() const {
    return key_.startRepeatSelected || startBarlineHovered_;
}

double BarView::chordRowTop() const {
    return content_.top() + chordRowTopOffset(print_, isEffectiveModeB() || key_.lineInModeB);
}

// ---- assembly ----

void BarView::readScopes() {
    // The scopes may call back after the bar is gone, so the handlers hold a guarded pointer
    // instead of this.
    QPointer<BarView> self(this);
    const auto again = [self] {
        if (self) self->rebuild();
    };
    // Without a settings scope settings_ keeps the values it has.
    if (scopes_.settings)
        settings_ = scopes_.settings->of(this, kBarReads, [self] {
            if (self) self->settingsChanged();
        });
    print_ = PrintModeScope::of(scopes_.printMode, this, again);
    look_ = PrintModeScope::variantOf(scopes_.printMode, this, again);
    keySig_ = KeySigScope::of(scopes_.keySig, this, again);
    diatonicPeek_ = DiatonicPeekScope::of(scopes_.diatonicPeek, this, again);
    // Cleared first, because the block below may not run, and a build-up that has ended or moved
    // to another bar must not stay visible here.
    tupletBuildUp_.reset();
    tuplets_ = nullptr;
    if (scopes_.tupletBuildup) {
        TupletBuildupController& t = scopes_.tupletBuildup->of(this, again);
        tuplets_ = &t;
        // The controller serves the whole sheet; just the bar it points at takes over the start,
        // the note value and the filled slots.
        if (t.isActive() && t.barIdx() == key_.globalIndex) {
            TupletBuildUp b{.startBeat = t.startBeat(), .noteSpan = t.noteValue()};
            for (int slot : t.filledSlots())
                b.filledSlots.insert(slot);
            tupletBuildUp_ = b;
        }
    }
}

// Reached through the handler that readScopes registers, which happens only with a settings scope,
// so scopes_.settings is used here without a test.
void BarView::settingsChanged() {
    // Nothing the bar draws depends on the language: a change of it alone gives the tooltips and hints
    // their new texts and leaves the notation as it was built.
    AppSettings now = scopes_.settings->controllerOf().settings();
    const AppLanguage language = now.language;
    // The old language is put into the new settings so that the comparison shows whether anything
    // else changed.
    now.language = settings_.language;
    if (!building_ && language != settings_.language &&
        !settings_.differingFields(now).intersects(kBarReads)) {
        // The language is stored even though nothing is rebuilt; otherwise the next change would
        // be compared with the outdated one.
        settings_.language = language;
        retext();
        return;
    }
    rebuild();
}

// The badges and the click layer exist only in some bars, hence the tests. A part with texts of
// its own must be added here, because a change of language alone does not rebuild.
void BarView::retext() {
    const CvStrings t = CvStrings::of(*scopes_.settings);
    if (ownNotesHelp_) ownNotesHelp_->setTip(t.tooltipManualNotesHelp());
    if (ownNotesMark_) ownNotesMark_->setTip(t.tooltipManualNotesPresent());
    if (clickLayer_)
        clickLayer_->setHintTexts(t.tieShiftClickHint(), t.tieShiftEnterHint(), t.tieAltAutoChordHint());
}

NotesRowInput BarView::notesRowInput(const BeatSpacing& spacing) const {
    NotesRowInput in;
    in.bar = key_.bar;
    in.barIndex = key_.globalIndex;
    in.barLength = key_.lengthInBeats;
    in.beatUnit = key_.beatUnit;
    in.timeSig = key_.timeSig;
    in.spacing = spacing;
    in.print = print_;
    in.modeB = isEffectiveModeB();
    in.showNotation = isEffectiveShowNotation();
    in.clefStepOffset = keySig_.clefStepOffset;
    in.keySharps = keySig_.sharps;
    in.keyFlats = keySig_.flats;
    in.autoChordNotesMode = key_.autoChordNotesMode;
    // An empty list is passed on as no voicings at all.
    if (!key_.voicings.isEmpty()) in.voicings = key_.voicings;
    in.afterPrintHeader = key_.followsPrintHeader;
    in.sectionAtLineHead = key_.sectionAtLineHead;
    in.firstInLine = key_.isFirstInLine;
    if (print_ && key_.isFirstInLine && !key_.followsPrintHeader)
        in.lineNumberRight = lineNumberRight(key_.globalIndex, true, opensRepeat(key_.startBarline));
    in.lastInLine = key_.isLastInLine;
    in.previousHidden = key_.previousHidden;
    in.endBarline = effectiveEndBarline();
    in.startBarline = key_.startBarline;
    in.repeatCount = key_.bar->repeatCount;
    in.multiRestSpan = key_.multiRestSpan;
    in.noteStyle = settings_.noteStyle;
    in.accidentalMode = settings_.accidentalDisplayMode;
    in.syncopationSingleGlyph = settings_.syncopationSingleGlyph;
    in.slashesActive = settings_.slashesActive;
    // The grid is one beat divided by the subdivisions, kept between a quarter beat and two beats:
    // 2 gives 0.5, and 8 would give 0.125 but is raised to 0.25. The chord row computes its grid
    // the same way.
    in.gridStep = std::clamp(1 / settings_.subdivisionsPerBeat, 0.25, 2.0);
    in.activeNoteValue = settings_.activeNoteValue;
    in.activeTupletRatio = settings_.activeTupletRatio;
    in.chordEditing = isEditing();
    in.chordResizing = resizing_;
    in.diatonicPeek = diatonicPeek_;
    in.tupletBuildUp = tupletBuildUp_;
    if (!key_.isFirstInLine && hasIncomingPreExtension())
        in.incomingPreExtension = key_.bar->chordBars.first();
    if (key_.isLastInLine) in.trailingPreExtension = key_.trailingPreExtensionChord;
    in.trailingPreExtensionBeats = effectiveTrailingPreExt();
    if (key_.incomingContinuation) {
        in.incomingContinuation = *key_.incomingContinuation;
        // A continuation without a voicing gives an empty list.
        in.continuationVoicing = key_.incomingContinuation->voicing.value_or(QList<int>());
    }
    in.accent = CvColors::accent().rgba();
    in.danger = CvColors::danger().rgba();
    return in;
}

// Retires what belongs to a single build. The chord row, click layer, strips and flash are not in
// the list as a rule and live on from build to build.
void BarView::clearParts() {
    // A part may be the item whose pointer event started this rebuild: it goes out of sight now and is
    // deleted after the frame (with the bar, should the bar go first).
    for (QGraphicsItem* part : parts_) {
        part->hide();
        part->setEnabled(false);
    }
    if (!parts_.isEmpty()) {
        // The work owns a copy of the list, since parts_ is emptied and refilled long before it
        // runs.
        afterFrame([old = parts_] { qDeleteAll(old); });
    }
    parts_.clear();
    // These point into the retired parts, so they are emptied with them; the build sets them again
    // if the bar still has such parts.
    dotsRow_ = nullptr;
    ownNotesHelp_ = ownNotesMark_ = nullptr;
    staffRowItem_ = nullptr;
}

void BarView::setSize(QSizeF size) {
    if (size == size_) return;
    size_ = size;
    rebuild();
}

QRectF BarView::boundingRect() const {
    return QRectF(QPointF(0, 0), size_);
}

void BarView::rebuild() {
    // A part reporting hover while the bar assembles itself must not start a second assembly.
    if (building_) return;
    building_ = true;
    ++buildCount_;
    prepareGeometryChange();
    // Has to come before the choice of the chart, which depends on the print mode and the settings
    // read here.
    readScopes();
    clearParts();
    // A printed bar with neither mode B nor notation is painted by one item in place of all the
    // rows.
    const bool chart = print_ && !isEffectiveModeB() && !isEffectiveShowNotation();
    if (key_.hidden || chart) {
        for (HoverStripItem* strip : {endStrip_, startStrip_}) {
            if (strip) strip->hide();
        }
        // A strip that is hidden gets no leave event, so its hover is ended by hand; otherwise the
        // barline would still be highlighted when the strips return.
        endBarlineHovered_ = startBarlineHovered_ = false;
    }
    if ((key_.hidden || chart) && clickLayer_) clickLayer_->hide();
    if ((key_.hidden || chart) && chordsRow_) {
        // The first clearParts has already emptied the list, so this second round retires the
        // chord row alone, with the same delay before it is deleted.
        parts_ << chordsRow_; // retired with the other parts
        chordsRow_ = nullptr;
        clearParts();
    }
    if (!key_.hidden) {
        if (chart) {
            ChartBarItemInput in;
            // The input takes a plain pointer that the item reads when it paints; key_ is what
            // keeps the bar alive.
            in.cells = ChartBarInput{.bar = key_.bar.get(),
                                     .barLength = key_.lengthInBeats,
                                     .beatUnit = key_.beatUnit,
                                     .nextPreExtension = key_.chartPreExtensionChord};
            if (key_.incomingContinuation) {
                in.cells.incomingContinuation = key_.incomingContinuation->chord;
                in.cells.continuationBeats = key_.incomingContinuation->coveredBeats;
            }
            in.timeSig = key_.timeSig;
            // The bar's own barline is passed, not the effective one, because nextStartsSection
            // goes along and the chart works out its borders from both.
            in.endBarline = key_.bar->endBarline;
            in.startBarline = key_.startBarline;
            in.nextStartsSection = key_.nextStartsSection;
            in.firstInLine = key_.isFirstInLine;
            in.lastInLine = key_.isLastInLine;
            in.previousHidden = key_.previousHidden;
            in.followsPrintHeader = key_.followsPrintHeader;
            in.repeatCount = key_.bar->repeatCount;
            in.multiRestSpan = key_.multiRestSpan;
            in.restFamily = musicFontFamily(settings_.noteStyle);
            parts_ << new ChartBarItem(in, size_, this);
        } else {
            // The order matters: the container sets content_ and pxPerBeat_, and the overlays and
            // badges are placed by them.
            buildContainer();
            buildOverlays();
            placeOwnNotesBadges();
        }
    }
    // Also called for hidden and printed bars, where it removes a flash that is still showing.
    placeNoteNameFlash();
    building_ = false;
    update();
}

void BarView::buildContainer() {
    const bool screen = !print_;
    // On screen the left line takes a pixel where no visible bar stands before this one, except at
    // a section head, which has a barline of its own.
    const double leftW =
        screen && ((key_.isFirstInLine && !key_.sectionAtLineHead) || key_.previousHidden) ? 1 : 0;
    const double edge = screen ? 1 : 0;
    // The right side of the frame.
    const Barline end = effectiveEndBarline();
    // The room kept for the line at the right. Within a line a normal barline takes 1 on screen
    // and nothing in print. Repeats and the double final barline take room just while highlighted,
    // apart from a repeat start at the line's end, which keeps 1.5 on screen.
    double rightW = 0;
    if (end == Barline::repeatStart && key_.isLastInLine) {
        rightW = endHighlighted() || screen ? 1.5 : 0;
    } else if (opensRepeat(end) || closesRepeat(end) || end == Barline::finalDouble) {
        rightW = endHighlighted() ? 1.5 : 0;
    } else if (end == Barline::normal && !key_.isLastInLine) {
        rightW = screen ? 1.0 : 0;
    } else {
        rightW = endHighlighted() || screen ? 1.5 : 0;
    }
    // On screen a bar of 200 by 120 inside a line, with a normal end, has its content at (0, 1)
    // and 199 by 118 in size. The lower limit of 0 keeps a tiny bar from getting negative sizes.
    content_ = QRectF(leftW, edge, std::max(0.0, size_.width() - leftW - rightW),
                      std::max(0.0, size_.height() - 2 * edge));
    const double cw = content_.width();
    const double L = key_.lengthInBeats;
    // The 8 is the inset of 4 on either side. A content width of 328 and 4 beats give 81 rounded
    // down from nothing: (328 - 8) / 4 is 80 per beat. Zero means that beats cannot be placed, and
    // users of the value test for it.
    pxPerBeat_ = cw > 8 && L > 0 ? (cw - 8) / L : 0;
    const BeatSpacing spacing = beatSpacing();

    // The chord row, framed by a line that shows while the pointer is over it.
    const double insetL =
        key_.incomingContinuation || (!key_.isFirstInLine && modelHasIncomingPreExtension()) ? 0 : 4;
    // A chord that runs on past the barline gets no inset, so its block reaches the edge and meets
    // its continuation; the left side follows the same rule.
    const double insetR = hasOutgoingContinuation() ? 0 : 4;
    const double rowH = chordRowHeight(print_);
    const QRectF frame(content_.left() + insetL, chordRowTop(), std::max(0.0, cw - insetL - insetR),
                       rowH + kChordRowFrame);
    // Made once and then given new inputs, so the row outlives the rebuilds that editing or
    // resizing in it sets off.
    if (!chordsRow_) chordsRow_ = new ChordsRowItem(this, this);
    chordsRow_->setPos(frame.left() + kChordRowFrame / 2, frame.top() + kChordRowFrame / 2);
    ChordsRowInput row;
    row.bar = key_.bar;
    row.barIndex = key_.globalIndex;
    row.barBeats = L;
    row.gridBeats = std::clamp(1 / settings_.subdivisionsPerBeat, 0.25, 2.0);
    row.spacing = spacing;
    row.slashesOn = slashesHere();
    // In mode B the slashes stand in the staff; otherwise slashesOn leaves them to the chord row.
    row.slashesInStaff = isEffectiveModeB() && row.slashesOn;
    if (key_.incomingContinuation) row.incoming = *key_.incomingContinuation;
    row.hasOutgoingContinuation = hasOutgoingContinuation();
    row.trailingBeats = effectiveTrailingPreExt();
    row.cutMode = key_.cutMode;
    row.hasClipboard = key_.hasClipboard;
    chordsRow_->setInputs(row, QSizeF(std::max(0.0, frame.width() - 2), rowH));
    double y = frame.bottom();

    // The beat dots, shown while a chord of the bar is edited or resized or the staff is hovered.
    if (screen) {
        y += 2;
        dotsRow_ = new DotsRowItem(this);
        dotsRow_->setPos(content_.left() + 4, y);
        // The dots follow the bar's own barline, so a double line that comes from the next section
        // does not affect them.
        const Barline ownEnd = key_.bar->endBarline;
        dotsRow_->setInputs({.barBeats = L,
                             .subdivisions = settings_.subdivisionsPerBeat,
                             .leadingRepeat = key_.bar->leadingRepeat || opensRepeat(key_.startBarline),
                             .sectionAtLineHead = key_.sectionAtLineHead,
                             .endRepeat = closesRepeat(ownEnd),
                             .timeSig = key_.timeSig,
                             .resizing = resizing_,
                             .spacing = spacing},
                            std::max(0.0, cw - 8));
        dotsRow_->setOpacity(isEditing() || resizing_ || staffHovered_ ? 1 : 0);
        parts_ << dotsRow_;
        y += kDotsRowHeight;
    }

    // The staff row, or the row without staff.
    const double inset = screen ? 4 : 0;
    // y has been moved down past the chord row and, on screen, the dots; the staff takes all that
    // is left. With the content ending at 119 and y at 59 it is 60 high, and never less than 0.
    staffRow_ = QRectF(content_.left() + inset, y, std::max(0.0, cw - 2 * inset),
                       std::max(0.0, content_.bottom() - y));
    const bool staff = isEffectiveModeB() || isEffectiveShowNotation();
    notesRow_ = {};
    staffRowItem_ = nullptr;
    if (staff) {
        // Kept as a member because placeNotesRowMarks lays out later cursor moves with it.
        notesRowIn_ = notesRowInput(spacing);
        notesRow_ =
            layoutNotesRowMusic(notesRowIn_, staffRow_.size(),
                                {.metrics = &musicFontMetrics(), .measure = qtTextMeasure(QString())});
        auto* item = new StaffRowItem(this, staffRow_.size(), this);
        // Set before the marks are placed, since placeNotesRowMarks returns at once without an
        // item. It also fills the item with its first list.
        staffRowItem_ = item;
        placeNotesRowMarks();
        item->setPos(staffRow_.topLeft());
        // Each bar's notation repaints on its own on screen.
        editEbene(*item, print_);
        parts_ << item;
        if (callbacks_->reachesPage()) {
            // The page keeps them in the bar item's coordinates.
            QList<BeatAnchor> anchors = notesRow_.beatAnchors;
            // A copy is shifted from the row's coordinates to the bar's; the anchors in notesRow_
            // stay relative to the row.
            for (BeatAnchor& a : anchors)
                a.x += staffRow_.left();
            callbacks_->beatAnchorsAt(key_.globalIndex, anchors);
        }
    } else {
        auto* item = new NoStaffRowItem(
            {.timeSig = key_.timeSig, .multiRestSpan = key_.multiRestSpan, .scale = print_ ? 1.5 : 1.0},
            staffRow_.size(), this);
        item->setPos(staffRow_.topLeft());
        parts_ << item;
    }
    placeClickLayer(spacing, staff);

    // The barlines that are more than a line, in front of the rows.
    if (hasSpecialBarline() && !(print_ && staff)) {
        // A printed bar with a staff is left out, because its notes row was given the same
        // barlines as input and a second set would lie on top.
        const DisplayList items =
            barlineItems({.firstInLine = key_.isFirstInLine,
                          .lastInLine = key_.isLastInLine,
                          .sectionDoubleAtStart = key_.sectionAtLineHead,
                          .endBarline = end,
                          .startBarline = key_.startBarline.value_or(Barline::normal),
                          .color = endHighlighted() ? CvColors::accent().rgba() : kBarlineInk,
                          .scale = 1,
                          .drawStart = true,
                          .repeatCount = key_.bar->repeatCount,
                          .startColor = startHighlighted() ? std::optional<Argb>(CvColors::accent().rgba())
                                                           : std::nullopt},
                         content_.width(), content_.height(), qtTextMeasure(QString()));
        // The list is laid out from the content's corner and moved into the bar's coordinates. Ink
        // in the accent colour is tagged with its role, so the painter can take the colour that is
        // current at paint time.
        auto* item = new DisplayListItem(translated(inRole(items, InkRole::accent, CvColors::accent().rgba()),
                                                    content_.left(), content_.top()),
                                         boundingRect(), this);
        // The z values form one order for the bar: hover strips 1, barlines 2, lead-ins and labels
        // 3, handle 4, trailing click zone 5, flash 6, badges 7.
        item->setZValue(2);
        parts_ << item;
    }
}

void BarView::buildOverlays() {
    QPointer<BarView> self(this);
    const double stripH = content_.height();
    const auto strip = [&](HoverStripItem*& item, bool shown, QRectF rect, bool& hovered, auto set) {
        // The strips are kept between builds. Their hover starts a rebuild, and deleting the strip
        // under the pointer would lose its leave event.
        if (!item) item = new HoverStripItem(rect, set, this);
        item->setRect(rect);
        item->setZValue(1);
        if (!shown && item->isVisible()) hovered = false; // hidden strips hear no leave
        item->setVisible(shown);
    };
    // Depends on the bar's own barline: a double line that is there just because a section follows
    // gets no strip.
    strip(endStrip_, key_.bar->endBarline != Barline::normal,
          QRectF(content_.right() - 18, content_.top(), 18, stripH), endBarlineHovered_, [self](bool h) {
              if (self) self->setEndBarlineHovered(h);
          });
    strip(startStrip_, opensRepeat(key_.startBarline), QRectF(content_.left(), content_.top(), 18, stripH),
          startBarlineHovered_, [self](bool h) {
              if (self) self->setStartBarlineHovered(h);
          });
    const double top = chordRowTop() + 1;
    const double stripTop = top + chordTextZoneHeight(print_);
    const double balkenH = chordBalkenHeight(print_);
    const auto addLabel = [&](const ChordBar& chord, const QRectF& zone, double inset, bool right,
                              bool keepRight, bool whiteInPrint) {
        // A chord hidden in print gets no label there; on screen it stays visible but struck
        // through.
        if (print_ && chord.hideInPrintMode) return;
        const ChordTextStyle style{.print = print_,
                                   .look = look_,
                                   .color = chordTextColor(print_, chord.hideInPrintMode),
                                   .strikeThrough = !print_ && chord.hideInPrintMode};
        const QString label = leadInLabel(chord.chord);
        DisplayList items;
        if (whiteInPrint && print_) {
            // The white ground is as wide as the name with its inset on both sides, and ends at
            // the zone's right edge: a name of 30 with inset 2 gets 34. It is added before the
            // name so that it lies beneath.
            const double w = chordNameWidth(label, style) + 2 * inset;
            items << DrawItem{.kind = DrawItem::Kind::rect,
                              .color = 0xFFFFFFFF,
                              .rect = QRectF(zone.right() - w, zone.top(), w, zone.height())};
        }
        items << chordNameInZone(label, style, zone, inset, right, keepRight);
        // The bounds reach far to the left because a label set from the right can be wider than
        // its zone.
        auto* item = new DisplayListItem(items, zone.adjusted(-400, -20, 20, 20), this);
        item->setZValue(3);
        parts_ << item;
    };

    // This bar's first chord anticipated over the end of the bar before.
    if (hasIncomingPreExtension()) {
        const ChordBar& first = key_.bar->chordBars.first();
        const double w = leadInWidth(first.preExtension, pxPerBeat_);
        if (w > 0) {
            // Lies left of the content and so over the bar before: with the content at 0 and a
            // width of 40 the tail starts at -40. This is why it is an item of its own with its
            // own rectangle.
            const double x = content_.left() - w;
            // The query also registers the rebuild that redraws the tail when the selection
            // changes.
            const bool selected =
                SelectionModel::isSelected(scopes_.selection, this, key_.globalIndex, 0, [self] {
                    if (self) self->rebuild();
                });
            // One pixel more reaches the block across the chord row's frame, so both read as one shape.
            auto* tail = new LeadInTailItem(this, QRectF(x, stripTop, w + 1, balkenH), selected, this);
            tail->setZValue(3);
            parts_ << tail;
            addLabel(first, QRectF(x, top, w, chordNameZoneHeight(print_)), 7, false, true, false);
            // The handle covers the first 8 of the tail and lies above it, so it gets the pointer
            // there first.
            auto* handle = new LeadInHandleItem(this, QRectF(x, stripTop, 8, balkenH), this);
            handle->setZValue(4);
            parts_ << handle;
        }
    }
    // The next line's first chord, anticipated at the end of this line.
    if (key_.isLastInLine && key_.trailingPreExtensionChord) {
        // The width uses this bar's scale, since the space is taken from this line and not from
        // the one the chord stands in.
        const double w = leadInWidth(key_.trailingPreExtensionChord->preExtension, pxPerBeat_);
        if (w > 0) {
            auto* stripe =
                new LineEndStripeItem(this, QRectF(content_.right() - w, stripTop, w, balkenH), this);
            stripe->setZValue(3);
            parts_ << stripe;
        }
        // Outside the test on the width, so the chord is still named when its stripe has no width.
        addLabel(*key_.trailingPreExtensionChord,
                 QRectF(content_.left(), top, content_.width(), chordNameZoneHeight(print_)), 2, true, false,
                 true);
    }
    const double trailing = effectiveTrailingPreExt();
    if (trailing > 0 && pxPerBeat_ > 0) {
        // Half a beat at 80 per beat gives a zone 40 wide at the right end. The live value counts
        // here, so the zone follows a drag in another bar.
        const double w = trailing * pxPerBeat_;
        auto* zone = new TrailingClickZoneItem(
            this, QRectF(content_.right() - w, top, w, chordRowHeight(print_)), this);
        zone->setZValue(5);
        parts_ << zone;
    }
}

void BarView::placeNoteNameFlash() {
    const std::optional<NoteNameFlash>& f = marks_.noteNameFlash;
    const bool shown = f && !key_.hidden && !print_ && pxPerBeat_ > 0;
    // A new serial is a new flash and starts with a fresh item; the same serial keeps the running
    // one. f is read only when shown is true, which includes that it is set.
    if (flash_ && (!shown || flash_->serial() != f->serial)) {
        delete flash_;
        flash_ = nullptr;
    }
    if (!shown) return;
    // Centred on the note's head, just under the chord names.
    const double x = content_.left() + beatSpacing().effBeat(f->beat) * pxPerBeat_ + 4 + 7;
    const double top = chordRowTop() + 1 + chordTextZoneHeight(print_);
    if (!flash_) {
        flash_ = new NoteNameFlashItem(f->name, f->serial, x, top, scopes_.timers, this);
        flash_->setZValue(6);
    } else {
        flash_->placeAt(x, top);
    }
}

void BarView::placeOwnNotesBadges() {
    if (key_.bar->notes.isEmpty() || print_ || !settings_.showManualNotesHint) return;
    // A bar without a settings scope still gets its texts, in the language its settings hold.
    const CvStrings t = scopes_.settings ? CvStrings::of(*scopes_.settings) : CvStrings(settings_.language);
    const bool clearTail = effectiveTrailingPreExt() > 0 || key_.trailingPreExtensionChord.has_value();
    // Where a tail or the next line's chord takes the right end, the badges move 32 inward instead
    // of 4 to leave it free.
    const double right = size_.width() - (clearTail ? 32 : 4);
    const double top = content_.top() + 3;
    // The click handler holds its own share of the callbacks, so they stay alive even if the bar
    // is deleted or given others while the help is open.
    const std::shared_ptr<const BarCallbacks> cb = callbacks_;
    auto* help = new OwnNotesBadgeItem(
        QStringLiteral("?"), t.tooltipManualNotesHelp(),
        [cb] { cb->ownNotesHelp([cb] { cb->chordAction(0, ChordAction::clearManualNotes); }); },
        scopes_.timers, this);
    help->setPos(right - OwnNotesBadgeItem::kSize, top);
    auto* mark = new OwnNotesBadgeItem(QStringLiteral("M"), t.tooltipManualNotesPresent(), nullptr,
                                       scopes_.timers, this);
    // Placed from the right edge: the help badge first, then a gap of 3, then this one. It has no
    // click handler and just shows its tip.
    mark->setPos(right - 2 * OwnNotesBadgeItem::kSize - 3, top);
    // Remembered for retext, which changes the tips in place; clearParts empties both again.
    ownNotesHelp_ = help;
    ownNotesMark_ = mark;
    for (QGraphicsItem* badge : {static_cast<QGraphicsItem*>(mark), static_cast<QGraphicsItem*>(help)}) {
        badge->setZValue(7);
        parts_ << badge;
    }
}

} // namespace cv
