#pragma once
// How a line shows its bars without rebuilding unchanged ones: a BarKey holds every display input of
// one bar and decides by equality whether the bar's item must be updated; BarCallbacks is what a bar
// may call, each call reaching the line's host (the page) with the bar's global index as it is at
// that moment; BarMemo keeps, per bar position of a line, the last key and the item built from it.

#include "model/bar.h"
#include "model/song_bar_table.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/edit/selection.h"
#include "sheet/engrave/notes_row.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QGraphicsItem;

namespace cv {

class BarView;
struct SheetScopes;

// The note name shown for a moment after a note was hovered; the serial grows with every flash.
struct NoteNameFlash {
    double beat = 0.0;
    QString name;
    int serial = 0;
    friend bool operator==(const NoteNameFlash&, const NoteNameFlash&) = default;
};

// A chord of an earlier bar that still sounds at the start of the bar, with its voicing.
struct VoicedContinuation : ChordContinuation {
    std::optional<QList<int>> voicing;
};

// The page's lead-in drag in progress: the bar that shows the live tail and its length, or none. One
// object per page, handed to every bar; it notifies only when the value changes.
class LiveResizeNotifier : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    const std::optional<LiveTail>& value() const { return value_; }
    void setValue(std::optional<LiveTail> value);

  signals:
    void changed();

  private:
    std::optional<LiveTail> value_;
};

// What a bar draws over its music and the inputs only its overlays read: the selection as far as it
// touches the bar, the step cursor, the note name shown, the note edit mode. A change of these alone
// repaints the overlay; the bar is not assembled again.
struct BarMarks {
    bool barSelected = false;
    QSet<int> selectedChordIndices;
    std::optional<MarkerRef> markerSelection; // the page's selected marker, the same in every bar
    std::optional<int> selectedNoteIndex;
    bool noteMovedHere = false; // the selected note lies in this bar and was moved since selected
    std::optional<double> cursorBeat;
    std::optional<int> cursorStep;
    std::optional<int> cursorAccidental;
    bool noteEditMode = false;
    bool cursorHidden = false;
    std::optional<NoteNameFlash> noteNameFlash;
    friend bool operator==(const BarMarks&, const BarMarks&) = default;
};

// Every input a bar's music depends on (what it draws over it is its BarMarks). Two keys are equal
// when the bar object is the same, every plain field is equal, and the voicings and the incoming
// chord are equal in content.
struct BarKey {
    BarPtr bar; // identity: an edit replaces only the bars it changes
    double lengthInBeats = 4.0;
    double beatUnit = 1.0;
    std::optional<TimeSig> timeSig; // shown at the bar's start
    bool hidden = false;
    std::optional<int> multiRestSpan; // 2 or more for the head of a multi-bar rest
    bool previousHidden = false;
    int globalIndex = 0;
    bool isLastInLine = false;
    bool isFirstInLine = false;
    bool followsPrintHeader = false;
    bool lineInModeB = false;
    AutoChordNotesMode autoChordNotesMode = AutoChordNotesMode::none;
    QList<QList<int>> voicings; // per chord block, MIDI pitches
    std::optional<Barline> startBarline;
    bool nextStartsSection = false;
    bool sectionAtLineHead = false;
    int visibleNumber = 1; // the bar's number among the bars that are not hidden
    bool endBarlineSelected = false;
    bool startRepeatSelected = false;
    std::optional<Note> nextFirstNote;
    bool cutMode = false;
    std::optional<VoicedContinuation> incomingContinuation;
    double trailingPreExtensionBeats = 0.0;
    std::optional<ChordBar> trailingPreExtensionChord; // only when the next bar begins another line
    std::optional<ChordBar> chartPreExtensionChord;
    QPointer<LiveResizeNotifier> liveResize; // identity
    bool hasClipboard = false;
    bool canAddNote = true;
    bool canTapNote = false;

    friend bool operator==(const BarKey& a, const BarKey& b);
};

// Hash of the plain fields; keys that differ only in voicings or the incoming chord share it.
size_t qHash(const BarKey& key, size_t seed = 0) noexcept;

bool sameVoicings(const QList<QList<int>>& a, const QList<QList<int>>& b);
bool sameContinuation(const std::optional<VoicedContinuation>& a, const std::optional<VoicedContinuation>& b);

