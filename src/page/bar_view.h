#pragma once
// One bar of a line on the sheet: a graphics item that shows its key's inputs (chord row, beat dots,
// staff or staff-less row, or the print chart bar), draws its frame and barline highlights, keeps the
// bar's small interaction state (hover, open chord fields, a running chord resize, the live lead-in
// tail) and hands every change up through its callbacks; it never changes the song.

#include "buses/view_flags.h"
#include "page/bar_memo.h"
#include "page/selection_model.h"
#include "page/sheet_scopes.h"
#include "page/staff_click_host.h"
#include "settings/app_settings.h"
#include "sheet/engrave/beat_spacing.h"

#include <QGraphicsObject>
#include <QPointer>
#include <functional>
#include <optional>

namespace cv {

class ChordsRowItem;
class DotsRowItem;
class StaffClickLayer;
class NoteNameFlashItem;
class TupletBuildupController;

// Room above the chord row: 22 in print and 2 on screen when the bar or its line shows mode B, else 5.
double chordRowTopOffset(bool print, bool modeBInLine);
// The chord row's frame: a pixel of outline above and below the row.
inline constexpr double kChordRowFrame = 2;

// In print, how far a bar that shows a staff or a rhythm line draws below its box of `barHeight`
// (negative: room left): its barlines reach half a staff below the middle line, the wings of a repeat
// sign further, and a mode A rhythm line stands low in the staff row.
double printInkBelowBar(double barHeight, bool modeB, bool repeatWings);
// In print, where the bottom of the chord-name zone lies below the top of the bar's box (the names
// stand on it and may rise above the box).
double printChordNameZoneBottom(bool modeBInLine);

class BarView : public QGraphicsObject, public StaffClickHost {
    Q_OBJECT
  public:
    // Built at `size` when given, so that a line's first placing does not build the bar twice.
    // Without callbacks the bar reaches no page.
    BarView(const BarKey& key, const BarMarks& marks, std::shared_ptr<const BarCallbacks> callbacks,
            const SheetScopes& scopes, QGraphicsItem* parent = nullptr,
            std::optional<QSizeF> size = std::nullopt);
    ~BarView() override;

    // New inputs for the same bar place: the state stays; a new global index registers the bar anew.
    // With a size the bar takes it in the same build. A key that differs only in inputs the bar does
    // not draw from keeps the music and takes the marks as setMarks does.
    void setInputs(const BarKey& key, const BarMarks& marks, std::shared_ptr<const BarCallbacks> callbacks,
                   std::optional<QSizeF> size = std::nullopt);
    const BarKey& key() const { return key_; }
    // New marks over the music the bar has: the staff row, the click layer, the name flash and the
    // frame follow; nothing is assembled again.
    void setMarks(const BarMarks& marks);
    const BarMarks& marks() const { return marks_; }
    const BarCallbacks& callbacks() const { return *callbacks_; }
    // The same callbacks for a call that may outlive the bar (an edit that rebuilds it).
    std::shared_ptr<const BarCallbacks> sharedCallbacks() const { return callbacks_; }
    const SheetScopes& scopes() const { return scopes_; }

