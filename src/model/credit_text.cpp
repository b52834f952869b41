#include "model/credit_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace cv {

QString creditOnOneLine(const QString& text) {
    // Every way a line may end: CR LF, LF, CR, vertical tab, form feed, next line and the line and
    // paragraph separators.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    if (!text.contains(lineEnd)) return text;
    QStringList lines;
    for (const QString& line : text.split(lineEnd)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    return lines.join(QString::fromUtf16(kCreditLineSeparator));
}

} // namespace cv
