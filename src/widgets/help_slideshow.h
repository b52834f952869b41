#pragma once
// The small modal slideshow that explains note-edit mode ("Kompass") in eleven slides. Its texts are
// German in every language of the interface. It lies over the whole window on the window's modal
// host; Escape or a click beside the card closes it.

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace cv {

struct HelpSlide {
    QString title;
    QString body;
    std::optional<QString> imageBase; // picture path without its extension
    // Draws the picture instead of an image, into a box of the given size.
    std::function<void(QPainter&, const QSizeF&)> builder;
};

// The eleven slides of note-edit mode.
const std::vector<HelpSlide>& kompassHelpSlides();

// Loads a picture by its path below the application's bundle (the library's resources first); a null
// image when there is none.
using SlideImageLoader = std::function<QImage(const QString& path)>;
QImage loadBundledImage(const QString& path);

class HelpSlideshow;

// Lays the slideshow over `view`'s window, starting at the first slide; `onClosed` runs once when it
// closes, after it was taken off the screen. Answers the slideshow for callers and tests.
HelpSlideshow* showHelpSlideshow(QWidget* view, std::vector<HelpSlide> slides,
                                 std::function<void()> onClosed = {},
                                 SlideImageLoader loader = loadBundledImage);

class HelpSlideshow : public QWidget {
    Q_OBJECT
  public:
    // `onClosed` runs on the first close.
    HelpSlideshow(std::vector<HelpSlide> slides, std::function<void()> onClosed, SlideImageLoader loader);

    int index() const { return index_; }
    int count() const { return static_cast<int>(slides_.size()); }
    QString positionText() const;
    QRect cardRect() const;
    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }
    // Completes once; later calls do nothing.
    void close();

    void showNext();
    void showPrevious();

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void layoutCard();
    void slideChanged();
    QImage pictureOf(int index) const;

    std::vector<HelpSlide> slides_;
    std::function<void()> onClosed_;
    SlideImageLoader loader_;
    int index_ = 0;
    bool closed_ = false;
    QAbstractButton* previous_;
    QAbstractButton* next_;
    mutable std::vector<std::optional<QImage>> pictures_; // loaded on first show
};

} // namespace cv
