#pragma once
// Shapes a sheet repaints again and again at the same zoom and place (boxes, their borders and fills)
// are painted once into a picture and blitted from then on.

#include <QByteArray>
#include <QRectF>
#include <functional>

class QBrush;
class QPainter;
class QString;

namespace cv {

// The bytes that name a look, appended field by field (a data stream took longer to write a
// gradient brush than the blit it keys).
class PictureLook {
  public:
    PictureLook& operator<<(double v);
    PictureLook& operator<<(int v);
    PictureLook& operator<<(unsigned v);
    PictureLook& operator<<(bool v) { return *this << int(v); }
    PictureLook& operator<<(const QRectF& r);
    PictureLook& operator<<(const QString& s);
    PictureLook& operator<<(const QBrush& b);
    const QByteArray& bytes() const { return bytes_; }

  private:
    QByteArray bytes_;
};

// Paints `paint` (drawing in the painter's current coordinates, inside `area`) from a kept picture
// where the painter draws into a raster device with no more than a scale and a move. `look` names
// everything besides `area` that decides what `paint` draws. A picture is made at the same offset
// within a device pixel as the place it is blitted to, so it holds the pixels painting there leaves
// (up to the rounding of one blend). Answers false where it painted nothing: then paint directly.
bool paintKeptPicture(QPainter& p, const QRectF& area, const QByteArray& look,
                      const std::function<void(QPainter&)>& paint);

} // namespace cv
