#pragma once
// The pixels of one PDF slice: tens of megabytes written once right after they are had, so they
// come from large memory (huge pages where the system offers them).

#include <QImage>

namespace cv {

// A `width` × `height` RGB32 image, uninitialised; null when the memory cannot be had.
QImage pdfSliceImage(int width, int height);

} // namespace cv
