// Where a bar's staff takes clicks: the click layer over its staff row, fed with what the bar engraved
// and bound to the page's note handlers.
#include "page/bar_view.h"

#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "model/bar_rules.h"
#include "page/staff_click_layer.h"
#include "settings/app_settings_controller.h"
#include "settings/app_settings_scope.h"

#include <QPointer>
#include <QTimer>

namespace cv {

// A layer hidden by placeClickLayer stays allocated for reuse, so this reports it as null.
// QGraphicsItem::isVisible is also false while a parent item is hidden.
StaffClickLayer* BarView::clickLayer() const {
    return clickLayer_ && clickLayer_->isVisible() ? clickLayer_ : nullptr;
}

// Builds the layer on first need, then hands it a complete new set of inputs at each call, so a
// value changed in the bar reaches the layer only when this runs again.
void BarView::placeClickLayer(const BeatSpacing& spacing, bool staff) {
    // canAddNote() is false when the key closes note adding and also when no page is reached. A
    // bar that heads a multi-bar rest takes no clicks either.
    if (!staff || print_ || !callbacks_->canAddNote() || key_.multiRestSpan) {
        if (clickLayer_) clickLayer_->hide();
        return;
    }
    if (!clickLayer_) {
        clickLayer_ = new StaffClickLayer(this);
        clickLayer_->setZValue(0.5); // over the staff row, under the barline strips
    }
    clickLayer_->setPos(staffRow_.topLeft());
    clickLayer_->show();

    StaffClickLayerInputs in;
    StaffClickBar& b = in.bar;
    b.spacing = spacing;
    b.left = notesRow_.left;
    b.pxPerBeat = notesRow_.pxPerBeat;
    b.barLength = key_.lengthInBeats;
    // Tuplet notes are left out, so only ordinary lengths and the active note value can influence
    // the effective subdivisions. The plain setting goes separately into gridSubdivisions below,
    // and the two may differ.
    QList<double> lengths;
    for (const Note& n : key_.bar->notes) {
        if (!n.tupletRatio) lengths << n.lengthBeats;
    }
    b.effectiveSubdivisions =
        effectiveSubdivisionsPerBeat(lengths, settings_.activeNoteValue, settings_.subdivisionsPerBeat);
    b.middleY = notesRow_.middleY;
    b.modeB = isEffectiveModeB();
    b.barIndex = key_.globalIndex;
    b.clefStepOffset = keySig_.clefStepOffset;
    b.keySharps = keySig_.sharps;
    b.keyFlats = keySig_.flats;
    b.accidentalMode = settings_.accidentalDisplayMode;
    b.autoChordNotesMode = key_.autoChordNotesMode;
    b.chordBars = key_.bar->chordBars;
    b.notes = key_.bar->notes;
    b.resolved = notesRow_.resolved;
    b.occupiedSlots = notesRow_.steps;
    b.nextFirstNote = key_.nextFirstNote;
    b.selectedNoteIndex = marks_.selectedNoteIndex;
    b.cursorBeat = marks_.cursorBeat;
    b.cursorHidden = marks_.cursorHidden;
    b.noteEditMode = marks_.noteEditMode;
    in.size = staffRow_.size();
    in.rightInset = closesRepeat(key_.bar->endBarline) ? 18 : 0;
    in.gridSubdivisions = settings_.subdivisionsPerBeat;
    in.showGrid = resizing_ || marks_.noteEditMode;
    in.chordResizing = resizing_;
    in.activeNoteValue = settings_.activeNoteValue;
    in.activeTupletRatio = settings_.activeTupletRatio;
    in.noteStyle = settings_.noteStyle;
    in.canTapNote = callbacks_->canTapNote();
    // Without a build-up, tripletHere keeps its default. The resumed flag also needs tuplets_, and
    // is false when that is null.
    if (tupletBuildUp_) {
        in.tripletHere = TripletUnderWay{
            .startBeat = tupletBuildUp_->startBeat,
            .span = tupletBuildUp_->noteSpan,
            .filledSlots = {tupletBuildUp_->filledSlots.cbegin(), tupletBuildUp_->filledSlots.cend()},
            .resumed = tuplets_ && tuplets_->resumed()};
    }
    if (scopes_.settings) {
        const CvStrings t = CvStrings::of(*scopes_.settings);
        in.hintShiftClick = t.tieShiftClickHint();
        in.hintShiftEnter = t.tieShiftEnterHint();
        in.hintAltAutoChord = t.tieAltAutoChordHint();
    }

    clickLayer_->setInputs(std::move(in), HostRef<StaffClickHost>(this));
}

// The staff layer's host --------------------------------------------------------------------------

void BarView::addNote(const Note& note) {
    // Checked here although addManualNote drops a closed bar's note itself: updateBar has no such
    // gate, so notation could otherwise be switched on without a note being added.
    if (!callbacks_->canAddNote()) return;
    // updateBar may lead the page to give this bar new inputs or remove it. The local copy keeps
    // the callbacks alive, and the call that adds the note reads no member of this bar.
    const std::shared_ptr<const BarCallbacks> cb = callbacks_;
    if (isEffectiveModeB() && !isEffectiveShowNotation())
        cb->updateBar(key_.bar->copyWith({.showNotation = BarShowNotation::on}));
    cb->addManualNote(note);
}

void BarView::removeNoteAt(double beat) {
    callbacks_->removeManualNoteAt(beat);
}

void BarView::toggleTieAt(double beat) {
    callbacks_->toggleTieAt(beat);
}

// With LineBarCallbacks, a tap is dropped unless the key allows note taps, while double taps and
// removals pass through ungated.
void BarView::noteTap(int index) {
    callbacks_->noteTap(index);
}

void BarView::noteDoubleTap(int index) {
    callbacks_->noteDoubleTap(index);
}

void BarView::autoNoteDoubleTap(double beat, int step) {
    callbacks_->autoNoteDoubleTap(beat, step);
}

void BarView::staffHoverChanged(bool hovered) {
    setStaffHovered(hovered);
}

void BarView::staffGoneWhileHovered() {
    // Told after the frame: by then the bar is usually gone too, and only its callbacks remain.
    QPointer<BarView> self(this);
    // The captured callbacks own the line link but hold the page only weakly: the late call works
    // without the bar, uses the line's bar index of that moment, and does nothing once the page is
    // gone.
    runAfterFrame([self, cb = callbacks_] {
        if (self) {
            self->setStaffHovered(false);
        } else {
            cb->staffHover(false);
        }
    });
}

void BarView::hoveredNoteChanged(std::optional<int> note) {
    callbacks_->noteHover(note);
}

void BarView::hoveredPitchChanged(std::optional<int> pitch) {
    callbacks_->pitchHover(pitch);
}

void BarView::endTripletEntry() {
    if (scopes_.settings) scopes_.settings->controllerOf().setActiveTupletRatio(1);
}

// Neither branch is given this bar as context, so the work may run after the bar is deleted and
// must guard what it captures, as staffGoneWhileHovered does with its QPointer. The zero timer
// runs the work once control is back in the event loop, not inside this call.
void BarView::runAfterFrame(std::function<void()> work) {
    if (FrameScheduler* frames = scopes_.frames) {
        frames->afterFrame(frames, std::move(work));
    } else {
        QTimer::singleShot(0, std::move(work));
    }
}

} // namespace cv
