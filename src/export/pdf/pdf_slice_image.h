#pragma once
// The pixels of one PDF slice. A slice is tens of megabytes written once right after it is
// allocated, and fresh memory costs a page fault per small page on first touch (on a virtual
// machine with shadow page tables, more than filling and encoding the slice together). Where the
// system offers it, a slice's memory is therefore asked for in huge pages.

#include <QImage>

namespace cv {

// A `width` × `height` RGB32 image, uninitialised; null when the memory cannot be had.
QImage pdfSliceImage(int width, int height);

} // namespace cv
