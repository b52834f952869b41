/*
 * Measures text with Qt's font metrics and wraps that measurement as callables for the layout
 * code.
 */
#include "sheet/engrave/paint/text_measure.h"

#include <QFont>
#include <QFontMetricsF>

namespace cv {

QSizeF measureText(const QString& text, const QString& family, double size, int weight) {
    QFont f(family.isEmpty() ? QStringLiteral("IBM Plex Sans") : family);
    // Qt rejects pixel sizes of zero or less, so 0.3 becomes 1.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    const QFontMetricsF fm(f);
    return QSizeF(fm.horizontalAdvance(text), fm.height());
}

RunMeasure qtRunMeasure() {
    return &measureText;
}

TextMeasure qtTextMeasure(const QString& family) {
    // The family is captured by value, so the callable outlives the argument.
    return [family](const QString& text, double size, int weight) {
        return measureText(text, family, size, weight);
    };
}

} // namespace cv