    // The bar's box, given by the line.
    void setSize(QSizeF size);
    QSizeF size() const { return size_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // How often the content was assembled (tests count rebuilds), and how often the staff row took
    // new marks (the selected note, the step cursor) over the music it had.
    int buildCount() const { return buildCount_; }
    int overlayCount() const { return overlayCount_; }

    // What the last build read from the scopes.
    bool print() const { return print_; }
    PrintModeVariant printLook() const { return look_; }
    const AppSettings& settings() const { return settings_; }

    // Derived display facts.
    bool isEffectiveModeB() const;
    bool slashesHere() const;
    bool isEffectiveShowNotation() const;
    BeatSpacing beatSpacing() const;
    bool hasOutgoingContinuation() const;
    bool modelHasIncomingPreExtension() const;
    bool hasIncomingPreExtension() const; // never on a line's first bar: the line before draws it
    bool hasSpecialBarline() const;
    Barline effectiveEndBarline() const;
    bool endHighlighted() const;
    bool startHighlighted() const;
    bool chordRowHighlighted() const { return chordRowHovered_ && !chordRowHighlightSuppressed_; }

    // The live tail of a lead-in drag into this bar, when the page publishes one for it.
    std::optional<double> liveTrailingBeats() const { return liveTrailingBeats_; }
    // The beats the bar keeps at its end for the next bar's lead-in: the live value while a drag
    // runs, else the stored one.
    double effectiveTrailingPreExt() const;

    // A chord resize of this bar begins or ends (drags of chord and continuation blocks bracket
    // themselves with these); the page is told even after the item left the scene.
    void onResizeBegin();
    void onResizeFinish();
    bool isResizing() const { return resizing_; }
    const BarPtr& resizeSnapshot() const { return resizeSnapshot_; }

    // The chord row's edits: each computes the bar's new blocks and hands the bar up (a right edge
    // past the barline goes to the page's cross-bar resize). Both resizes start from the bar as it
    // was when the resize began, so a drag that moves back restores what it swallowed.
    void addChord(double start, double length);
    void updateChord(int index, const QString& text);
    void moveChord(int index, double start);
    void resizeChord(int index, double length);
    void resizeChordLeft(int index, double start, double length);

    // A chord field of the bar opened or closed.
    void onChordEditingChanged(int chord, bool editing, QObject* field);
    bool isEditing() const;

    // What the staff layer's clicks and pointer do, through the bar's callbacks. A bar that may not
    // add notes ignores a new one; one in mode B whose notation is off first turns it on.
    void addNote(const Note& note) override;
    void removeNoteAt(double beat) override;
    void toggleTieAt(double beat) override;
    void noteTap(int index) override;
    void noteDoubleTap(int index) override;
    void autoNoteDoubleTap(double beat, int step) override;
    void staffHoverChanged(bool hovered) override;
    void staffGoneWhileHovered() override;
    void hoveredNoteChanged(std::optional<int> note) override;
    void hoveredPitchChanged(std::optional<int> pitch) override;
    TupletBuildupController* tripletBuildup() const override { return tuplets_; }
    void endTripletEntry() override;
    void runAfterFrame(std::function<void()> work) override;

    // Pointer reports of the parts.
    void setEndBarlineHovered(bool hovered);
    void setStartBarlineHovered(bool hovered);
    void setStaffHovered(bool hovered);
    void chordRowHoverEntered();
    void chordRowHoverMoved(QPointF scenePos);
    void chordRowHoverLeft();
    bool isStaffHovered() const { return staffHovered_; }

    // The lead-in handle's drag (pointer x in scene coordinates).
    void tailHandlePressed(double x);
    void tailHandleMoved(double x);
    void tailHandleReleased();
    void setTailHandleHovered(bool hovered);
    bool tailHandleHovered() const { return tailHandleHovered_; }
    bool tailHandleDragging() const { return tailHandleDragging_; }

    // Runs `work` after the current frame while the item exists.
    void afterFrame(std::function<void()> work);

    // Geometry of the last build, in item coordinates.
    QRectF contentRect() const { return content_; }
    double pxPerBeat() const { return pxPerBeat_; }
    double chordRowTop() const; // top of the chord row's frame
    ChordsRowItem* chordsRow() const { return chordsRow_; }
    QRectF staffRowRect() const { return staffRow_; }
    // The staff row's layout of the last build (empty without a staff).
    const NotesRowLayout& notesRow() const { return notesRow_; }
    // The key context of the last build.
    int notesRowClefStepOffset() const { return keySig_.clefStepOffset; }
    int keyFlats() const { return keySig_.flats; }
    // The mouse's layer over the staff row; none in print, without a staff or without note adding.
    StaffClickLayer* clickLayer() const;
    // The flashed note name over the bar, while one is shown.
    NoteNameFlashItem* noteNameFlash() const { return flash_; }

  private:
    void handUp(QList<ChordBar> blocks, const BarPtr& from);
    void connectLiveResize();
    void onLiveTrailingChanged();
    void registerAfterFrame();
    void readScopes();
    void settingsChanged();
    void retext();
    void rebuild();
    void clearParts();
    void buildContainer();
    void buildOverlays();
    void placeNoteNameFlash();
    void placeOwnNotesBadges();
    void paintFrame(QPainter& p) const;
    void paintHidden(QPainter& p) const;
    NotesRowInput notesRowInput(const BeatSpacing& spacing) const;
    NotesRowMarks notesRowMarks() const;
    // The staff row's marks from the key over the music of the last build.
    void placeNotesRowMarks();
    // The marks changed from `previous`: what draws them follows.
    void updateOverlay(const BarMarks& previous);
    void placeClickLayer(const BeatSpacing& spacing, bool staff);

    BarKey key_;
    BarMarks marks_;
    std::shared_ptr<const BarCallbacks> callbacks_;
    SheetScopes scopes_;
    QSizeF size_{240, 160};
    int buildCount_ = 0;
    int overlayCount_ = 0;
    bool building_ = false;

    // Read from the scopes at the last build.
    bool print_ = false;
    PrintModeVariant look_ = PrintModeVariant::off;
    AppSettings settings_;
    StaffKeySig keySig_;
    bool diatonicPeek_ = false;
    std::optional<TupletBuildUp> tupletBuildUp_;
    TupletBuildupController* tuplets_ = nullptr;

    // State of the bar place.
    bool endBarlineHovered_ = false;
    bool startBarlineHovered_ = false;
    bool tailHandleHovered_ = false;
    bool tailHandleDragging_ = false;
    double dragOriginX_ = 0;
    double dragOriginBeats_ = 0;
    QList<QPointer<QObject>> editingChordFields_;
    bool staffHovered_ = false;
    bool chordRowHovered_ = false;
    bool chordRowHighlightSuppressed_ = false;
    std::optional<QPointF> suppressionOrigin_;
    bool resizing_ = false;
    BarPtr resizeSnapshot_;
    std::optional<double> liveTrailingBeats_;

    QPointer<LiveResizeNotifier> listenedLiveResize_;
    QMetaObject::Connection liveResizeConnection_;

    // Parts of the last build.
    QRectF content_;
    QRectF staffRow_;
    double pxPerBeat_ = 0;
    NotesRowInput notesRowIn_; // what the staff row was laid out from
    NotesRowLayout notesRow_;  // its music alone
    class StaffRowItem* staffRowItem_ = nullptr;
    ChordsRowItem* chordsRow_ = nullptr;
    DotsRowItem* dotsRow_ = nullptr;
    StaffClickLayer* clickLayer_ = nullptr; // kept across builds with its pointer and key state
    NoteNameFlashItem* flash_ = nullptr;    // kept while its serial stays, so its fade runs on
    // Kept across builds, so that a rebuild caused by their own hover leaves them hovered.
    class HoverStripItem* endStrip_ = nullptr;
    class HoverStripItem* startStrip_ = nullptr;
    // Among the parts: the notes badges, whose tooltips follow the language.
    class OwnNotesBadgeItem* ownNotesHelp_ = nullptr;
    class OwnNotesBadgeItem* ownNotesMark_ = nullptr;
    QList<QGraphicsItem*> parts_; // rebuilt with the bar; the chord row stays for its cells' state
};

} // namespace cv
