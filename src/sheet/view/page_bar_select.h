#pragma once
// Whole bars selected on the page: the keyboard bar marking ("<", ">", "≤", "≥").

#include <QObject>

namespace cv {

class PageSheet;

class PageBarSelect : public QObject {
    Q_OBJECT
  public:
    explicit PageBarSelect(PageSheet& page);

    // One markable bar back (-1) or forward (+1), extending the marking or moving it; the head bar
    // is scrolled into view.
    void startBarMarkMove(int direction, bool extend = false);

  private:
    bool noteEditMode() const;
    void scrollBarIntoView(int bar);
    PageSheet& page_;
};

} // namespace cv
