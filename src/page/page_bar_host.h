#pragma once
// The page as the bars of its lines reach it: every bar handler, with the bar's song index, carried
// out on the page (an edit of the song, the page's registries, the selection, the keys held for a
// chord field). One per page; a line hands it to its bars' callbacks.

#include "page/bar_memo.h"

#include <QPointer>

namespace cv {

class PageBarRegistry;
class PageContext;
class PageDialogs;
class PageIntents;
class PageNoteKeys;
class PageNoteTaps;
class PageSelection;
class PageTypeAhead;

// The parts of the page the bars' handlers hand over to.
struct BarHostParts {
    PageBarRegistry& registry;
    PageSelection& selection;
    PageIntents& intents;
    PageTypeAhead& typeAhead;
    PageNoteTaps& noteTaps;
    PageNoteKeys& noteKeys;
    PageDialogs& dialogs;
};

class PageBarHost final : public LineHost {
  public:
    PageBarHost(PageContext& page, BarHostParts parts);

    // The chord resize drag of the page, which the bars' handlers run.
    const ChordResizeDrag& resizeDrag() const { return resizeDrag_; }

    void updateBar(int bar, BarPtr newBar) override;
    void registerBar(int bar, QObject* view) override;
    void unregisterBar(int bar, QObject* view) override;
    void addManualNote(int bar, const Note& note) override;
    void removeManualNoteAt(int bar, double beat) override;
    void toggleTieAt(int bar, double beat) override;
    void noteTap(int bar, int note) override;
    void noteDoubleTap(int bar, int note) override;
    void autoNoteDoubleTap(int bar, double beat, int step) override;
    void staffHover(int bar, bool hovered) override;
    void noteHover(int bar, std::optional<int> note) override;
    void pitchHover(std::optional<int> pitch) override;
    void beatAnchors(int bar, const QList<BeatAnchor>& anchors) override;
    void chordTab(int bar, int chord, bool backwards) override;
    void chordArrow(int bar, int chord, bool left) override;
    void chordVerticalArrow(int bar, int chord, bool up) override;
    void preExtensionCycle(int bar, int chord) override;
    void preExtensionChange(int bar, int chord, double wholeNotes) override;
    void chordResizing(bool running) override;
    void chordSplit(int bar, int chord, double beat) override;
    void chordResizeCrossBar(int bar, int chord, double length) override;
    void selectionRequest(int bar, int chord, SelectionMode mode) override;
    void clearSelection() override;
    void chordAction(int bar, int chord, ChordAction action) override;
    void ownNotesHelp(std::function<void()> removeNotes) override;
    void pasteIntoSlot(int bar, double start, double length) override;
    void registerChord(int bar, int chord, QObject* view) override;
    void unregisterChord(int bar, int chord, QObject* view) override;
    void chordEditingChanged(int bar, int chord, bool editing) override;
    void chordFieldAwaited(int bar, double startBeat) override;
    void chordFieldOpened(int bar, double startBeat) override;

  private:
    // Each handler acts only while its part of the page exists: a bar item may outlive a page being
    // torn down.
    QPointer<PageContext> page_;
    // Parts of the page: reached only while page_ stands.
    PageBarRegistry& registry_;
    PageNoteTaps& noteTaps_;
    PageNoteKeys& noteKeys_;
    PageDialogs& dialogs_;
    QPointer<PageSelection> selection_;
    QPointer<PageIntents> intents_;
    QPointer<PageTypeAhead> typeAhead_;
    ChordResizeDrag resizeDrag_;
};

} // namespace cv