// What the bars of a line reach on the page, each call with the bar's song index: the page's side
// of BarCallbacks, implemented once by the page. A handler not overridden does nothing.
class LineHost {
  public:
    virtual void updateBar(int /*bar*/, BarPtr /*newBar*/) {}
    virtual void registerBar(int /*bar*/, QObject* /*view*/) {}
    virtual void unregisterBar(int /*bar*/, QObject* /*view*/) {}
    virtual void addManualNote(int /*bar*/, const Note& /*note*/) {}
    virtual void removeManualNoteAt(int /*bar*/, double /*beat*/) {}
    virtual void toggleTieAt(int /*bar*/, double /*beat*/) {}
    virtual void noteTap(int /*bar*/, int /*note*/) {}
    virtual void noteDoubleTap(int /*bar*/, int /*note*/) {}
    virtual void autoNoteDoubleTap(int /*bar*/, double /*beat*/, int /*step*/) {}
    virtual void staffHover(int /*bar*/, bool /*hovered*/) {}
    virtual void noteHover(int /*bar*/, std::optional<int> /*note*/) {}
    virtual void pitchHover(std::optional<int> /*pitch*/) {}
    virtual void beatAnchors(int /*bar*/, const QList<BeatAnchor>& /*anchors*/) {}
    virtual void chordTab(int /*bar*/, int /*chord*/, bool /*backwards*/) {}
    virtual void chordArrow(int /*bar*/, int /*chord*/, bool /*left*/) {}
    virtual void chordVerticalArrow(int /*bar*/, int /*chord*/, bool /*up*/) {}
    virtual void preExtensionCycle(int /*bar*/, int /*chord*/) {}
    virtual void preExtensionChange(int /*bar*/, int /*chord*/, double /*wholeNotes*/) {}
    virtual void chordResizing(bool /*running*/) {}
    virtual void chordSplit(int /*bar*/, int /*chord*/, double /*beat*/) {}
    virtual void chordResizeCrossBar(int /*bar*/, int /*chord*/, double /*length*/) {}
    virtual void selectionRequest(int /*bar*/, int /*chord*/, SelectionMode /*mode*/) {}
    virtual void clearSelection() {}
    virtual void chordAction(int /*bar*/, int /*chord*/, ChordAction /*action*/) {}
    // The own-notes badge's question mark: the page explains own notes, and its remove button runs
    // `removeNotes`.
    virtual void ownNotesHelp(std::function<void()> /*removeNotes*/) {}
    virtual void pasteIntoSlot(int /*bar*/, double /*start*/, double /*length*/) {}
    virtual void registerChord(int /*bar*/, int /*chord*/, QObject* /*view*/) {}
    virtual void unregisterChord(int /*bar*/, int /*chord*/, QObject* /*view*/) {}
    virtual void chordEditingChanged(int /*bar*/, int /*chord*/, bool /*editing*/) {}
    // A chord field starting at the beat is on its way (keys typed meanwhile are held for it) / has
    // the focus now (they go to it).
    virtual void chordFieldAwaited(int /*bar*/, double /*startBeat*/) {}
    virtual void chordFieldOpened(int /*bar*/, double /*startBeat*/) {}

  protected:
    ~LineHost() = default;
};

// One line as its bars reach it at the moment of each call: its first bar index after bars were
// inserted or deleted, its host, and its own answers. The line owns it and keeps it current;
// callbacks made for the line hold it, so they stay right for the life of the line.
class BarLineLink {
  public:
    virtual ~BarLineLink() = default;

    int firstBarIndex = 0;
    std::weak_ptr<LineHost> host;

    // The chord's length if it ended at global x; none while the line is not laid out.
    virtual std::optional<double> crossBarLengthForX(int /*bar*/, int /*chord*/, double /*globalX*/) const {
        return std::nullopt;
    }
    // The bar as the page is to get it after the bar item edited what it showed.
    virtual BarPtr editedBar(int /*bar*/, BarPtr edited) const { return edited; }
};

// What one bar item may call: its handlers, each reaching the page with the bar's song index as it
// is at the moment of the call. A bar reaching no page does nothing.
class BarCallbacks {
  public:
    virtual ~BarCallbacks() = default;

    // The bar's song index now.
    virtual int bar() const = 0;
    // Whether a page hears this bar at all, and whether it takes new notes and note taps from it.
    virtual bool reachesPage() const = 0;
    virtual bool canAddNote() const = 0;
    virtual bool canTapNote() const = 0;
    // The line's answer for this bar: the chord's length if it ended at scene x; none while the line
    // is not laid out.
    virtual std::optional<double> crossBarLengthForX(int chord, double sceneX) const = 0;

