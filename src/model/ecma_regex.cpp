/*
 * Builds and compiles patterns; caseless spells out both cases per ASCII letter, so no
 * case-folding option is needed.
 */
#include "model/ecma_regex.h"

namespace cv::ecma {

QString caseless(QLatin1StringView word) {
    QString out;
    for (const QChar c : QString(word)) {
        if (c.isLetter() && c.unicode() < 128) {
            out += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        } else {
            out += QRegularExpression::escape(QString(c));
        }
    }
    return out;
}

QRegularExpression compile(const QString& pattern) {
    QRegularExpression re(pattern);
    Q_ASSERT_X(re.isValid(), "ecma::compile", qPrintable(re.errorString()));
    // Compiles now rather than during the first matches.
    re.optimize();
    return re;
}

} // namespace cv::ecma
