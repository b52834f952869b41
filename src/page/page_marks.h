#pragma once
// The page's marks over the bars: the segno, coda and Fine glyphs it places with their anchors, the
// handlers of those glyphs and of the lines' jump texts (hover, select, drag with re-anchoring,
// the delete menu), and the handlers of the section labels (select, edit in place, drag, hover,
// the size and edit menu).

#include "page/marker_glyphs.h"
#include "page/section_labels.h"
#include "sheet/interaction/marker_drag.h"
#include "sheet/interaction/selection_rules.h"

#include "widgets/popups.h"

#include <QObject>
#include <memory>

namespace cv {

class CvStrings;
class PageGeometry;

// The menu of a marker glyph: its delete entry.
std::vector<CvMenuEntry<QString>> markerMenuEntries(const CvStrings& strings, MarkerKind kind);
// The menu of a section label: the three sizes (the current one ticked), edit and delete.
std::vector<CvMenuEntry<QString>> sectionLabelMenuEntries(const CvStrings& strings, SectionLabelSize current);
class PageSheet;

class PageMarks : public QObject {
    Q_OBJECT
  public:
    explicit PageMarks(PageSheet& page);
    ~PageMarks() override;

    // Part of a build: places the glyphs of every shown bar's markers and their anchors.
    void place(const PageGeometry& geometry, bool print);
    MarkerGlyphLayer& glyphs();
    // What the lines give their jump texts and section labels.
    MarkerHandlers jumpHandlers();
    SectionLabelInputs sectionLabelInputs();
    TimerSource& timers();

    // Marker glyphs and jump texts.
    void selectMarker(std::optional<MarkerRef> marker);
    void setHoveredMarker(int bar, MarkerKind kind, bool hovering);
    void markerDragStart(int bar, MarkerKind kind);
    void markerDragUpdate(int bar, MarkerKind kind, QPointF delta);
    void markerDragEnd(int bar, MarkerKind kind);
    void showMarkerContextMenu(int bar, MarkerKind kind, QPoint windowPos);

    // Section labels.
    void selectSection(std::optional<int> bar);
    void setEditingSection(std::optional<int> bar);
    void sectionSubmit(int bar, const QString& text);
    void sectionCancel(int bar);
    void sectionHover(int bar, bool hovering);
    void sectionDragStart(int bar);
    void sectionDrag(int bar, QPointF delta, const QList<double>& edges);
    void showSectionContextMenu(int bar, QWidget* context, QPoint windowPos);

  private:
    MarkerHandlers glyphHandlers();
    MarkLine markLineOf(int bar) const;
    QWidget* menuContext() const;
    void applySelection(std::function<SelectionEffects(Selection&, bool noteEditMode)> rule);

    // The shown bars of the song that carry a segno, coda or fine, found once per song object.
    const QList<int>& markedBars();

    PageSheet& page_;
    std::unique_ptr<TimerSource> ownTimers_;
    std::unique_ptr<MarkerGlyphLayer> glyphs_;
    std::weak_ptr<const Song> markedSong_;
    QList<int> markedBars_;
};

} // namespace cv
