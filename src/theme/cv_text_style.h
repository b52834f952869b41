#pragma once
// Text styles in logical pixels, and the UI font with its fallbacks. A style without families takes
// the UI font, so every text of the application falls back the same way.

#include <QColor>
#include <QFont>
#include <QStringList>

namespace cv {

struct CvTextStyle {
    QColor color;
    double size = 14;      // font size in logical pixels
    double lineHeight = 0; // line box as a multiple of size; 0 takes the font's own height
    QStringList families;  // empty: the UI font with its fallbacks
    int weight = QFont::Normal;
    double letterSpacing = 0; // logical pixels between letters
    bool italic = false;

    QFont font() const;
    // Height of one line box.
    double lineBox() const;
    // Where the baseline of a line lies below the top of its line box: extra leading is shared
    // evenly above and below the glyphs.
    double baselineInBox() const;

    CvTextStyle withColor(const QColor& c) const {
        CvTextStyle s = *this;
        s.color = c;
        return s;
    }
    CvTextStyle withSize(double px) const {
        CvTextStyle s = *this;
        s.size = px;
        return s;
    }
    bool operator==(const CvTextStyle&) const = default;
};

// A font of `px` logical pixels. Qt only takes whole pixel sizes, so sizes go in as points at the
// screen's logical resolution, which keeps fractional sizes such as 12.5.
QFont cvFont(const QStringList& families, double px, int weight = QFont::Normal);

class CvTextStyles {
  public:
    CvTextStyles() = delete;

    // "IBM Plex Sans", then the families that carry the symbols and emoji it lacks.
    static QStringList uiFamilies();
    static QFont uiFont(double px);
    // "IBM Plex Mono" (the status bar, key caps, the chord-types list), then the symbol families.
    static QStringList monoFamilies();
    static QFont monoFont(double px);

    // Rows of the window chrome's menus: the scheme's text colour, 11 px, line height 1.2.
    static CvTextStyle chromeMenuItem();
};

} // namespace cv
