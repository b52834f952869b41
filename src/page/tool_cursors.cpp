/*
 * Measures and paints the glyph a placement tool shows at the pointer. toolCursorSize() and
 * paintToolCursor() each choose a helper by the glyph's kind; the painter takes half the measured
 * size off the given centre and hands the helper a top-left. Every size helper must therefore
 * agree with its paint helper, or the glyph sits off the pointer. Nothing is kept between calls:
 * sizes and ink come from constants, text measurement and the glyph's own fields. The two
 * functions for the repeat sign also serve outside callers and take a top-left rather than a
 * centre.
 */
#include "page/tool_cursors.h"

#include "sheet/engrave/barlines.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/text_paint.h"

#include <QPainterPath>

namespace cv {

namespace {

constexpr QRgb kCursorInk = 0xFF3A3A3A;

QColor cursorInk() {
    return QColor::fromRgba(kCursorInk);
}

CvTextStyle boldText(double size, bool italic = false) {
    return {.color = cursorInk(), .size = size, .lineHeight = 1.0, .weight = 700, .italic = italic};
}

// The volta bracket: a box open at the bottom with the label, a gap and an arrow.
constexpr double kBracketW = 57;
constexpr double kBracketH = 24;
const QString kArrow = QStringLiteral("\u2192");

// The width is the box, a gap of 3 and the arrow's measured text. The height is the taller of the
// box and the arrow's line, so paintBracket() can centre both of them in it.
QSizeF bracketSize() {
    const CvTextStyle arrow = boldText(21);
    return {kBracketW + 3 + textWidth(kArrow, arrow), std::max(kBracketH, arrow.lineBox())};
}

void paintBracket(QPainter& p, QPointF at, int number) {
    const QSizeF size = bracketSize();
    const double top = at.y() + (size.height() - kBracketH) / 2;
    p.setPen(QPen(cursorInk(), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath box;
    // The pen is 2 wide and its centre line runs 1 inside the box, so the strokes cover 0 to 2 and
    // 55 to 57 of the 57 units and never leave the measured width. The flat caps end the legs
    // exactly at the bottom edge.
    box.moveTo(at.x() + 1, top + kBracketH);
    box.lineTo(at.x() + 1, top + 1);
    box.lineTo(at.x() + kBracketW - 1, top + 1);
    box.lineTo(at.x() + kBracketW - 1, top + kBracketH);
    p.drawPath(box);
    paintTextLine(p, QString::number(number) + QLatin1Char('.'), boldText(16), QPointF(at.x() + 6, top + 3));
    const CvTextStyle arrow = boldText(21);
    paintTextLine(p, kArrow, arrow,
                  QPointF(at.x() + kBracketW + 3, at.y() + (size.height() - arrow.lineBox()) / 2));
}

// The barline glyphs: a thin bar, a gap and a second bar (thick for the final barline).
QSizeF barlineSize(bool final) {
    // The final barline comes to 12 wide and the double one to 8.5. paintBarline() starts its
    // second bar at 6, the sum of the first bar and the gap here, so these numbers change
    // together.
    return {2.5 + 3.5 + (final ? 6 : 2.5), 30};
}

void paintBarline(QPainter& p, QPointF at, bool final) {
    p.fillRect(QRectF(at.x(), at.y(), 2.5, 30), cursorInk());
    p.fillRect(QRectF(at.x() + 6, at.y(), final ? 6 : 2.5, 30), cursorInk());
}

struct MarkerText {
    QString text;
    double size = 16;
    bool italic = false;
};

// None means the kind is not drawn as text; markerSize() and paintMarker() then go on to the next
// form.
std::optional<MarkerText> markerText(MarkerKind kind) {
    switch (kind) {
    case MarkerKind::noChord:
        return MarkerText{QStringLiteral("N.C."), 21};
    case MarkerKind::fine:
        return MarkerText{QStringLiteral("Fine"), 21, true};
    case MarkerKind::daCapo:
        return MarkerText{QStringLiteral("D.C."), 18};
    case MarkerKind::daCapoFine:
        return MarkerText{QStringLiteral("D.C. al Fine"), 16};
    case MarkerKind::daCapoCoda:
        return MarkerText{QStringLiteral("D.C. al Coda"), 16};
    case MarkerKind::dalSegno:
        return MarkerText{QStringLiteral("D.S."), 18};
    case MarkerKind::dalSegnoFine:
        return MarkerText{QStringLiteral("D.S. al Fine"), 16};
    case MarkerKind::dalSegnoCoda:
        return MarkerText{QStringLiteral("D.S. al Coda"), 16};
    case MarkerKind::toCoda:
        return MarkerText{QStringLiteral("To Coda"), 16};
    default:
        return std::nullopt;
    }
}

// The characters are the SMuFL code points of the segno and the coda, so they need a music font
// and cannot go through the plain text path of markerText().
std::optional<SmuflText> markerSymbol(MarkerKind kind) {
    if (kind == MarkerKind::segno) return SmuflText(QStringLiteral("\uE047"), 33, cursorInk());
    if (kind == MarkerKind::coda) return SmuflText(QStringLiteral("\uE048"), 33, cursorInk());
    return std::nullopt;
}

// Zero here means that the kind is no repeat sign, while wdhCursorSize() and paintWdhCursor() read
// zero as the two-sided sign. Both callers check isWdh() first to keep the two meanings apart.
int wdhDirection(MarkerKind kind) {
    if (kind == MarkerKind::wdhStart) return 1;
    if (kind == MarkerKind::wdhEnd) return -1;
    return 0;
}

bool isWdh(MarkerKind kind) {
    return kind == MarkerKind::wdhStart || kind == MarkerKind::wdhEnd;
}

// Tries the same forms as paintMarker(), and a new kind has to be added to both. A kind that no
// form covers gets a default QSizeF, whose sides are -1, and paintMarker() draws nothing for it.
QSizeF markerSize(MarkerKind kind) {
    if (const auto s = markerSymbol(kind)) return s->extent();
    if (const auto t = markerText(kind)) {
        const CvTextStyle style = boldText(t->size, t->italic);
        return {textWidth(t->text, style), style.lineBox()};
    }
    if (isWdh(kind)) return wdhCursorSize(wdhDirection(kind));
    if (kind == MarkerKind::strichDouble || kind == MarkerKind::strichFinal)
        return barlineSize(kind == MarkerKind::strichFinal);
    if (kind == MarkerKind::timeSig) return TimeSigToolGlyph(22, cursorInk()).extent();
    return {};
}

void paintMarker(QPainter& p, QPointF at, MarkerKind kind) {
    if (const auto s = markerSymbol(kind)) {
        s->paint(p, at, cursorInk());
    } else if (const auto t = markerText(kind)) {
        paintTextLine(p, t->text, boldText(t->size, t->italic), at);
    } else if (isWdh(kind)) {
        paintWdhCursor(p, at, wdhDirection(kind));
    } else if (kind == MarkerKind::strichDouble || kind == MarkerKind::strichFinal) {
        paintBarline(p, at, kind == MarkerKind::strichFinal);
    } else if (kind == MarkerKind::timeSig) {
        TimeSigToolGlyph(22, cursorInk()).paint(p, at, cursorInk());
    }
}

// The section and free-text cursors: the text in a faint framed box.
CvTextStyle sectionStyle() {
    return {.color = cursorInk(), .size = 18, .lineHeight = 1.1, .weight = 700};
}

CvTextStyle freeTextStyle() {
    return {.color = cursorInk(),
            .size = 20,
            .lineHeight = 1.1,
            .families = {QStringLiteral("IBM Plex Serif"), QStringLiteral("serif")},
            .weight = 700};
}

// The extra 10 and 2 are a padding of 5 at each side and 1 above and below, which is the offset at
// which paintFramed() places the text.
QSizeF framedSize(const QString& text, const CvTextStyle& style) {
    return {textWidth(text, style) + 10, style.lineBox() + 2};
}

void paintFramed(QPainter& p, QPointF at, const QString& text, const CvTextStyle& style) {
    const QSizeF size = framedSize(text, style);
    QColor border = CvColors::sheetChordBorder();
    // Scales the colour's own alpha instead of replacing it, so a border that is already
    // translucent becomes fainter still: 0.8 would give 0.44.
    border.setAlphaF(border.alphaF() * 0.55);
    p.setPen(QPen(border, 1.0));
    p.setBrush(Qt::NoBrush);
    // Half a unit of inset keeps the whole of the 1 wide stroke inside the measured size.
    p.drawRoundedRect(QRectF(at, size).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    paintTextLine(p, text, style, at + QPointF(5, 1));
}

} // namespace

QSizeF wdhCursorSize(int direction) {
    return {direction == 0 ? 30.0 : 20.0, 32};
}

// The bars run from 8 to 24 in the 32 high box, which leaves 8 free above and below. The offsets
// inside the box are fixed numbers, so a change of wdhCursorSize() has to be matched here.
void paintWdhCursor(QPainter& p, QPointF at, int direction) {
    const QSizeF size = wdhCursorSize(direction);
    const double H = size.height();
    const double top = at.y() + 8;
    const double bottom = at.y() + H - 8;
    // Draws the heavy bar together with its flags; the sign of `flags` is the direction of the
    // sign being drawn.
    const auto thick = [&](double x, int flags) {
        p.setPen(QPen(cursorInk(), 3.0, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
        paintDisplayList(p, repeatFlagItems(kCursorInk, bottom, top, flags, 3, 0.5, x));
    };
    const auto thin = [&](double x) {
        p.setPen(QPen(cursorInk(), 1.3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
    };
    // The pen is switched off because thin() has just set one, and its outline would enlarge the
    // dots. The centres lie 6.4 apart with a radius of 1.5, so 3.4 stays free between the dots.
    const auto dots = [&](double x) {
        p.setPen(Qt::NoPen);
        p.setBrush(cursorInk());
        p.drawEllipse(QPointF(x, at.y() + H / 2 - 3.2), 1.5, 1.5);
        p.drawEllipse(QPointF(x, at.y() + H / 2 + 3.2), 1.5, 1.5);
    };
    if (direction == 1) {
        thick(at.x() + 5, 1);
        thin(at.x() + 8.3);
        dots(at.x() + 11.9);
    } else if (direction == -1) {
        // Mirrors the start sign within the width of 20: the bars stand at 15 and 11.7 and the
        // dots at 8.1, against 5, 8.3 and 11.9 from the left.
        const double x = at.x() + size.width() - 5;
        thick(x, -1);
        thin(x - 3.3);
        dots(x - 3.3 - 3.6);
    } else {
        const double x = at.x() + size.width() / 2;
        thick(x, 1);
        // thick() has already drawn the bar with the flags of one side. Only the other side's
        // flags are added, since a second thick() would paint the bar twice.
        paintDisplayList(p, repeatFlagItems(kCursorInk, bottom, top, -1, 3, 0.5, x));
        thin(x - 3.3);
        thin(x + 3.3);
        dots(x - 3.3 - 3.6);
        dots(x + 3.3 + 3.6);
    }
}

QSizeF toolCursorSize(const ToolCursorGlyph& g) {
    switch (g.kind) {
    case ToolCursorGlyph::Kind::volta:
        return bracketSize();
    case ToolCursorGlyph::Kind::marker:
        return markerSize(g.marker);
    case ToolCursorGlyph::Kind::section:
        return framedSize(g.sectionText, sectionStyle());
    case ToolCursorGlyph::Kind::freeText:
        break;
    }
    // The free-text case leaves the switch to arrive here, so this line measures the same letter
    // that paintToolCursor() draws and also gives a value for a kind outside the enum.
    return framedSize(QStringLiteral("T"), freeTextStyle());
}

void paintToolCursor(QPainter& p, const ToolCursorGlyph& g, QPointF centre) {
    const QSizeF size = toolCursorSize(g);
    // A double barline of 8.5 by 30 centred on (100, 100) starts at (95.75, 85).
    const QPointF at = centre - QPointF(size.width() / 2, size.height() / 2);
    // The helpers leave their own pen and brush behind; the save and restore pair keeps these and
    // the render hints from the caller.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (g.kind) {
    case ToolCursorGlyph::Kind::volta:
        paintBracket(p, at, g.voltaNumber);
        break;
    case ToolCursorGlyph::Kind::marker:
        paintMarker(p, at, g.marker);
        break;
    case ToolCursorGlyph::Kind::section:
        paintFramed(p, at, g.sectionText, sectionStyle());
        break;
    case ToolCursorGlyph::Kind::freeText:
        paintFramed(p, at, QStringLiteral("T"), freeTextStyle());
        break;
    }
    p.restore();
}

} // namespace cv