    virtual void updateBar(BarPtr newBar) const = 0;
    virtual void registerBar(QObject* view) const = 0;
    virtual void unregisterBar(QObject* view) const = 0;
    virtual void addManualNote(const Note& note) const = 0;
    virtual void removeManualNoteAt(double beat) const = 0;
    virtual void toggleTieAt(double beat) const = 0;
    virtual void noteTap(int note) const = 0;
    virtual void noteDoubleTap(int note) const = 0;
    virtual void autoNoteDoubleTap(double beat, int step) const = 0;
    virtual void staffHover(bool hovered) const = 0;
    virtual void noteHover(std::optional<int> note) const = 0;
    virtual void pitchHover(std::optional<int> pitch) const = 0;
    virtual void chordTab(int chord, bool backwards) const = 0;
    virtual void chordArrow(int chord, bool left) const = 0;
    virtual void chordVerticalArrow(int chord, bool up) const = 0;
    virtual void preExtensionCycle(int chord) const = 0;
    virtual void preExtensionChange(int chord, double wholeNotes) const = 0;
    virtual void chordResizing(bool running) const = 0;
    virtual void chordSplit(int chord, double beat) const = 0;
    virtual void chordResizeCrossBar(int chord, double length) const = 0;
    virtual void selectionRequest(int chord, SelectionMode mode) const = 0;
    virtual void clearSelection() const = 0;
    virtual void chordAction(int chord, ChordAction action) const = 0;
    virtual void ownNotesHelp(std::function<void()> removeNotes) const = 0;
    virtual void pasteIntoSlot(double start, double length) const = 0;
    virtual void registerChord(int chord, QObject* view) const = 0;
    virtual void unregisterChord(int chord, QObject* view) const = 0;
    virtual void chordEditingChanged(int chord, bool editing) const = 0;
    virtual void chordFieldAwaited(double startBeat) const = 0;
    virtual void chordFieldOpened(double startBeat) const = 0;

    // For a bar the caller names: the bar where a chord reaching into this one begins, the bar after
    // this one, the bar that reports its beat anchors.
    virtual void selectionRequestAt(int bar, int chord, SelectionMode mode) const = 0;
    virtual void chordResizeCrossBarAt(int bar, int chord, double length) const = 0;
    virtual void beatAnchorsAt(int bar, const QList<BeatAnchor>& anchors) const = 0;
};

// The callbacks of one bar position of a line: every call passes on to the line's host with the
// line's first bar index read when it runs, so the callbacks stay right when bars before the line
// are inserted or deleted and when the line gets a newer host. A copy handed to a bar item may be
// closed for note adding and note taps.
class LineBarCallbacks final : public BarCallbacks {
  public:
    LineBarCallbacks() = default; // reaches no page
    LineBarCallbacks(std::shared_ptr<const BarLineLink> link, int position)
        : link_(std::move(link)), position_(position) {}

    // The same callbacks with note adding and note taps open only as far as the key allows them.
    LineBarCallbacks gatedBy(const BarKey& key) const {
        LineBarCallbacks c = *this;
        c.addNote_ = key.canAddNote;
        c.tapNote_ = key.canTapNote;
        return c;
    }

    int bar() const override { return link_ ? link_->firstBarIndex + position_ : position_; }
    bool reachesPage() const override { return bool(host()); }
    bool canAddNote() const override { return addNote_ && reachesPage(); }
    bool canTapNote() const override { return tapNote_ && reachesPage(); }
    std::optional<double> crossBarLengthForX(int chord, double sceneX) const override {
        return link_ ? link_->crossBarLengthForX(bar(), chord, sceneX) : std::nullopt;
    }

