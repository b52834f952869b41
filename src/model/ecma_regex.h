#pragma once
// Regular expressions with JavaScript (ECMAScript) meaning on top of QRegularExpression (PCRE2).
// PCRE2 differs in a few places that matter to us: "\s" there is ASCII-only, "$" also matches before a
// final newline, and caseless matching folds some non-ASCII letters onto ASCII ones (U+017F onto "s").
// Patterns built here avoid those differences; "\d" is ASCII in both as long as Unicode properties are off.

#include <QLatin1StringView>
#include <QRegularExpression>
#include <QString>
#include <optional>

namespace cv::ecma {

// Character class equal to ECMAScript's "\s" (white space and line terminators).
inline QString whitespaceClass() {
    return QStringLiteral(R"([\t\n\x{0B}\f\r \x{A0}\x{FEFF}\x{2028}\x{2029}\p{Zs}])");
}

// Pattern matching an ASCII word in any letter case, as the ECMAScript "i" flag does for ASCII text:
// "sus" gives "[sS][uU][sS]". Non-letters are escaped.
QString caseless(QLatin1StringView word);

// A compiled pattern, ready for use from several threads (compiled and JIT-optimised at once).
QRegularExpression compile(const QString& pattern);

// Replaces every match of re in text, left to right, with what replacement returns for it.
template <typename Fn>
QString replaceAll(const QString& text, const QRegularExpression& re, Fn&& replacement) {
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    if (!it.hasNext()) return text;
    QString out;
    out.reserve(text.size() + 8);
    qsizetype done = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(done, m.capturedStart(0) - done);
        out += replacement(m);
        done = m.capturedEnd(0);
    }
    out += QStringView(text).mid(done);
    return out;
}

// Group n of a match, or none when the group did not take part.
inline std::optional<QString> group(const QRegularExpressionMatch& m, int n) {
    if (!m.hasCaptured(n)) return std::nullopt;
    return m.captured(n);
}

} // namespace cv::ecma
