#pragma once
// The page's own fields beside the document (song, stacks, selections live in EditDocument): the
// gesture and tool state, note entry, recording, playback follow and the
// layout snapshot of the step cursor. Plain data with their starting values; the page and its
// interaction code change them.

#include "model/marker_kind.h"
#include "model/volta.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/edit/selection.h"
#include "sheet/interaction/step_cursor_rules.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace cv {

// The note name shown for a moment beside a note of a bar.
struct NoteNameFlashAt {
    int bar = 0;
    double beat = 0;
    QString text;
    int generation = 0;
};

struct PageState {
    // Bars that showed the product-word celebration, and chord fields being edited.
    QSet<int> smileyBars;
    QList<ChordRef> openChordFields;

    // Rubber band and bar-range drags.
    std::optional<QPointF> rubberbandOrigin;
    std::optional<QPointF> rubberbandCurrent;
    std::optional<QPointF> lastDragGlobalPosition;
    bool barDragSelecting = false;
    std::optional<int> barDragAnchorBar;
    std::optional<int> barDragCurrentBar;
    std::optional<QList<int>> rubberbandBaseBars;
    std::optional<QList<int>> rubberbandBaseRepeatBars;
    bool tapConsumed = false;

    // Bar-click mode and the keyboard bar marking.
    bool taktKlickModus = false;
    std::optional<int> lastClickedBar;
    std::optional<int> barMarkAnchor;
    std::optional<int> barMarkHead;

    // Step cursor and note entry.
    std::optional<QPointF> kompassPosition;
    bool kompassParked = false;
    QSet<int> hoveredBars;
    std::optional<NoteRef> lastSelectedNote;
    std::optional<NoteRef> hoveredNote;
    std::optional<NoteNameFlashAt> noteNameFlash;
    int noteNameFlashGeneration = 0;
    std::optional<StepCursor> stepCursor;
    std::optional<PendingAccidental> cursorAccidental; // only for the position it was set at

    // Free texts.
    std::optional<QString> editingFreeTextId;
    std::optional<QString> hoveredFreeTextId;
    std::optional<QPointF> textToolPointer;
    std::optional<QString> draggedFreeTextId;

    // Markers, sections and voltas.
    std::optional<MarkerRef> lastPlacedMarker;
    std::optional<MarkerRef> hoveredMarker;
    bool markerDragging = false;
    std::optional<int> editingSection;
    std::optional<int> hoveredSection;
    std::optional<QPointF> voltaToolPointer;
    std::optional<QPointF> sectionToolPointer;
    std::optional<QPointF> markerToolPointer;
    std::optional<int> voltaToolStartBar;
    std::optional<int> voltaToolEndBar;
    std::optional<QString> voltaToolStatus;
    VoltaPairPtr refusedVolta;

    // Live recording.
    bool recordArmed = false;
    QList<std::pair<int, double>> heldPitches; // pitch and start beat, in the order pressed
    bool takeUndoPushed = false;
    std::optional<double> lastRecordedEnd;

    // Playback: the start triangle, the cursor and what the follow scrolled to last.
    bool wasPlaying = false;
    std::optional<QPointF> startTriangle;
    double audioCursorBeat = -1.0;
    int followBar = -1;
    int followLine = -1;
    double followX = 0.0;

    // The step cursor's snapshot of the layout.
    QList<double> cursorLineTops;
    QList<double> cursorBarWidths;
    QList<double> cursorHeaderWidths;
    double cursorLeftPad = 88.0;
    double cursorBarHeight = 82.0;
    // The column the snapshot was taken from, and the lines that reported a new layout since: while
    // the column stays, only those lines are taken again.
    std::shared_ptr<const void> cursorSnapshotColumn;
    QSet<int> cursorSnapshotStaleLines;
};

// The pending accidental when it belongs to where the step cursor stands now.
inline std::optional<int> cursorAccidentalShown(const PageState& s) {
    if (!s.stepCursor) return std::nullopt;
    return pendingAccidentalAt(s.cursorAccidental, s.stepCursor->bar, s.stepCursor->step, s.stepCursor->beat);
}

} // namespace cv
