#pragma once
// What a bar's staff layer asks of its bar: the bar item implements it, so the layer's clicks read
// through to the bar's callbacks by name.

#include "model/bar.h"

#include <functional>
#include <optional>

namespace cv {

class TupletBuildupController;

// The bar's side of its staff layer: what a click, a double click and the pointer do there.
class StaffClickHost {
  public:
    virtual void addNote(const Note& note) = 0;
    virtual void removeNoteAt(double beat) = 0;
    virtual void toggleTieAt(double beat) = 0;
    virtual void noteTap(int index) = 0;
    virtual void noteDoubleTap(int index) = 0;
    virtual void autoNoteDoubleTap(double beat, int step) = 0;
    virtual void staffHoverChanged(bool hovered) = 0;
    // The layer goes while the pointer is over it: the page must not keep the bar as hovered.
    virtual void staffGoneWhileHovered() = 0;
    virtual void hoveredNoteChanged(std::optional<int> note) = 0;
    virtual void hoveredPitchChanged(std::optional<int> pitch) = 0;
    // The triplet being entered (none: the bar takes no triplets), and the end of triplet entry once
    // a triplet is full.
    virtual TupletBuildupController* tripletBuildup() const = 0;
    virtual void endTripletEntry() = 0;
    // Runs `work` once the frame being built is drawn, whether or not the bar still stands then.
    virtual void runAfterFrame(std::function<void()> work) = 0;

  protected:
    ~StaffClickHost() = default;
};

} // namespace cv
