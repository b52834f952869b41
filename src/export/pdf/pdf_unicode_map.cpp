#include "export/pdf/pdf_unicode_map.h"

#include <QChar>
#include <QList>
#include <QString>

namespace cv {

namespace {

QByteArray hex16(char16_t unit) {
    return QByteArray::number(unit, 16).toUpper().rightJustified(4, '0');
}

QByteArray hexText(const QString& text) {
    QByteArray out;
    for (const QChar c : text)
        out += hex16(c.unicode());
    return out;
}

// A presentation form's plain letters; empty for any other character.
QString plainLettersOf(char16_t code) {
    const QChar c(code);
    switch (c.decompositionTag()) {
    case QChar::Initial:
    case QChar::Medial:
    case QChar::Final:
    case QChar::Isolated:
        return c.decomposition();
    default:
        return {};
    }
}

// CMap operators take at most 100 entries each.
constexpr int kUnicodeMapBlock = 100;

void appendBlocks(QByteArray& out, const QList<QByteArray>& entries, const char* begin, const char* end) {
    for (qsizetype i = 0; i < entries.size(); i += kUnicodeMapBlock) {
        const qsizetype n = std::min<qsizetype>(kUnicodeMapBlock, entries.size() - i);
        out += QByteArray::number(n) + ' ' + begin + '\n';
        for (qsizetype j = i; j < i + n; ++j)
            out += entries[j] + '\n';
        out += QByteArray(end) + '\n';
    }
}

QByteArray buildUnicodeCMapProgram() {
    // A range may only vary in its last byte: one range per high byte, except where a high byte
    // holds presentation forms (those go one by one) and the surrogate codes (no character).
    QList<QByteArray> ranges;
    QList<QByteArray> singles;
    for (int high = 0; high < 256; ++high) {
        const char16_t first = char16_t(high << 8);
        if (QChar::isSurrogate(first)) continue;
        bool forms = false;
        for (int low = 0; low < 256 && !forms; ++low)
            forms = !plainLettersOf(char16_t(first | low)).isEmpty();
        if (!forms) {
            ranges << "<" + hex16(first) + "> <" + hex16(char16_t(first | 0xFF)) + "> <" + hex16(first) + ">";
            continue;
        }
        for (int low = 0; low < 256; ++low) {
            const char16_t code = char16_t(first | low);
            const QString letters = plainLettersOf(code);
            singles << "<" + hex16(code) + "> <" + (letters.isEmpty() ? hex16(code) : hexText(letters)) + ">";
        }
    }
    QByteArray out = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    appendBlocks(out, ranges, "beginbfrange", "endbfrange");
    appendBlocks(out, singles, "beginbfchar", "endbfchar");
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

} // namespace

QByteArray pdfUnicodeCMap() {
    // The same for every font of every export: built once per run of the program.
    static const QByteArray program = buildUnicodeCMapProgram();
    return program;
}

} // namespace cv
