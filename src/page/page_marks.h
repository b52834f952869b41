#pragma once
// The page's marks over the bars: the segno, coda and Fine glyphs it places with their anchors, the
// handlers of those glyphs and of the lines' jump texts (hover, select, drag with re-anchoring,
// the delete menu), and the handlers of the section labels (select, edit in place, drag, hover,
// the size and edit menu).

#include "model/bars_where.h"
#include "model/marker_kind.h"
#include "page/marker_glyphs.h"
#include "page/section_labels.h"
#include "sheet/edit/bar_renumbering.h"
#include "sheet/interaction/marker_drag.h"
#include "sheet/interaction/selection_rules.h"

#include "widgets/popups.h"

#include <QObject>
#include <memory>
#include <optional>

namespace cv {

class CvStrings;
class PageGeometry;

// The menu of a marker glyph: its delete entry.
std::vector<CvMenuEntry<QString>> markerMenuEntries(const CvStrings& strings, MarkerKind kind);
// The menu of a section label: the three sizes (the current one ticked), edit and delete.
std::vector<CvMenuEntry<QString>> sectionLabelMenuEntries(const CvStrings& strings, SectionLabelSize current);
class PageContext;

// The marker and the section label that are hovered, dragged or being edited.
struct MarksState {
    std::optional<MarkerRef> lastPlacedMarker;
    std::optional<MarkerRef> hoveredMarker;
    bool markerDragging = false;
    std::optional<int> editingSection;
    std::optional<int> hoveredSection;
};

// The host of the glyphs and of the section labels; the lines' jump texts reach it without hover.
class PageMarks : public QObject, public MarkerHost, public SectionLabelHost {
    Q_OBJECT
  public:
    explicit PageMarks(PageContext& page);
    ~PageMarks() override;

    // Part of a build: places the glyphs of every shown bar's markers and their anchors.
    void place(const PageGeometry& geometry, bool print);
    MarkerGlyphLayer& glyphs();
    // What the lines give their jump texts and section labels.
    HostRef<MarkerHost> jumpHost();
    SectionLabelInputs sectionLabelInputs();
    TimerSource& timers();

    // Marker glyphs and jump texts.
    void selectMarker(std::optional<MarkerRef> marker);
    void setHoveredMarker(int bar, MarkerKind kind, bool hovering);
    void markerTap(int bar, MarkerKind kind) override;
    void markerDragStart(int bar, MarkerKind kind) override;
    void markerDragUpdate(int bar, MarkerKind kind, QPointF delta) override;
    void markerDragEnd(int bar, MarkerKind kind) override;
    void showMarkerContextMenu(int bar, MarkerKind kind, QPoint windowPos) override;
    void markerHoverChanged(int bar, MarkerKind kind, bool hovered) override;

    // Section labels.
    void selectSection(std::optional<int> bar);
    void sectionTap(int bar) override;
    void setEditingSection(std::optional<int> bar) override;
    void sectionSubmit(int bar, const QString& text) override;
    void sectionCancel(int bar) override;
    void sectionHover(int bar, bool hovering) override;
    void sectionDragStart(int bar) override;
    void sectionDrag(int bar, QPointF delta, const QList<double>& edges) override;
    void showSectionContextMenu(int bar, QWidget* context, QPoint windowPos) override;
    void sectionEditorFocused(int bar) override;

    const MarksState& state() const { return state_; }
    MarksState& state() { return state_; }
    // Bars were inserted or deleted: the markers and labels follow their bars.
    void renumberBars(const BarIndexMap& map);

  private:
    MarkLine markLineOf(int bar) const;
    QWidget* menuContext() const;
    void applySelection(std::function<SelectionEffects(Selection&, bool noteEditMode)> rule);

    // The shown bars of the song that carry a segno, coda or fine, found once per song object.
    const QList<int>& markedBars();

    PageContext& page_;
    MarksState state_;
    std::unique_ptr<TimerSource> ownTimers_;
    std::unique_ptr<MarkerGlyphLayer> glyphs_;
    // The jump texts' host: every marker call but hover, which only the glyphs show.
    class JumpTextHost final : public MarkerHost {
      public:
        explicit JumpTextHost(PageMarks& marks) : marks_(marks) {}
        void markerTap(int bar, MarkerKind kind) override { marks_.markerTap(bar, kind); }
        void showMarkerContextMenu(int bar, MarkerKind kind, QPoint at) override {
            marks_.showMarkerContextMenu(bar, kind, at);
        }
        void markerDragStart(int bar, MarkerKind kind) override { marks_.markerDragStart(bar, kind); }
        void markerDragUpdate(int bar, MarkerKind kind, QPointF delta) override {
            marks_.markerDragUpdate(bar, kind, delta);
        }
        void markerDragEnd(int bar, MarkerKind kind) override { marks_.markerDragEnd(bar, kind); }

      private:
        PageMarks& marks_;
    };
    JumpTextHost jumpHost_{*this};
    // The shown bars with a segno, coda or fine.
    BarsWhere markedBars_{
        [](const Bar& b) { return !b.hidden && (b.segnoMarker || b.codaMarker || b.fineMarker); }};
};

} // namespace cv
