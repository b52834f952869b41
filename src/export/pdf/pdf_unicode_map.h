#pragma once
// The text map (ToUnicode CMap) of the header and footer fonts. libharu's UTF-8 fonts use the
// UTF-16 code unit of a character as its code in the page's text, but the map libharu writes
// beside them is not one PDF readers accept, so copying and searching rested on each reader's
// guesses. This map states the characters of every code: the code itself, except the Arabic
// presentation forms (contextual shapes written in place of plain letters), which copy as the
// letters they show.

#include <QByteArray>

namespace cv {

// The CMap program for two-byte codes 0000..FFFF (surrogate codes map to nothing).
QByteArray pdfUnicodeCMap();

} // namespace cv
