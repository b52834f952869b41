#pragma once
// How a line shows its bars without rebuilding unchanged ones: a BarKey holds every display input of
// one bar and decides by equality whether the bar's item must be updated; BarCallbacks is what a bar
// may call, each call reaching the page's handler with the bar's global index as it is at that
// moment; BarMemo keeps, per bar position of a line, the last key and the item built from it.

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
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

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

// Every input a bar's display depends on. Two keys are equal when the bar object is the same, every
// plain field is equal, and the voicings, the selected chord indices and the incoming chord are equal
// in content.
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
    bool barSelected = false;
    bool endBarlineSelected = false;
    bool startRepeatSelected = false;
    std::optional<MarkerRef> markerSelection; // the page's selected marker, the same in every bar
    std::optional<int> selectedNoteIndex;
    bool noteMovedHere = false; // the selected note lies in this bar and was moved since selected
    std::optional<double> cursorBeat;
    std::optional<int> cursorStep;
    std::optional<int> cursorAccidental;
    bool noteEditMode = false;
    bool cursorHidden = false;
    std::optional<NoteNameFlash> noteNameFlash;
    std::optional<Note> nextFirstNote;
    bool cutMode = false;
    std::optional<VoicedContinuation> incomingContinuation;
    double trailingPreExtensionBeats = 0.0;
    std::optional<ChordBar> trailingPreExtensionChord; // only when the next bar begins another line
    std::optional<ChordBar> chartPreExtensionChord;
    QPointer<LiveResizeNotifier> liveResize; // identity
    QSet<int> selectedChordIndices;
    bool hasClipboard = false;
    bool canAddNote = true;
    bool canTapNote = false;

    friend bool operator==(const BarKey& a, const BarKey& b);
};

// Hash of the plain fields; keys that differ only in voicings, selected chords or the incoming chord
// share it.
size_t qHash(const BarKey& key, size_t seed = 0) noexcept;

bool sameVoicings(const QList<QList<int>>& a, const QList<QList<int>>& b);
bool sameContinuation(const std::optional<VoicedContinuation>& a, const std::optional<VoicedContinuation>& b);

// The page's handlers as the line view holds them, each spelt here once. A handler whose first
// parameter is `bar` takes a song index. Empty handlers do nothing (an empty noteTap means the page
// takes no note taps now).
struct BarPageHandlers {
    std::function<void(int bar, BarPtr newBar)> updateBar;
    std::function<void(int bar, QObject* view)> registerBar;
    std::function<void(int bar, QObject* view)> unregisterBar;
    std::function<void(int bar, const Note& note)> addManualNote;
    std::function<void(int bar, double beat)> removeManualNoteAt;
    std::function<void(int bar, double beat)> toggleTieAt;
    std::function<void(int bar, int note)> noteTap;
    std::function<void(int bar, int note)> noteDoubleTap;
    std::function<void(int bar, double beat, int step)> autoNoteDoubleTap;
    std::function<void(int bar, bool hovered)> staffHover;
    std::function<void(int bar, std::optional<int> note)> noteHover;
    std::function<void(std::optional<int> pitch)> pitchHover;
    std::function<void(int bar, const QList<BeatAnchor>& anchors)> beatAnchors;
    std::function<void(int bar, int chord, bool backwards)> chordTab;
    std::function<void(int bar, int chord, bool left)> chordArrow;
    std::function<void(int bar, int chord, bool up)> chordVerticalArrow;
    std::function<void(int bar, int chord)> preExtensionCycle;
    std::function<void(int bar, int chord, double wholeNotes)> preExtensionChange;
    std::function<void(bool running)> chordResizing;
    std::function<void(int bar, int chord, double beat)> chordSplit;
    std::function<void(int bar, int chord, double length)> chordResizeCrossBar;
    std::function<void(int bar, int chord, SelectionMode mode)> selectionRequest;
    std::function<void()> clearSelection;
    std::function<void(int bar, int chord, ChordAction action)> chordAction;
    std::function<void(int bar, double start, double length)> pasteIntoSlot;
    std::function<void(int bar, int chord, QObject* view)> registerChord;
    std::function<void(int bar, int chord, QObject* view)> unregisterChord;
    std::function<void(int bar, int chord, bool editing)> chordEditingChanged;
    // A chord field starting at the beat is on its way (keys typed meanwhile are held for it) / has
    // the focus now (they go to it).
    std::function<void(int bar, double startBeat)> chordFieldAwaited;
    std::function<void(int bar, double startBeat)> chordFieldOpened;
};

