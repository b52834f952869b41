#pragma once
// The bars a line shows without their notes in chord-notes mode: one copy per place, kept while its
// source stays the same object, so the bar's key stays equal across rebuilds.

#include "model/bar.h"

#include <QList>
#include <utility>

namespace cv {

// The bars a line shows: each bar itself, or in chord-notes mode a copy without notes.
class DisplayBars {
  public:
    // Bar i as the line shows it: the bar itself, or in chord-notes mode a copy without notes.
    BarPtr shown(int i, const BarPtr& source, bool chordNotesMode);

  private:
    QList<std::pair<BarPtr, BarPtr>> copies_; // per local index: (copy, source)
};

} // namespace cv
