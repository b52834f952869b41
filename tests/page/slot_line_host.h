/*
 * Forwards each LineHost call, with its arguments unchanged, to the std::function of the matching
 * name, so a test can record or answer just the calls it cares about. The host keeps no state of
 * its own besides these handlers.
 */
#pragma once
// Test double: a line host whose handlers a test sets one by one; a handler left unset does nothing.

#include "page/bar_memo.h"

#include <functional>

namespace cv::test {

// Handlers run synchronously inside the call, so whatever their lambdas capture by reference must
// live as long as the host can still be called.
struct SlotLineHost : LineHost {
    // Without this handler a new bar is simply dropped; a test that wants an edit to take effect
    // has to store the bar and pass it on itself.
    std::function<void(int bar, BarPtr newBar)> onUpdateBar;
    // The view arrives as a bare pointer that the host doesn't keep. A test that collects views
    // should remove them again in onUnregisterBar.
    std::function<void(int bar, QObject* view)> onRegisterBar;
    std::function<void(int bar, QObject* view)> onUnregisterBar;
    std::function<void(int bar, const Note& note)> onAddManualNote;
    std::function<void(int bar, int note)> onNoteTap;
    std::function<void(int bar, int note)> onNoteDoubleTap;
    std::function<void(int bar, bool hovered)> onStaffHover;
    std::function<void(int bar, const QList<BeatAnchor>& anchors)> onBeatAnchors;
    std::function<void(int bar, int chord, bool backwards)> onChordTab;
    std::function<void(int bar, int chord, double wholeNotes)> onPreExtensionChange;
    std::function<void(bool running)> onChordResizing;
    std::function<void(int bar, int chord, double length)> onChordResizeCrossBar;
    std::function<void(int bar, int chord, SelectionMode mode)> onSelectionRequest;
    std::function<void(int bar, int chord, bool editing)> onChordEditingChanged;

    void updateBar(int bar, BarPtr newBar) override {
        // Calling an empty std::function throws std::bad_function_call, which is why every
        // override checks its handler first. The bar is moved, so it must not be used after this
        // line.
        if (onUpdateBar) onUpdateBar(bar, std::move(newBar));
    }
    void registerBar(int bar, QObject* view) override {
        if (onRegisterBar) onRegisterBar(bar, view);
    }
    void unregisterBar(int bar, QObject* view) override {
        if (onUnregisterBar) onUnregisterBar(bar, view);
    }
    void addManualNote(int bar, const Note& note) override {
        if (onAddManualNote) onAddManualNote(bar, note);
    }
    void noteTap(int bar, int note) override {
        if (onNoteTap) onNoteTap(bar, note);
    }
    void noteDoubleTap(int bar, int note) override {
        if (onNoteDoubleTap) onNoteDoubleTap(bar, note);
    }
    void staffHover(int bar, bool hovered) override {
        if (onStaffHover) onStaffHover(bar, hovered);
    }
    void beatAnchors(int bar, const QList<BeatAnchor>& anchors) override {
        if (onBeatAnchors) onBeatAnchors(bar, anchors);
    }
    void chordTab(int bar, int chord, bool backwards) override {
        if (onChordTab) onChordTab(bar, chord, backwards);
    }
    void preExtensionChange(int bar, int chord, double wholeNotes) override {
        if (onPreExtensionChange) onPreExtensionChange(bar, chord, wholeNotes);
    }
    // Carries no bar or chord index, so a test with several bars can't tell from this call alone
    // which chord is being resized.
    void chordResizing(bool running) override {
        if (onChordResizing) onChordResizing(running);
    }
    void chordResizeCrossBar(int bar, int chord, double length) override {
        if (onChordResizeCrossBar) onChordResizeCrossBar(bar, chord, length);
    }
    void selectionRequest(int bar, int chord, SelectionMode mode) override {
        if (onSelectionRequest) onSelectionRequest(bar, chord, mode);
    }
    void chordEditingChanged(int bar, int chord, bool editing) override {
        if (onChordEditingChanged) onChordEditingChanged(bar, chord, editing);
    }
};

} // namespace cv::test
