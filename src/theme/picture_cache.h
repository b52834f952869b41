#pragma once
// Pictures of what a painter paints again and again at the same zoom and place (glyphs and names,
// boxes, shadows, icons): made once and blitted from then on, from one store keyed by bytes and
// bounded in kept_store.h.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QVarLengthArray>
#include <functional>

class QBrush;
class QPainter;
class QString;

namespace cv {

// The bytes that name a look, appended field by field (a data stream took longer to write a
// gradient brush than the blit it keys); a glyph's look stays on the stack.
class PictureLook {
  public:
    PictureLook& operator<<(double v);
    PictureLook& operator<<(int v);
    PictureLook& operator<<(unsigned v);
    PictureLook& operator<<(bool v) { return *this << int(v); }
    PictureLook& operator<<(const QPointF& p) { return *this << p.x() << p.y(); }
    PictureLook& operator<<(const QRectF& r);
    PictureLook& operator<<(const QString& s);
    PictureLook& operator<<(const QBrush& b);
    PictureLook& operator<<(QByteArrayView b);
    QByteArrayView view() const { return QByteArrayView(bytes_.constData(), bytes_.size()); }
    QByteArray bytes() const { return view().toByteArray(); }

  private:
    void append(const void* data, qsizetype size);

    QVarLengthArray<char, 256> bytes_;
};

// A picture to paint where the painter stands.
struct PictureRequest {
    // Everything besides the place that decides what `paint` draws.
    QByteArrayView look;
    // The point, in the painter's coordinates, the picture stands on.
    QPointF origin;
    // What `paint` covers, relative to `origin`.
    QRectF extent;
    // Device pixels a side beyond which the caller paints directly.
    double largest = 1024;
    // One fill: blitted at the painter's opacity it blends as filling at that opacity would. A picture
    // of several strokes and fills blends their overlaps apart from painting each at the opacity.
    // At full opacity the blit leaves the very pixels of the fill, so the first time a look is asked
    // for at a place the caller fills (paintPicture answers false), and the picture comes the next time.
    bool oneFill = false;
};

// Paints `paint` (drawing in the painter's current coordinates) from a kept picture where the painter
// draws into a raster device with no more than a scale and a move. A picture is made at the same
// offset within a device pixel as the place it is blitted to, so it holds the pixels painting there
// leaves (up to the rounding of one blend). Answers false where it painted nothing: then paint
// directly.
bool paintPicture(QPainter& p, const PictureRequest& request, const std::function<void(QPainter&)>& paint);

// A picture of `area` (boxes, their borders and fills): `look` names everything besides the area
// that decides what `paint` draws.
bool paintKeptPicture(QPainter& p, const QRectF& area, QByteArrayView look,
                      const std::function<void(QPainter&)>& paint);

// Pictures that stand on no painter's grid (a shadow made at the widget's size, an icon at its
// pixels), in the same store: the kept one for `key`, or a null image.
QImage keptImage(const QByteArray& key);
void keepImage(const QByteArray& key, const QImage& image);

} // namespace cv
