#pragma once
// The sheet's own context menus: a secondary press that no item took opens the volta menu over a
// bracket, the barline menu at a special barline, the bar menu on a bar, or the panel that appends
// lines below the last one. Every song change comes after a choice, as one undo step, and the
// keyboard focus goes back to the sheet.

#include "model/song.h"
#include "settings/app_settings.h"
#include "sheet/edit/bar_content_ops.h"
#include "sheet/interaction/sheet_menus.h"
#include "widgets/popups.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <functional>

class QWidget;

namespace cv {

class PageSelection;
class PageDialogs;

class CvStrings;
class PageContext;

// The popup entries of the bar menu's rows with the catalogue's texts and their glyphs.
std::vector<CvMenuEntry<BarOpRequest>> barMenuEntries(const QList<BarMenuRow>& rows, const CvStrings& strings,
                                                      NoteStyle style);

class PageSheetMenus : public QObject {
    Q_OBJECT
  public:
    PageSheetMenus(PageContext& page, PageDialogs& dialogs, PageSelection& selection);

    // A secondary press at a page point, with its screen position.
    void onSheetRightClick(QPointF page, QPoint global);

    void showBarMenu(int bar, QPoint global);
    void showBarlineMenu(int bar, Barline barline, QPoint global);
    void showVoltaMenu(VoltaPairPtr pair, QPoint global);
    void showEndInsertPanel(QPoint global);

    // Carries out a bar menu choice; `count` is what the count field says for the insert entries.
    void applyBarChoice(const BarOpRequest& request, int count);

    // A secondary press in note edit mode leaves the step cursor instead of opening a menu.
    std::function<void()> leaveStepCursor;

  private:
    QWidget* context() const;
    QPointF anchorFor(QWidget* context, QPoint global) const;
    void reclaimFocus();
    void focusIfMounted();
    bool noteEditMode() const;
    PageContext& page_;
    PageSelection& selection_;
    PageDialogs& dialogs_;
};

} // namespace cv
