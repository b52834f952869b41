#pragma once
// The product's logo, drawn by our own code: a tile with a chord box over a staff and a note. The
// picture files in assets/logo are renderings of it; the program shows those.

#include <QImage>
#include <QRectF>

class QPainter;

namespace cv {

// Paints the logo tile into the square `box`.
void paintCorvantisLogo(QPainter& p, const QRectF& box);
// The logo rendered at `size` pixels square on a transparent ground.
QImage renderCorvantisLogo(int size);
// The shipped pictures: the application icon and the mark beside the word mark; null when missing.
QImage corvantisIcon();
QImage corvantisMark();

} // namespace cv
