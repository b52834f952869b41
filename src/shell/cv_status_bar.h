#pragma once
// The bar along the bottom of the window: 20 pixels high in the bar colour with a line along its
// top edge, showing the product name and version at its right end.

#include <QWidget>

namespace cv {

class CvStatusBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 20;
    static constexpr int kPadding = 12;

    explicit CvStatusBar(QWidget* parent = nullptr);

    static QString itemText();
    static QFont itemFont();
    static QColor itemColor();

  protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace cv
