#pragma once
// Text measurement for the engraving geometry, from the registered fonts.

#include "sheet/engrave/barlines.h"
#include "sheet/engrave/chord_typesetting.h"

namespace cv {

// Width and height of a text in a family (empty: IBM Plex Sans) at a pixel size and weight.
QSizeF measureText(const QString& text, const QString& family, double size, int weight);
RunMeasure qtRunMeasure();
TextMeasure qtTextMeasure(const QString& family);

} // namespace cv
