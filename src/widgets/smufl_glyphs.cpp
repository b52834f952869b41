/*
 * Measures and paints music symbols, some as font text and some as drawn shapes. A glyph's
 * extent() gives the box it is laid out with and paint() draws from that box's top-left, both from
 * the same proportions, so a factor changed in one must change in the other. Ink may leave that
 * box, so inkRect() finds it by painting the glyph off screen. The glyph view joins both
 * rectangles to choose its size and the point it paints from.
 */
#include "widgets/smufl_glyphs.h"

#include "model/number_format.h"

#include "widgets/text_paint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace cv {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

CvTextStyle musicStyle(const QString& family, double size, double lineHeight, const QColor& color) {
    return {.color = color, .size = size, .lineHeight = lineHeight, .families = {family}};
}

// A glyph's own colour wins, then the surrounding one; black stands in when the surrounding colour
// is invalid.
QColor pick(const std::optional<QColor>& own, const QColor& inherited) {
    return own.value_or(inherited.isValid() ? inherited : QColor(Qt::black));
}

// Counts the glyphs that paintDigitRow() draws, so measured and painted widths agree.
int digitCount(int number) {
    return static_cast<int>(SmuflDigits::glyphsFor(number).size());
}

// Digits, each centred in its box of half the size, on one line box of the style.
void paintDigitRow(QPainter& p, int number, const CvTextStyle& style, QPointF topLeft, double rowWidth) {
    const QString glyphs = SmuflDigits::glyphsFor(number);
    const double box = 0.5 * style.size;
    // Centres the whole row: one digit at size 20 in a row 20 wide has a box of 10 and starts 5
    // in.
    double x = topLeft.x() + (rowWidth - box * glyphs.size()) / 2;
    for (const QChar c : glyphs) {
        const double w = textWidth(QString(c), style);
        // A glyph wider than its box gives a negative offset and spills evenly over both sides, so
        // the spacing stays even.
        paintTextLine(p, QString(c), style, QPointF(x + (box - w) / 2, topLeft.y()));
        x += box;
    }
}

const QString kSwingLeft = QString::fromUtf16(u"\uE1F1\uE1F8\uE1F3");
const QString kSwingRight = QString::fromUtf16(u"\uE201\uE1F1\uE202\uE1D7\uE203");

} // namespace

