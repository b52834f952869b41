#include "export/pdf/pdf_glyph_parts.h"

#include <QSet>
#include <QtEndian>
#include <optional>

namespace cv {

namespace {

struct GlyphTables {
    QByteArrayView glyf;
    QByteArrayView loca;
    bool longOffsets = false;
};

std::optional<quint16> u16At(QByteArrayView data, qsizetype at) {
    if (at < 0 || at + 2 > data.size()) return std::nullopt;
    return qFromBigEndian<quint16>(data.data() + at);
}

std::optional<quint32> u32At(QByteArrayView data, qsizetype at) {
    if (at < 0 || at + 4 > data.size()) return std::nullopt;
    return qFromBigEndian<quint32>(data.data() + at);
}

std::optional<GlyphTables> glyphTablesOf(QByteArrayView font) {
    const auto count = u16At(font, 4);
    if (!count) return std::nullopt;
    std::optional<QByteArrayView> head, loca, glyf;
    for (int i = 0; i < *count; ++i) {
        const qsizetype entry = 12 + 16 * qsizetype(i);
        const auto offset = u32At(font, entry + 8);
        const auto length = u32At(font, entry + 12);
        if (!offset || !length || qsizetype(*offset) + qsizetype(*length) > font.size()) return std::nullopt;
        const QByteArrayView table = font.sliced(*offset, *length);
        const QByteArrayView tag = font.sliced(entry, 4);
        if (tag == "head") head = table;
        if (tag == "loca") loca = table;
        if (tag == "glyf") glyf = table;
    }
    if (!head || !loca || !glyf) return std::nullopt;
    const auto format = u16At(*head, 50);
    if (!format) return std::nullopt;
    return GlyphTables{*glyf, *loca, *format == 1};
}

// The outline bytes of one glyph; empty for an empty glyph or an unknown gid.
QByteArrayView glyphBytes(const GlyphTables& t, quint16 gid) {
    // Offsets of the glyph's start and end in the glyph table; short offsets count words.
    const auto offsetAt = [&](qsizetype index) -> std::optional<qsizetype> {
        if (t.longOffsets) {
            const auto v = u32At(t.loca, 4 * index);
            return v ? std::optional<qsizetype>(qsizetype(*v)) : std::nullopt;
        }
        const auto v = u16At(t.loca, 2 * index);
        return v ? std::optional<qsizetype>(2 * qsizetype(*v)) : std::nullopt;
    };
    const auto fromAt = offsetAt(gid);
    const auto toAt = offsetAt(qsizetype(gid) + 1);
    if (!fromAt || !toAt) return {};
    const qsizetype from = *fromAt;
    const qsizetype to = *toAt;
    if (to <= from || to > t.glyf.size()) return {};
    return t.glyf.sliced(from, to - from);
}

// The direct parts of one glyph: none for a simple or empty glyph.
QList<quint16> directParts(const GlyphTables& t, quint16 gid) {
    const QByteArrayView glyph = glyphBytes(t, gid);
    const auto contours = u16At(glyph, 0);
    if (!contours || qint16(*contours) >= 0) return {};
    // A composite: after the 10-byte header, one record per part while "more components" is set.
    constexpr quint16 argsAreWords = 0x0001, hasScale = 0x0008, moreComponents = 0x0020, hasXYScale = 0x0040,
                      hasTwoByTwo = 0x0080;
    QList<quint16> parts;
    qsizetype at = 10;
    for (;;) {
        const auto flags = u16At(glyph, at);
        const auto part = u16At(glyph, at + 2);
        if (!flags || !part) break;
        parts << *part;
        at += 4 + ((*flags & argsAreWords) ? 4 : 2);
        if (*flags & hasScale)
            at += 2;
        else if (*flags & hasXYScale)
            at += 4;
        else if (*flags & hasTwoByTwo)
            at += 8;
        if (!(*flags & moreComponents)) break;
    }
    return parts;
}

} // namespace

QList<quint16> trueTypeGlyphParts(const QByteArray& font, quint16 gid) {
    const std::optional<GlyphTables> tables = glyphTablesOf(font);
    if (!tables) return {};
    QList<quint16> out;
    QSet<quint16> seen{gid};
    QList<quint16> pending{gid};
    // Breadth first; a part seen before is not followed again, so a font whose composites refer
    // to each other still ends.
    while (!pending.isEmpty()) {
        const quint16 g = pending.takeFirst();
        for (quint16 part : directParts(*tables, g)) {
            if (seen.contains(part)) continue;
            seen.insert(part);
            out << part;
            pending << part;
        }
    }
    return out;
}

qsizetype trueTypeGlyphSize(const QByteArray& font, quint16 gid) {
    const std::optional<GlyphTables> tables = glyphTablesOf(font);
    return tables ? glyphBytes(*tables, gid).size() : 0;
}

} // namespace cv
