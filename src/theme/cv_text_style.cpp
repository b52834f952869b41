/*
 * Turns styles given in logical pixels into Qt fonts and works out where a line's baseline falls.
 * The font builders go through cvFont, which converts the unit and fills in missing families;
 * CvTextStyle::font then adds spacing and italics. The measurements build their font anew from the
 * style whenever they need one.
 */
#include "theme/cv_text_style.h"

#include "theme/cv_colors.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

namespace cv {

namespace {

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The 96 keeps the division in cvFont valid while there is no screen.
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

QFont cvFont(const QStringList& families, double px, int weight) {
    QFont f;
    f.setFamilies(families.isEmpty() ? CvTextStyles::uiFamilies() : families);
    // At 96 dpi, 12.5 px becomes 9.375 points.
    f.setPointSizeF(px * 72.0 / logicalDpi());
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont CvTextStyle::font() const {
    QFont f = cvFont(families, size, weight);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setItalic(italic);
    return f;
}

double CvTextStyle::lineBox() const {
    if (lineHeight > 0) return size * lineHeight;
    return QFontMetricsF(font()).height();
}

double CvTextStyle::baselineInBox() const {
    const QFontMetricsF fm(font());
    // With ascent 10, descent 4 and a box of 12 the leading is -2: the baseline lies at 9 and the
    // glyphs overhang by 1 above and below.
    return (lineBox() - fm.ascent() - fm.descent()) / 2.0 + fm.ascent();
}

QStringList CvTextStyles::uiFamilies() {
    // The Apple families serve on macOS; elsewhere the system's own fallback finds symbols and
    // emoji. An emoji face in this list would become the primary font wherever IBM Plex Sans is missing.
    return {QStringLiteral("IBM Plex Sans"), QStringLiteral("Apple Symbols"),
            QStringLiteral("Apple Color Emoji")};
}

QFont CvTextStyles::uiFont(double px) {
    return cvFont(uiFamilies(), px);
}

QStringList CvTextStyles::monoFamilies() {
    return {QStringLiteral("IBM Plex Mono"), QStringLiteral("Apple Symbols"),
            QStringLiteral("Apple Color Emoji")};
}

QFont CvTextStyles::monoFont(double px) {
    QFont f = cvFont(monoFamilies(), px);
    // The hint steers Qt to a fixed-width substitute when the listed families are not installed.
    f.setStyleHint(QFont::Monospace);
    return f;
}

CvTextStyle CvTextStyles::chromeMenuItem() {
    return {.color = CvColors::text(), .size = 11, .lineHeight = 1.2};
}

} // namespace cv
