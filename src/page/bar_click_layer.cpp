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

StaffClickLayer* BarView::clickLayer() const {
    return clickLayer_ && clickLayer_->isVisible() ? clickLayer_ : nullptr;
}

void BarView::placeClickLayer(const BeatSpacing& spacing, bool staff) {
    const std::function<void(const Note&)> adder = noteAdder();
    if (!staff || print_ || !adder || key_.multiRestSpan) {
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

    QPointer<BarView> self(this);
    const std::shared_ptr<const BarCallbacks> cb = callbacks_;
    StaffClickLayerHandlers h;
    h.addNote = adder;
    h.removeNoteAt = [cb](double beat) { cb->removeManualNoteAt(beat); };
    h.toggleTieAt = [cb](double beat) { cb->toggleTieAt(beat); };
    if (cb->canTapNote()) h.noteTap = [cb](int i) { cb->noteTap(i); };
    h.noteDoubleTap = [cb](int i) { cb->noteDoubleTap(i); };
    h.autoNoteDoubleTap = [cb](double beat, int step) { cb->autoNoteDoubleTap(beat, step); };
    h.hoverBar = [self, cb](bool hovered) {
        if (self) {
            self->setStaffHovered(hovered);
        } else {
            cb->staffHover(hovered);
        }
    };
    h.hoverNote = [cb](std::optional<int> note) { cb->noteHover(note); };
    h.hoverPitch = [cb](std::optional<int> pitch) { cb->pitchHover(pitch); };
    h.tuplets = tuplets_;
    h.settings = scopes_.settings ? &scopes_.settings->controllerOf() : nullptr;
    h.afterFrame = [frames = scopes_.frames](std::function<void()> work) {
        if (frames) {
            frames->afterFrame(frames, std::move(work));
        } else {
            QTimer::singleShot(0, std::move(work));
        }
    };
    clickLayer_->setInputs(std::move(in), std::move(h));
}

} // namespace cv