QRectF CvGlyph::inkRect() const {
    // Painted once on a generous transparent canvas; the ink is where pixels turned opaque.
    const QSizeF e = extent();
    // The margin goes on all four sides and grows with the glyph: an extent of 10 × 19 gives 27
    // and a canvas of 64 × 73. Ink beyond it would be cut off and missed.
    const double margin = std::max(e.width(), e.height()) + 8;
    QImage canvas(static_cast<int>(std::ceil(e.width() + 2 * margin)),
                  static_cast<int>(std::ceil(e.height() + 2 * margin)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QPointF(margin, margin), Qt::black);
    p.end();
    int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // Any alpha above zero counts, so faint antialiased edges belong to the ink.
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // No pixel was hit, as with an empty text: the result is an empty rectangle.
    if (right < 0) return {};
    // Taking the margin off makes the result relative to the layout box, so ink left of it or
    // above it is negative. The last pixel is included, hence + 1: with margin 28, columns 26 to
    // 40 give x = -2 and width 15.
    return QRectF(left - margin, top - margin, right - left + 1, bottom - top + 1);
}

// SmuflText ------------------------------------------------------------------------------------

QSizeF SmuflText::extent() const {
    const CvTextStyle s = musicStyle(QStringLiteral("BravuraText"), size, 1.0, Qt::black);
    return {textWidth(text, s), s.lineBox()};
}

void SmuflText::paint(QPainter& p, QPointF topLeft, const QColor& inherited) const {
    paintTextLine(p, text, musicStyle(QStringLiteral("BravuraText"), size, 1.0, pick(color, inherited)),
                  topLeft);
}

// SmuflDigits ----------------------------------------------------------------------------------

QString SmuflDigits::glyphsFor(int number) {
    return timeSigDigitGlyphs(number);
}

QSizeF SmuflDigits::extent() const {
    // "12" at size 20 is 20 wide and 19 high; 0.95 is also the line height that paint() uses.
    return {digitCount(number) * 0.5 * size, size * 0.95};
}

void SmuflDigits::paint(QPainter& p, QPointF topLeft, const QColor& inherited) const {
    paintDigitRow(p, number, musicStyle(fontFamily, size, 0.95, pick(color, inherited)), topLeft,
                  extent().width());
}

// SmuflTimeSignature ---------------------------------------------------------------------------

double SmuflTimeSignature::stackWidth(int numerator, int denominator, double size) {
    // For 12/8 at size 20 the numerator's two digits decide: 2 × 0.5 × 20 = 20.
    return std::max(digitCount(numerator), digitCount(denominator)) * 0.5 * size;
}

QSizeF SmuflTimeSignature::extent() const {
    return {stackWidth(numerator, denominator, size), 2 * 1.32 * size};
}

void SmuflTimeSignature::paint(QPainter& p, QPointF topLeft, const QColor& inherited) const {
    const QColor c = pick(color, inherited);
    const CvTextStyle digits = musicStyle(fontFamily, size, 1.32, c);
    const QSizeF e = extent();
    // Both rows get the full stack width, so the shorter number is centred over or under the
    // longer.
    paintDigitRow(p, numerator, digits, topLeft, e.width());
    paintDigitRow(p, denominator, digits, topLeft + QPointF(0, digits.lineBox()), e.width());

    // The slash: stretched 1.4 times upright, then turned 0.57 rad clockwise about its centre,
    // over the stack's centre and free to reach past it.
    const CvTextStyle slash = musicStyle(fontFamily, 0.75 * size, 0.95, c);
    const QString glyph(QChar(0xE08E));
    const double w = textWidth(glyph, slash);
    const double h = slash.lineBox();
    p.save();
    p.translate(topLeft + QPointF(e.width() / 2, e.height() / 2));
    // The painter takes degrees: 0.57 rad is about 32.7. The last transform set acts first on what
    // is drawn, so the slash is stretched along its own upright axis and then turned; swapping the
    // calls would skew it.
    p.rotate(0.57 / kDegree);
    p.scale(1.0, 1.4);
    paintTextLine(p, glyph, slash, QPointF(-w / 2, -h / 2));
    p.restore();
}

// SmuflFeelEquation ----------------------------------------------------------------------------

namespace {
struct FeelParts {
    CvTextStyle notes;
    CvTextStyle equals;
    double gap;
    double baseline; // of the row, from its top
    double height;
};
// Styles and row measures shared by extent(), baseline() and paint(), which keeps the three in
// step. The colour has no part in the measures, so callers that only measure pass black.
FeelParts feelParts(double size, const QString& family, const QColor& c) {
    FeelParts f{musicStyle(family, size, 0.31, c),
                {.color = c, .size = 0.62 * size, .lineHeight = 1.0},
                0.16 * size,
                0,
                0};
    // Parts stand on one baseline; the row reaches from the highest line-box top to the lowest bottom.
    const double aboveNotes = f.notes.baselineInBox();
    const double aboveEquals = f.equals.baselineInBox();
    // If the notes had 4 of 5 px above their baseline and the sign 8 of 10, the baseline would be
    // 8 and the height 8 + max(1, 2) = 10.
    f.baseline = std::max(aboveNotes, aboveEquals);
    f.height = f.baseline + std::max(f.notes.lineBox() - aboveNotes, f.equals.lineBox() - aboveEquals);
    return f;
}
} // namespace

QSizeF SmuflFeelEquation::extent() const {
    const FeelParts f = feelParts(size, fontFamily, Qt::black);
    const double w = textWidth(kSwingLeft, f.notes) + 2 * f.gap + textWidth(QStringLiteral("="), f.equals) +
                     textWidth(kSwingRight, f.notes);
    return {w, f.height};
}

double SmuflFeelEquation::baseline() const {
    return feelParts(size, fontFamily, Qt::black).baseline;
}

void SmuflFeelEquation::paint(QPainter& p, QPointF topLeft, const QColor& inherited) const {
    const FeelParts f = feelParts(size, fontFamily, pick(color, inherited));
    double x = topLeft.x();
    // Draws a part with its own baseline on the row's and moves x past it, so the calls must run
    // left to right. The advances and the two gaps add up to the width in extent().
    const auto part = [&](const QString& text, const CvTextStyle& style) {
        paintTextLine(p, text, style, QPointF(x, topLeft.y() + f.baseline - style.baselineInBox()));
        x += textWidth(text, style);
    };
    part(kSwingLeft, f.notes);
    x += f.gap;
    part(QStringLiteral("="), f.equals);
    x += f.gap;
    part(kSwingRight, f.notes);
}

// CvNoteGlyphPainter ---------------------------------------------------------------------------

QPointF CvNoteGlyphPainter::headCentre(QSizeF box, int i) const {
    // Heads are counted from the bottom up. In a 22 × 24 box with inset 5, head 0 is at (9.4, 19)
    // and head 1 at (9.4, 14).
    return {box.width() / 2 - 1.6, box.height() - bottomInset - 5.0 * i};
}

double CvNoteGlyphPainter::stemX(QSizeF box) const {
    // The right side of a tilted head plus 1 px: 9.4 + 3.5 × cos 25° + 1 is about 13.6 in a box 22
    // wide. The angle must match the turn in paint(), or the stem leaves the heads.
    return box.width() / 2 - 1.6 + (headWidth / 2) * std::cos(25 * kDegree) + 1;
}

void CvNoteGlyphPainter::paint(QPainter& p, const QRectF& box) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    const QSizeF size = box.size();
    for (int i = 0; i < count; ++i) {
        p.save();
        p.translate(headCentre(size, i));
        p.rotate(-25); // counter-clockwise
        if (filled) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
        } else {
            p.setPen(QPen(color, 0.9));
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(QPointF(0, 0), headWidth / 2, headHeight / 2);
        p.restore();
    }
    QPen stem(color, 1.1);
    // Flat ends keep the stem between the lowest head's centre and 2 px below the box's top.
    stem.setCapStyle(Qt::FlatCap);
    p.setPen(stem);
    const double x = stemX(size);
    p.drawLine(QPointF(x, size.height() - bottomInset), QPointF(x, 2));
    p.restore();
}

