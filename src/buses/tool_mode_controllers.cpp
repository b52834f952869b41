/*
 * Keeps the state of the pointer tools and tells listeners when it moves. Methods that notify
 * change their fields first and emit changed() last, so a slot run directly by the signal reads
 * the finished state. The volta tool passes through two steps and holds the first range between
 * them; the others are simple switches. endAllBut is where the tools meet: it ends the rivals of
 * the one being switched on.
 */
#include "buses/tool_mode_controllers.h"

namespace cv {

void VoltaModeController::activate() {
    if (state_ != VoltaModeState::idle) return;
    state_ = VoltaModeState::settingVolta1;
    volta1Start_.reset();
    volta1End_.reset();
    emit changed();
}

void VoltaModeController::commitVolta1(int first, int last) {
    volta1Start_ = first;
    volta1End_ = last;
    state_ = VoltaModeState::settingVolta2;
    emit changed();
}

VoltaPairPtr VoltaModeController::commitVolta2(int first, int last) {
    if (!volta1Start_ || !volta1End_) {
        cancel();
        return nullptr;
    }
    // Built before setIdle(), which clears the stored range. With 3 and 4 stored, commitVolta2(5,
    // 6) passes 3, 4, 5, 6.
    VoltaPairPtr pair = VoltaPair::make(*volta1Start_, *volta1End_, first, last);
    setIdle();
    emit changed();
    return pair;
}

void VoltaModeController::cancel() {
    if (state_ == VoltaModeState::idle) return;
    setIdle();
    emit changed();
}

void VoltaModeController::setIdle() {
    state_ = VoltaModeState::idle;
    volta1Start_.reset();
    volta1End_.reset();
}

void SectionModeController::activate(const QString& label) {
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty()) return;
    label_ = trimmed;
    state_ = SectionModeState::placing;
    emit changed();
}

void SectionModeController::complete() {
    if (state_ == SectionModeState::idle) return;
    state_ = SectionModeState::idle;
    label_.reset();
    emit changed();
}

void MarkerPlaceController::activate(MarkerKind kind) {
    // Choosing the waiting kind again is silent; another kind replaces it without passing through
    // idle.
    if (state_ == MarkerPlaceState::placing && kind_ == kind) return;
    state_ = MarkerPlaceState::placing;
    kind_ = kind;
    emit changed();
}

void MarkerPlaceController::deactivate() {
    if (state_ == MarkerPlaceState::idle) return;
    state_ = MarkerPlaceState::idle;
    kind_.reset();
    emit changed();
}

void ToolFlagController::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    emit changed();
}

void NoteEditModeController::toggle() {
    active_ = !active_;
    emit changed();
}

void ToolModes::endAllBut(std::optional<PointerTool> keep) {
    // An empty keep is unequal to each enumerator, so endAll() passes all six tests.
    if (keep != PointerTool::volta) volta.cancel();
    if (keep != PointerTool::section) section.complete();
    if (keep != PointerTool::text) text.cancel();
    if (keep != PointerTool::marker) marker.deactivate();
    if (keep != PointerTool::cut) cut.deactivate();
    if (keep != PointerTool::noteEdit) noteEdit.cancel();
}

} // namespace cv
