#pragma once
// Colours of the chord boxes, bar boxes, free texts and section labels of the sheet.

#include "settings/app_settings.h"
#include "theme/cv_scheme.h"

namespace cv {

struct ChordColors {
    QColor fill; // the light colour
    QColor border;
    QColor dark; // lower end of the gradient
};

constexpr ChordColors chordColorsFor(ChordColorPreset preset) {
    switch (preset) {
    case ChordColorPreset::warmSand:
        return {argb(0xFFF2EEDA), argb(0xFFB8AE94), argb(0xFFDDD2BC)};
    case ChordColorPreset::sageMint:
        return {argb(0xFFEAEFE5), argb(0xFF94A597), argb(0xFFB9C8BC)};
    case ChordColorPreset::blaugrau:
        break;
    }
    return {argb(0xFFCFD8E5), argb(0xFF6E7689), argb(0xFFACB8D2)};
}

} // namespace cv
