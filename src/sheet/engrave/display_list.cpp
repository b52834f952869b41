/*
 * Turns lists of draw items into comparable text and makes changed copies of them. The text goes
 * through small formatters for numbers, points, colours and code points, so that a change in the
 * drawing shows as a change in a line. The functions that recolour, move or scale take the list by
 * value, edit that copy and return it, so they can be chained and the caller's list stays as it
 * was.
 */
#include "sheet/engrave/display_list.h"

#include <cmath>

namespace cv {

namespace {

QString num(double v) {
    QString s = QString::number(v, 'f', 2);
    // A tiny negative such as -0.004 rounds to "-0.00"; dropping the sign keeps it from reading as
    // a difference from 0.
    if (s == QLatin1String("-0.00")) s = QStringLiteral("0.00");
    return s;
}
QString pt(QPointF p) {
    return num(p.x()) + QLatin1Char(',') + num(p.y());
}
QString color(Argb c) {
    return QStringLiteral("#%1").arg(c, 8, 16, QLatin1Char('0'));
}
QString codepoints(const QString& text) {
    QStringList parts;
    // UCS-4 keeps a code point above U+FFFF whole where UTF-16 holds two surrogates. A space lies
    // below 0x21 and so prints as U+0020.
    for (char32_t c : text.toUcs4()) {
        parts << (c >= 0x21 && c < 0x7F
                      ? QString(QChar(c))
                      : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

Argb withAlpha(Argb color, double alpha) {
    // Clamping first keeps the result within one byte: 0.5 gives 127.5, rounds to 128 and lands as
    // 0x80 in the top byte.
    const auto a = static_cast<Argb>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
    return (color & 0x00FFFFFFu) | (a << 24);
}

// Neither role nor fromTop is written, so items that differ only there read the same; operator==
// tells them apart.
QString describe(const DisplayList& items) {
    QStringList lines;
    for (const DrawItem& i : items) {
        QString line;
        switch (i.kind) {
        case DrawItem::Kind::glyph:
            line = QStringLiteral("glyph %1 %2 %3 at %4")
                       .arg(codepoints(i.text), i.family, num(i.size), pt(i.at));
            if (i.rotation != 0 || i.stretch != 1)
                line += QStringLiteral(" centred rot %1 stretch %2").arg(num(i.rotation), num(i.stretch));
            break;
        case DrawItem::Kind::text:
            line = QStringLiteral("text \"%1\" %2 %3 w%4%5 centred %6")
                       .arg(i.text, i.family.isEmpty() ? QStringLiteral("-") : i.family, num(i.size))
                       .arg(i.weight)
                       .arg(i.italic ? QStringLiteral(" italic") : QString(), pt(i.at));
            break;
        case DrawItem::Kind::rect:
            line = QStringLiteral("rect %1 %2x%3")
                       .arg(pt(i.rect.topLeft()), num(i.rect.width()), num(i.rect.height()));
            if (i.strokeWidth > 0) line += QStringLiteral(" stroke ") + num(i.strokeWidth);
            break;
        case DrawItem::Kind::ellipse:
            line = QStringLiteral("ellipse centre %1 %2x%3 rot %4 %5")
                       .arg(pt(i.rect.center()), num(i.rect.width()), num(i.rect.height()), num(i.rotation),
                            i.strokeWidth > 0 ? QStringLiteral("stroke ") + num(i.strokeWidth)
                                              : QStringLiteral("fill"));
            break;
        case DrawItem::Kind::polyline:
        case DrawItem::Kind::shape:
        case DrawItem::Kind::polygon: {
            QStringList ps;
            for (QPointF p : i.points)
                ps << pt(p);
            const QString kind = i.kind == DrawItem::Kind::polyline ? QStringLiteral("polyline")
                                 : i.kind == DrawItem::Kind::shape  ? QStringLiteral("shape")
                                                                    : QStringLiteral("polygon");
            line = kind + QLatin1Char(' ') + ps.join(QLatin1Char(' '));
            if (i.strokeWidth > 0) line += QStringLiteral(" width ") + num(i.strokeWidth);
            if (i.roundCap) line += QStringLiteral(" round");
            break;
        }
        }
        // simplified() turns line breaks inside a text into spaces, which holds each item to one
        // line.
        lines << line.simplified() + QLatin1Char(' ') + color(i.color);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

DisplayList inRole(DisplayList items, InkRole role, Argb drawnIn) {
    // Masking off the alpha lets 0x801A1A1A match a drawnIn of 0xFF1A1A1A. Items of another colour
    // keep the role they had.
    for (DrawItem& i : items)
        if ((i.color & 0x00FFFFFFu) == (drawnIn & 0x00FFFFFFu)) i.role = role;
    return items;
}

DisplayList translated(DisplayList items, double dx, double dy) {
    const QPointF d(dx, dy);
    for (DrawItem& i : items) {
        i.at += d;
        i.rect.translate(d);
        for (QPointF& p : i.points)
            p += d;
    }
    return items;
}

DisplayList scaledAbout(DisplayList items, QPointF centre, double factor) {
    const auto map = [&](QPointF p) { return centre + (p - centre) * factor; };
    for (DrawItem& i : items) {
        i.at = map(i.at);
        // Mapping both corners scales place and extent together: about (0, 0) by 2, a rect from
        // (1, 1) to (3, 2) becomes (2, 2) to (6, 4).
        i.rect = QRectF(map(i.rect.topLeft()), map(i.rect.bottomRight()));
        for (QPointF& p : i.points)
            p = map(p);
        i.size *= factor;
        i.strokeWidth *= factor;
    }
    return items;
}

} // namespace cv
