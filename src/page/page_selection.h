#pragma once
// The page's side of the selection: the chord blocks' requests (select, extend, clear, the arrows)
// run through the selection rules on the document's selection, and what the rules ask besides is
// carried out here (note edit mode ends, the step cursor goes, the sheet takes the focus). After
// every build the chord and bar selection is published: the tab's bars-selected flag, the engine's
// start beat and loop range.

#include "model/model_enums.h"
#include "sheet/edit/selection.h"

#include <QObject>
#include <QPointF>

namespace cv {

class PageContext;
struct NoteEntryState;
struct SelectionEffects;

class PageSelection : public QObject {
    Q_OBJECT
  public:
    PageSelection(PageContext& page, NoteEntryState& entry);

    void request(ChordRef ref, SelectionMode mode);
    void clear();
    void arrow(ChordRef from, bool backwards);
    void verticalArrow(ChordRef from, bool up);

    // Carries out what a selection rule answered.
    void apply(const SelectionEffects& effects);
    // The tab's flag, the engine's start beat and loop range follow the selection.
    void publish();
    // Before each build: single-item selections whose object the song no longer holds go.
    void songInstalled();

    // A press on the bare page selects a volta group or a barline under it (the second press of a
    // double click only in the repeat barline's zone); the click that follows clears the selections
    // unless the press took something.
    void sheetTapDown(QPointF scenePos, bool secondPress);
    void sheetTap();

  private:
    bool noteEditMode() const;
    PageContext& page_;
    NoteEntryState& entry_;
    bool tapConsumed_ = false; // the tap-down took the press: its tap does nothing more
};

} // namespace cv