// TimeSigToolGlyph -----------------------------------------------------------------------------

double TimeSigToolGlyph::barWidth() const {
    // Size 18 gives 1.44; size 12 would give 0.96 and is raised to 1.2, size 30 would give 2.4 and
    // is held at 2.
    return std::clamp(0.08 * size, 1.2, 2.0);
}

QSizeF TimeSigToolGlyph::extent() const {
    return {1.2 * size, 1.2 * size};
}

void TimeSigToolGlyph::paint(QPainter& p, QPointF topLeft, const QColor& inherited) const {
    const QColor c = pick(color, inherited);
    const double box = 1.2 * size;
    const CvTextStyle digit{.color = c, .size = 0.62 * size, .lineHeight = 1.0, .weight = QFont::DemiBold};
    paintTextLine(p, QStringLiteral("2"), digit, topLeft);
    const double w4 = textWidth(QStringLiteral("4"), digit);
    // The "4" ends at the box's right and bottom edges, opposite the "2" at the top left.
    paintTextLine(p, QStringLiteral("4"), digit, topLeft + QPointF(box - w4, box - digit.lineBox()));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(topLeft + QPointF(box / 2, box / 2));
    p.rotate(36); // clockwise, lower left to upper right
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double h = 0.95 * size;
    const double w = barWidth();
    p.drawRect(QRectF(-w / 2, -h / 2, w, h));
    p.restore();
}

// Views ----------------------------------------------------------------------------------------

CvGlyphView::CvGlyphView(std::shared_ptr<const CvGlyph> glyph, QWidget* parent)
    : QWidget(parent), glyph_(std::move(glyph)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

namespace {
QRectF viewBox(const CvGlyph& glyph) {
    // The extra pixel on each side leaves room for soft edges and rounding.
    return glyph.inkRect().united(QRectF(QPointF(0, 0), glyph.extent())).adjusted(-1, -1, 1, 1);
}
} // namespace

QSize CvGlyphView::sizeHint() const {
    // toSize() rounds to the nearest whole number, so 20.4 becomes 20; the added pixel keeps the
    // view from being too small.
    return glyph_ ? viewBox(*glyph_).size().toSize() + QSize(1, 1) : QSize();
}

QPointF CvGlyphView::layoutOrigin() const {
    if (!glyph_) return {};
    const QRectF box = viewBox(*glyph_);
    // Centres the joined box in the view, then steps back by its top-left, which is negative. A
    // box of 20 × 30 starting at (-3, -5) in a 24 × 30 view puts the origin at (5, 5).
    return QPointF((width() - box.width()) / 2, (height() - box.height()) / 2) - box.topLeft();
}

void CvGlyphView::paintEvent(QPaintEvent*) {
    if (!glyph_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    glyph_->paint(p, layoutOrigin(), palette().color(QPalette::WindowText));
}

CvNoteGlyphView::CvNoteGlyphView(const CvNoteGlyphPainter& painter, QSize box, QWidget* parent)
    : QWidget(parent), painter_(painter), box_(box) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(box);
}

void CvNoteGlyphView::setPainter(const CvNoteGlyphPainter& painter) {
    // Compared before the assignment, which overwrites the old painter.
    const bool repaint = painter.shouldRepaint(painter_);
    painter_ = painter;
    if (repaint) update();
}

void CvNoteGlyphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    painter_.paint(p, QRectF(QPointF(0, 0), QSizeF(box_)));
}

} // namespace cv
