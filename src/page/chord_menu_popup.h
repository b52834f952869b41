#pragma once
// The chord row's context menu on the sheet: the rows of the chord menu as popup entries with the
// catalogue's texts, this platform's shortcut labels and their small glyphs, opened at the pointer
// on the sheet surface; the chosen action goes to `onSelected` once the menu has closed.

#include "model/model_enums.h"
#include "sheet/interaction/chord_menu.h"
#include "widgets/popups.h"

#include <QPointF>
#include <functional>
#include <vector>

class QGraphicsItem;

namespace cv {

class CvStrings;

// The popup entries of the chord menu for `context`.
std::vector<CvMenuEntry<ChordAction>> chordMenuEntries(const ChordMenuContext& context,
                                                       const CvStrings& strings);

// Opens the menu over the window of the view that shows `from`, at `screenPos`. Nothing opens when no
// view shows the item.
void showChordContextMenu(QGraphicsItem* from, QPointF screenPos, const ChordMenuContext& context,
                          const CvStrings& strings, std::function<void(ChordAction)> onSelected);

} // namespace cv