// What the callbacks of one line read at the moment of each call. The line view owns it and keeps it
// current (its first bar index after bars were inserted or deleted, its newest handlers); callbacks
// made for the line hold it, so they stay right for the life of the line.
struct BarLineLink {
    int firstBarIndex = 0;
    BarPageHandlers page;
    // The line's own answer: the chord's length if it ended at global x; none while not laid out.
    std::function<std::optional<double>(int bar, int chord, double globalX)> crossBarLengthForX;
};

namespace detail {
template <typename F> struct TakesBar : std::false_type {};
template <typename R, typename... A> struct TakesBar<std::function<R(int, A...)>> : std::true_type {};
} // namespace detail

// What one bar may call: its line's link and its place in the line. Made once per bar position of a
// line; each call reads the line's first bar index and the page's handler when it runs, so the
// callbacks stay right when bars before the line are inserted or deleted and when the page hands the
// line newer handlers. A copy handed to a bar item may be closed for note adding and note taps.
class BarCallbacks {
  public:
    BarCallbacks() = default; // reaches no page
    BarCallbacks(std::shared_ptr<const BarLineLink> link, int position)
        : link_(std::move(link)), position_(position) {}

    // The bar's song index now.
    int bar() const { return link_ ? link_->firstBarIndex + position_ : position_; }

    // The page holds `handler` and this bar may call it.
    template <typename F> bool has(F BarPageHandlers::*handler) const {
        return link_ && open(handler) && bool(link_->page.*handler);
    }

    // Calls the page's `handler`; one that takes a bar gets this bar's index now before `args`.
    template <typename F, typename... Args> void call(F BarPageHandlers::*handler, Args&&... args) const {
        if (!has(handler)) return;
        if constexpr (detail::TakesBar<F>::value) {
            (link_->page.*handler)(bar(), std::forward<Args>(args)...);
        } else {
            (link_->page.*handler)(std::forward<Args>(args)...);
        }
    }

    // Calls the page's `handler` for a bar the caller names: the bar where a chord reaching into this
    // one begins, the bar after this one, the bar that reports its beat anchors.
    template <typename F, typename... Args>
    void callAt(int barIndex, F BarPageHandlers::*handler, Args&&... args) const {
        static_assert(detail::TakesBar<F>::value, "the handler takes no bar");
        if (has(handler)) (link_->page.*handler)(barIndex, std::forward<Args>(args)...);
    }

    // The line's answer for this bar: the chord's length if it ended at scene x; none while the line is
    // not laid out.
    std::optional<double> crossBarLengthForX(int chord, double sceneX) const {
        if (!link_ || !link_->crossBarLengthForX) return std::nullopt;
        return link_->crossBarLengthForX(bar(), chord, sceneX);
    }

    // The same callbacks with note adding and note taps open only as far as the key allows them.
    BarCallbacks gatedBy(const BarKey& key) const {
        BarCallbacks c = *this;
        c.addNote_ = key.canAddNote;
        c.tapNote_ = key.canTapNote;
        return c;
    }

  private:
    template <typename F> bool open(F BarPageHandlers::*handler) const {
        if constexpr (std::is_same_v<F, decltype(BarPageHandlers::addManualNote)>) {
            if (handler == &BarPageHandlers::addManualNote) return addNote_;
        }
        if constexpr (std::is_same_v<F, decltype(BarPageHandlers::noteTap)>) {
            if (handler == &BarPageHandlers::noteTap) return tapNote_;
        }
        return true;
    }

    std::shared_ptr<const BarLineLink> link_;
    int position_ = 0;
    bool addNote_ = true;
    bool tapNote_ = true;
};

// A new bar item showing `key` with the gated handlers of `callbacks`, owned by `parent` when given.
BarView* buildBarView(const BarKey& key, const BarCallbacks& callbacks, const SheetScopes& scopes,
                      QGraphicsItem* parent = nullptr, std::optional<QSizeF> size = std::nullopt);

// One bar position of a line: the last key and the item shown for it. An equal key keeps the item as
// it is; another key updates it with the new inputs (its hover, drag and editing state stays, as the
// position is the same bar place); the first key builds it.
class BarMemo {
  public:
    // The item for `key`, a child of `parent`, sized `size` when given (in the same build as the key).
    BarView* show(const BarKey& key, const BarCallbacks& callbacks, const SheetScopes& scopes,
                  QGraphicsItem* parent, std::optional<QSizeF> size = std::nullopt);
    BarView* view() const { return view_; }
    const std::optional<BarKey>& key() const { return key_; }
    // Deletes the item (a bar inside a multi-bar rest other than its head gets none).
    void clear();

  private:
    std::optional<BarKey> key_;
    QPointer<BarView> view_;
};

} // namespace cv
