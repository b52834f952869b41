/*
 * Works out what each bar of a line needs for display and keeps the bar items that show it. The
 * data is split in two: lineBarKey gathers content and surroundings, lineBarMarks the selection,
 * cursor and flash. setInputs stores a line's inputs and barItem then builds or refreshes one bar
 * from them, while setMarkInputs pushes changed marks into existing views without making new keys.
 * Inputs live in one shared object that the bar callbacks also hold, so callbacks made earlier
 * read the newest inputs. Bars are addressed by their place in the line or by their index in the
 * song, which is firstBarIndex plus the place.
 */
#include "page/line_bar_keys.h"

#include "model/auto_chord_notes.h"
#include "model/bar_rules.h"
#include "page/bar_view.h" // the memo in the keys header holds bar items

#include <algorithm>

namespace cv {

namespace {

template <typename T> T at(const QList<T>& list, int i, T fallback) {
    return i >= 0 && i < list.size() ? list[i] : fallback;
}

} // namespace

// The place i must be valid, since in.bars is read unchecked; barItem tests it first. The key
// carries shownBar as the bar to draw, while hidden state, repeats and section label come from the
// line's own bar.
BarKey lineBarKey(const LineBarKeyInputs& in, int i, const BarPtr& shownBar) {
    const int count = static_cast<int>(in.bars.size());
    const int g = in.firstBarIndex + i;
    const BarPtr& bar = in.bars[i];
    BarKey k;
    k.bar = shownBar;
    k.lengthInBeats = at(in.barLengths, i, 4.0);
    k.beatUnit = at(in.beatUnits, i, 1.0);
    k.timeSig = at(in.shownTimeSigs, i, std::optional<TimeSig>());
    k.hidden = bar->hidden;
    const int span = at(in.slotSpans, i, 1);
    // Spans of 0 and 1 leave the field at its default, so only the head of a multi-bar rest gets a
    // span.
    if (span >= 2) k.multiRestSpan = span;
    k.previousHidden = i > 0 && in.bars[i - 1]->hidden;
    k.globalIndex = g;
    k.isLastInLine = i == count - 1;
    k.isFirstInLine = i == 0;
    k.followsPrintHeader = i == 0 && in.printHeaderGiven;
    k.lineInModeB = in.lineInModeB;
    k.autoChordNotesMode = at(in.chordNotesModes, i, AutoChordNotesMode::none);
    // A slot without a voicing sounds none: an empty list.
    for (const std::optional<QList<int>>& v : at(in.voicings, i, QList<std::optional<QList<int>>>()))
        k.voicings.append(v.value_or(QList<int>()));
    k.startBarline = i == 0 ? in.barlineBeforeLine : std::optional(in.bars[i - 1]->endBarline);
    // A bar's own start repeat (an import sets it on any bar) opens the repeat whatever ends the bar
    // before it.
    if (bar->leadingRepeat && !opensRepeat(k.startBarline))
        k.startBarline = k.startBarline == Barline::repeatEnd ? Barline::repeatBoth : Barline::repeatStart;
    k.nextStartsSection = i + 1 < count && in.bars[i + 1]->sectionLabel.has_value();
    // Only a line's first bar can have this set, and not when its start barline opens a repeat.
    k.sectionAtLineHead = i == 0 && bar->sectionLabel.has_value() && !opensRepeat(k.startBarline);
    k.visibleNumber = at(in.visibleBarNumbers, i, g + 1);

    k.endBarlineSelected = in.selectedBarline == g || in.selectedRepeatBars.contains(g);
    // A barline is numbered after the bar it ends, so the sign at this bar's start belongs to g -
    // 1. With barline 7 selected, bar 7 marks its end and bar 8 marks its start repeat, if it has
    // one.
    k.startRepeatSelected =
        (in.selectedBarline == g - 1 || in.selectedRepeatBars.contains(g - 1)) && opensRepeat(k.startBarline);
    // Inside the line the neighbour is at hand, and if it has no notes the field stays unset; the
    // search does not go on to later bars. The last bar has to take the note handed in from the
    // next line.
    if (i + 1 < count) {
        if (!in.bars[i + 1]->notes.isEmpty()) k.nextFirstNote = in.bars[i + 1]->notes.first();
    } else {
        k.nextFirstNote = in.nextLineFirstNote;
    }
    k.cutMode = in.cutMode;
    if (in.incomingContinuation) k.incomingContinuation = in.incomingContinuation(g);
    // The carried chord is drawn in this bar's chord-note mode; a voicing it does not draw is no input.
    if (k.incomingContinuation && !drawsVoicings(k.autoChordNotesMode))
        k.incomingContinuation->voicing.reset();
    if (in.trailingPreExtensionBeats) k.trailingPreExtensionBeats = in.trailingPreExtensionBeats(g);
    if (in.trailingPreExtensionChord) k.trailingPreExtensionChord = in.trailingPreExtensionChord(g);
    if (in.chartPreExtensionChord) k.chartPreExtensionChord = in.chartPreExtensionChord(g);
    k.liveResize = in.liveTail;
    k.hasClipboard = in.hasClipboard;
    k.canAddNote = !in.chordNotesMode;
    k.canTapNote = in.noteTapGiven;
    return k;
}

// Reduces the song-wide selection to one bar: entries naming another bar leave the defaults in
// place. The marker selection and the two mode flags go to every bar unfiltered.
BarMarks lineBarMarks(const LineBarKeyInputs& in, int i) {
    const int g = in.firstBarIndex + i;
    BarMarks m;
    m.barSelected = in.selectedBars.contains(g);
    for (const ChordRef& ref : in.selectedChords) {
        if (ref.bar == g) m.selectedChordIndices.insert(ref.slot);
    }
    m.markerSelection = in.selectedMarker;
    if (in.selectedNote && in.selectedNote->bar == g) {
        m.selectedNoteIndex = in.selectedNote->note;
        m.noteMovedHere = in.noteMoved;
    }
    if (in.stepCursor && in.stepCursor->bar == g) {
        m.cursorBeat = in.stepCursor->beat;
        m.cursorStep = in.stepCursor->step;
        m.cursorAccidental = in.cursorAccidental;
    }
    m.noteEditMode = in.noteEditMode;
    m.cursorHidden = in.kompassParked;
    if (in.noteNameFlash && in.noteNameFlash->bar == g)
        m.noteNameFlash =
            NoteNameFlash{in.noteNameFlash->beat, in.noteNameFlash->text, in.noteNameFlash->generation};
    return m;
}

// In chord-note mode the edit keeps everything but its notes, which are replaced by those of the
// source bar, so a changed note list in `edited` has no effect. Outside that mode, or with either
// bar null, the edit passes through unchanged.
BarPtr withSourceNotes(const BarPtr& edited, const BarPtr& source, bool chordNotesMode) {
    if (!chordNotesMode || !edited || !source) return edited;
    Bar::Changes c;
    c.notes = source->notes;
    return edited->copyWith(c);
}

} // namespace cv

