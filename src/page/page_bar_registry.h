#pragma once
// What the page keeps of the bars its lines report: their views by song index, their open chord
// fields and their beat anchors; and the bar operations the chord menu hands over to. The page
// implements it; the bar host passes the bars' reports on.

#include "sheet/edit/selection.h"
#include "sheet/engrave/notes_row.h"

#include <QList>

class QObject;

namespace cv {

struct ChordMenuDelegates;

class PageBarRegistry {
  public:
    virtual ~PageBarRegistry() = default;

    // A newer registration of an index wins.
    virtual void registerBar(int bar, QObject* view) = 0;
    virtual void unregisterBar(int bar, QObject* view) = 0;
    virtual void registerChordField(ChordRef ref, QObject* field) = 0;
    virtual void unregisterChordField(ChordRef ref, QObject* field) = 0;
    virtual void handleBeatAnchors(int bar, QList<BeatAnchor> anchors) = 0;
    virtual ChordMenuDelegates chordMenuDelegates() = 0;
};

} // namespace cv
