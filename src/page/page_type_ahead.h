#pragma once
// The page's side of typing ahead: from the click that opens a chord field until that field has the
// focus, the page's key handler holds every key instead of acting on it (no sheet shortcut fires, no
// letter is lost); the field replays them when it opens, and a field that never comes gives them
// back to the page's keyboard a few frames later.

#include "sheet/interaction/type_ahead.h"

#include <QObject>

class QEvent;

namespace cv {

class PageKeys;
class PageContext;

class PageTypeAhead : public QObject {
    Q_OBJECT
  public:
    PageTypeAhead(PageContext& page, PageKeys& keys);

    // A chord field of `bar` starting at `startBeat` is on its way / has the focus now.
    void await(AwaitedField field);
    void opened(AwaitedField field);
    bool awaiting() const { return ahead_.awaiting(); }

    // The first look at a key of the page's focus widget: true when it is held for a field.
    bool intercept(QEvent* event);

  private:
    void countFrame();
    void giveBack(const QList<HeldKey>& keys, bool mayHoldAgain);

    PageContext& page_;
    PageKeys& keys_;
    TypeAhead ahead_;
    bool counting_ = false;
    bool replaying_ = false; // a held key is on its way through the page's keyboard
};

} // namespace cv
