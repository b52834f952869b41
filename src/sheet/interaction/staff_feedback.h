#pragma once
// What a bar's staff shows of the pointer before a click: the grid, the target line, the translucent
// preview note with its ledger lines, the taken-slot dot, the move icon, triplet badges and the
// refusal glyph, the delete marker and cursor while Option is held, the arc of the tie or slur a
// Shift-click would set or remove, the hint to show and the pointer shape. Plain data, drawn by the
// click layer item; composed anew at every pointer move and modifier change.

#include "sheet/engrave/display_list.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/interaction/staff_click_rules.h"

#include <optional>

namespace cv {

enum class StaffHint { altAutoChord, shiftEnter, shiftClick };
enum class StaffPointerShape { hidden, hand };

struct StaffFeedbackInput {
    const StaffClickBar* bar = nullptr;
    std::optional<QPointF> pointer; // the layer's last pointer position
    StaffModifiers mods;
    double activeNoteValue = 1;
    int activeTupletRatio = 1;
    std::optional<TripletUnderWay> tripletHere;
    double gridSubdivisions = 2; // the setting itself
    bool showGrid = false;       // a chord resize runs or note edit mode is on
    bool chordResizing = false;
    double height = 100; // the layer's height
    NoteStyle noteStyle = NoteStyle::sebastian;
    const GlyphMetrics* metrics = nullptr;
    Argb accent = 0xFF3B82F6;
    Argb danger = 0xFFDC2626;
};

struct StaffFeedback {
    DisplayList items; // bottom to top
    std::optional<StaffHint> hint;
    QPointF hintAnchor;
    bool deleteCursor = false;
    StaffPointerShape pointerShape = StaffPointerShape::hidden;
    std::optional<TieArcPreview> arc;
    bool previewShown = false;
};

StaffFeedback composeStaffFeedback(const StaffFeedbackInput& in);

// The pieces, for the layers that draw them and for tests.
DisplayList staffGridItems(const StaffClickBar& b, double subdivisions, double top, double bottom,
                           bool chordResizing);
DisplayList previewLedgerItems(double x, int step, double middleY, Argb color);
DisplayList tieArcItems(const TieArcPreview& arc, Argb danger);
DisplayList deleteCursorItems(QPointF centre, Argb danger);
DisplayList tupletRejectItems(QPointF topLeft, Argb danger);
DisplayList tupletBadgeItems(QPointF topLeft, double opacity);
// Every item's alpha multiplied by `opacity`.
DisplayList faded(DisplayList items, double opacity);

} // namespace cv