namespace cv {

LineBarItems::LineBarItems(const SheetScopes& scopes)
    : shared_(std::make_shared<Shared>()), scopes_(scopes) {}

LineBarItems::~LineBarItems() {
    // The memos are cleared while the other members still exist, as members are destroyed only
    // after this body.
    for (BarMemo& memo : memos_)
        memo.clear();
}

// Overwrites the contents of the shared object and keeps the object itself, because the callbacks
// hold a pointer to it. No bar changes here; that takes a barItem call for each place.
void LineBarItems::setInputs(LineBarKeyInputs keys, std::weak_ptr<LineHost> host,
                             std::function<std::optional<double>(int, int, double)> crossBarLengthForX) {
    Shared& s = *shared_;
    s.keys = std::move(keys);
    s.firstBarIndex = s.keys.firstBarIndex;
    s.host = std::move(host);
    s.crossBar = std::move(crossBarLengthForX);
}

// Compares the same fields that setMarkInputs copies and lineBarMarks reads. A new mark has to be
// added in all three, or its change would go unnoticed or never reach the views.
bool sameLineBarMarks(const LineBarKeyInputs& k, const LineBarKeyInputs& marks) {
    // Qt's list equality hands an empty list's null data to memcmp, so the bar numbers compare as ranges.
    return std::ranges::equal(k.selectedBars, marks.selectedBars) &&
           k.selectedChords == marks.selectedChords && k.selectedNote == marks.selectedNote &&
           k.noteMoved == marks.noteMoved && k.selectedMarker == marks.selectedMarker &&
           k.stepCursor == marks.stepCursor && k.cursorAccidental == marks.cursorAccidental &&
           k.noteEditMode == marks.noteEditMode && k.kompassParked == marks.kompassParked &&
           k.noteNameFlash == marks.noteNameFlash;
}

// Takes over the marks alone. Selected barlines and repeat signs are part of the key, so a change
// to them shows only after setInputs and barItem.
void LineBarItems::setMarkInputs(const LineBarKeyInputs& marks) {
    LineBarKeyInputs& k = shared_->keys;
    // The bars already show these marks: most builds change the marks of no line, or of one.
    if (sameLineBarMarks(k, marks)) return;
    k.selectedBars = marks.selectedBars;
    k.selectedChords = marks.selectedChords;
    k.selectedNote = marks.selectedNote;
    k.noteMoved = marks.noteMoved;
    k.selectedMarker = marks.selectedMarker;
    k.stepCursor = marks.stepCursor;
    k.cursorAccidental = marks.cursorAccidental;
    k.noteEditMode = marks.noteEditMode;
    k.kompassParked = marks.kompassParked;
    k.noteNameFlash = marks.noteNameFlash;
    for (auto it = memos_.begin(); it != memos_.end(); ++it) {
        // A memo may have no view, or belong to a place the line no longer has after it became
        // shorter; both are skipped.
        if (BarView* view = it->view(); view && validBar(k.bars, it.key()))
            view->setMarks(lineBarMarks(k, it.key()));
    }
}

std::optional<double> LineBarItems::Shared::crossBarLengthForX(int bar, int chord, double globalX) const {
    return crossBar ? crossBar(bar, chord, globalX) : std::nullopt;
}

BarPtr LineBarItems::Shared::editedBar(int bar, BarPtr edited) const {
    // Callers give the song-wide index: with firstBarIndex 8, bar 10 is place 2. A bar outside
    // this line comes back as it was passed in.
    const int place = bar - keys.firstBarIndex;
    if (validBar(keys.bars, place)) return withSourceNotes(edited, keys.bars[place], keys.chordNotesMode);
    return edited;
}

// Returns null for a place outside the line. The header flag is written into the shared inputs
// before the key is built, and it affects only the key of place 0.
BarView* LineBarItems::barItem(int place, bool headerGiven, QSizeF size, QGraphicsItem* parent) {
    Shared& s = *shared_;
    if (!validBar(s.keys.bars, place)) return nullptr;
    s.keys.printHeaderGiven = headerGiven;
    const BarPtr shown = shown_.shown(place, s.keys.bars[place], s.keys.chordNotesMode);
    auto cb = callbacks_.find(place);
    // Callbacks are made once for a place and then reused; they need no renewal because they reach
    // the inputs through shared_.
    if (cb == callbacks_.end())
        cb = callbacks_.insert(place, LineBarCallbacks(std::shared_ptr<const BarLineLink>(shared_), place));
    BarView* item = memos_[place].show(lineBarKey(s.keys, place, shown), lineBarMarks(s.keys, place), *cb,
                                       scopes_, parent, size);
    // An item kept from an earlier call may still hang under another parent.
    if (item->parentItem() != parent) item->setParentItem(parent);
    return item;
}

std::optional<BarKey> LineBarItems::keyAt(int place) const {
    // Looks up without inserting, unlike the [] in barItem, so asking about a place that was never
    // shown creates no memo.
    const auto it = memos_.constFind(place);
    return it == memos_.cend() ? std::nullopt : it->key();
}

} // namespace cv
