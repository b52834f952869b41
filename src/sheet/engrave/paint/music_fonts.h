#pragma once
// The music and text fonts that the build fetches into build/fonts, registered with the application
// under the family names the engraving asks for.

#include "sheet/engrave/glyph_metrics.h"

#include <QString>
#include <QStringList>

namespace cv {

// The folder holding the fetched fonts: $CV_FONT_DIR when set, else the nearest "fonts" folder beside
// or above the executable.
QString defaultFontFolder();

// Registers every font file of the folder and maps the engraving's family names onto the families the
// files declare. Answers the files that could not be registered, the music font among them when the
// folder lacks it; a missing folder answers itself.
QStringList registerMusicFonts(const QString& folder);

// Grows with every registration: what was drawn from fonts before may resolve differently after.
int fontRegistrations();

// The glyph metrics of the music fonts in the default font folder, read once on first use.
const GlyphMetrics& musicFontMetrics();

} // namespace cv