    void updateBar(BarPtr newBar) const override {
        if (!host()) return;
        const int at = bar();
        toHostAt<&LineHost::updateBar>(at, link_->editedBar(at, std::move(newBar)));
    }
    void registerBar(QObject* view) const override { toHost<&LineHost::registerBar>(view); }
    void unregisterBar(QObject* view) const override { toHost<&LineHost::unregisterBar>(view); }
    void addManualNote(const Note& note) const override {
        if (addNote_) toHost<&LineHost::addManualNote>(note);
    }
    void removeManualNoteAt(double beat) const override { toHost<&LineHost::removeManualNoteAt>(beat); }
    void toggleTieAt(double beat) const override { toHost<&LineHost::toggleTieAt>(beat); }
    void noteTap(int note) const override {
        if (tapNote_) toHost<&LineHost::noteTap>(note);
    }
    void noteDoubleTap(int note) const override { toHost<&LineHost::noteDoubleTap>(note); }
    void autoNoteDoubleTap(double beat, int step) const override {
        toHost<&LineHost::autoNoteDoubleTap>(beat, step);
    }
    void staffHover(bool hovered) const override { toHost<&LineHost::staffHover>(hovered); }
    void noteHover(std::optional<int> note) const override { toHost<&LineHost::noteHover>(note); }
    void pitchHover(std::optional<int> pitch) const override {
        if (const auto h = host()) h->pitchHover(pitch);
    }
    void chordTab(int chord, bool backwards) const override { toHost<&LineHost::chordTab>(chord, backwards); }
    void chordArrow(int chord, bool left) const override { toHost<&LineHost::chordArrow>(chord, left); }
    void chordVerticalArrow(int chord, bool up) const override {
        toHost<&LineHost::chordVerticalArrow>(chord, up);
    }
    void preExtensionCycle(int chord) const override { toHost<&LineHost::preExtensionCycle>(chord); }
    void preExtensionChange(int chord, double wholeNotes) const override {
        toHost<&LineHost::preExtensionChange>(chord, wholeNotes);
    }
    void chordResizing(bool running) const override {
        if (const auto h = host()) h->chordResizing(running);
    }
    void chordSplit(int chord, double beat) const override { toHost<&LineHost::chordSplit>(chord, beat); }
    void chordResizeCrossBar(int chord, double length) const override {
        toHost<&LineHost::chordResizeCrossBar>(chord, length);
    }
    void selectionRequest(int chord, SelectionMode mode) const override {
        toHost<&LineHost::selectionRequest>(chord, mode);
    }
    void clearSelection() const override {
        if (const auto h = host()) h->clearSelection();
    }
    void chordAction(int chord, ChordAction action) const override {
        toHost<&LineHost::chordAction>(chord, action);
    }
    void ownNotesHelp(std::function<void()> removeNotes) const override {
        if (const auto h = host()) h->ownNotesHelp(std::move(removeNotes));
    }
    void pasteIntoSlot(double start, double length) const override {
        toHost<&LineHost::pasteIntoSlot>(start, length);
    }
    void registerChord(int chord, QObject* view) const override {
        toHost<&LineHost::registerChord>(chord, view);
    }
    void unregisterChord(int chord, QObject* view) const override {
        toHost<&LineHost::unregisterChord>(chord, view);
    }
    void chordEditingChanged(int chord, bool editing) const override {
        toHost<&LineHost::chordEditingChanged>(chord, editing);
    }
    void chordFieldAwaited(double startBeat) const override {
        toHost<&LineHost::chordFieldAwaited>(startBeat);
    }
    void chordFieldOpened(double startBeat) const override { toHost<&LineHost::chordFieldOpened>(startBeat); }

    void selectionRequestAt(int bar, int chord, SelectionMode mode) const override {
        toHostAt<&LineHost::selectionRequest>(bar, chord, mode);
    }
    void chordResizeCrossBarAt(int bar, int chord, double length) const override {
        toHostAt<&LineHost::chordResizeCrossBar>(bar, chord, length);
    }
    void beatAnchorsAt(int bar, const QList<BeatAnchor>& anchors) const override {
        toHostAt<&LineHost::beatAnchors>(bar, anchors);
    }

  private:
    std::shared_ptr<LineHost> host() const { return link_ ? link_->host.lock() : nullptr; }
    // The one way a call passes on: to the host, for this bar as it is now or for the bar named.
    template <auto handler, typename... Args> void toHost(Args&&... args) const {
        toHostAt<handler>(bar(), std::forward<Args>(args)...);
    }
    template <auto handler, typename... Args> void toHostAt(int barIndex, Args&&... args) const {
        if (const auto h = host()) (h.get()->*handler)(barIndex, std::forward<Args>(args)...);
    }

    std::shared_ptr<const BarLineLink> link_;
    int position_ = 0;
    bool addNote_ = true;
    bool tapNote_ = true;
};

// A new bar item showing `key` and `marks` with the gated handlers of `callbacks`, owned by `parent`
// when given.
BarView* buildBarView(const BarKey& key, const BarMarks& marks, const LineBarCallbacks& callbacks,
                      const SheetScopes& scopes, QGraphicsItem* parent = nullptr,
                      std::optional<QSizeF> size = std::nullopt);

// One bar position of a line: the last key and the item shown for it. An equal key keeps the item as
// it is and hands it the marks (a change repaints its overlay); another key updates it with the new
// inputs (its hover, drag and editing state stays, as the position is the same bar place); the first
// key builds it.
class BarMemo {
  public:
    // The item for `key` with `marks`, a child of `parent`, sized `size` when given (in the same build
    // as the key).
    BarView* show(const BarKey& key, const BarMarks& marks, const LineBarCallbacks& callbacks,
                  const SheetScopes& scopes, QGraphicsItem* parent,
                  std::optional<QSizeF> size = std::nullopt);
    BarView* view() const;
    const std::optional<BarKey>& key() const { return key_; }
    // Deletes the item (a bar inside a multi-bar rest other than its head gets none).
    void clear();

  private:
    std::optional<BarKey> key_;
    QPointer<BarView> view_;
};

} // namespace cv
