/*
 * Draws the boxed text buttons and small signs of the harmony dialog and wraps both in TapTile
 * widgets. The two paint functions take a box and flags and keep no state; each widget's
 * paintEvent() passes its fields and hovered() on to them, so a look is changed in one place.
 * Widget sizes are measured with the same text styles the painting uses, so the two must change
 * together. Both paint functions save and restore the painter, so a caller can draw many buttons
 * with one.
 */
#include "dialogs/harmony/harmony_buttons.h"

#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/text_paint.h"

#include <QFontMetricsF>
#include <QPainter>

namespace cv {

namespace {

constexpr int kKnopfHeight = 26;
constexpr double kKnopfPadding = 10;

CvTextStyle buttonLabelStyle() {
    return {.color = CvColors::text(), .size = 11};
}

CvTextStyle secondStyle() {
    return {.color = CvColors::textTertiary(), .size = 11};
}

void drawCentred(QPainter& p, const QRectF& box, const QString& text, const CvTextStyle& style) {
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

void paintHarmonyKnopf(QPainter& p, const QRectF& box, const QString& label,
                       const std::optional<QString>& second, bool marked, bool hovered) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the 1 px outline on pixel centres, so it is drawn sharp
    // and stays inside the box.
    const QRectF frame = box.adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    // Marked outranks hovered for the fill, while both give the accent outline: a marked button
    // looks the same with the pointer on it.
    if (marked) {
        fill = CvColors::accent();
        fill.setAlphaF(0.18);
    } else if (hovered) {
        fill = CvColors::accentLight();
    }
    p.setPen(QPen(marked || hovered ? CvColors::accent() : CvColors::borderMid(), 1));
    p.setBrush(fill);
    p.drawRoundedRect(frame, 4, 4);
    const QRectF inner = box.adjusted(kKnopfPadding, 0, -kKnopfPadding, 0);
    const CvTextStyle ls = buttonLabelStyle();
    const QFontMetricsF fm(ls.font());
    if (second) {
        const CvTextStyle ss = secondStyle();
        const double secondWidth = textWidth(*second, ss);
        p.setFont(ss.font());
        p.setPen(ss.color);
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, *second);
        p.setFont(ls.font());
        p.setPen(ls.color);
        // The second text keeps its full width and the label gives way. With a box of 100 the
        // inner width is 80; a second text of 20 and the gap of 6 leave 54 for the label, which is
        // elided beyond that. The lower bound of 0 covers a second text wider than the box.
        const double room = std::max(0.0, inner.width() - secondWidth - 6);
        p.drawText(QRectF(inner.left(), inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(label, Qt::ElideRight, room));
    } else {
        p.setFont(ls.font());
        p.setPen(ls.color);
        p.drawText(inner, Qt::AlignCenter, fm.elidedText(label, Qt::ElideRight, inner.width()));
    }
    p.restore();
}

QSize harmonySignSize(HarmonySign sign) {
    switch (sign) {
    case HarmonySign::explain:
        return {14, 14};
    case HarmonySign::remove:
        return {14, 16};
    case HarmonySign::listen:
    case HarmonySign::help:
        return {16, 16};
    }
    // Each enumerator returns above; this serves a value outside the enum.
    return {16, 16};
}

void paintHarmonySign(QPainter& p, const QRectF& box, HarmonySign sign, bool active) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = harmonySignSize(sign);
    // The sign keeps its own size and is centred, so a larger box widens the area around it but
    // not the drawing.
    const QRectF r(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    const QColor signColor = active ? CvColors::accent() : CvColors::textSecondary();
    // The cross has no circle, so it leaves before the ellipse is drawn and must restore the
    // painter itself.
    if (sign == HarmonySign::remove) {
        drawCentred(p, r, QStringLiteral("×"),
                    {.color = active ? CvColors::accent() : CvColors::textTertiary(), .size = 13});
        p.restore();
        return;
    }
    p.setPen(QPen(active ? CvColors::accent() : CvColors::borderMid(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    switch (sign) {
    case HarmonySign::explain:
        drawCentred(p, r, QStringLiteral("?"), {.color = signColor, .size = 9, .weight = QFont::Bold});
        break;
    case HarmonySign::help:
        drawCentred(p, r, QStringLiteral("?"), {.color = signColor, .size = 10, .weight = QFont::Bold});
        break;
    case HarmonySign::listen: {
        // The triangle is drawn rather than set as "▶": fonts disagree on that glyph's size and
        // colour (some draw it as a coloured emoji).
        const QPointF c = r.center() + QPointF(0.5, 0);
        // The triangle is 6 wide and 7 high. Its left edge lies nearer the centre than its tip,
        // which together with the half pixel in c moves it right, where a play triangle looks
        // centred in a circle.
        QPolygonF triangle{c + QPointF(-2.5, -3.5), c + QPointF(3.5, 0), c + QPointF(-2.5, 3.5)};
        p.setPen(Qt::NoPen);
        p.setBrush(signColor);
        p.drawPolygon(triangle);
        break;
    }
    case HarmonySign::remove:
        break;
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------

HarmonyKnopf::HarmonyKnopf(QString label, std::function<void()> action, bool marked,
                           std::optional<QString> second, std::optional<int> width, QWidget* parent)
    : TapTile(std::move(action), parent), label_(std::move(label)), marked_(marked),
      second_(std::move(second)), width_(width) {
    // During construction this call reaches this class's own sizeHint(), which reads label_,
    // second_ and width_; they are already initialised here.
    setFixedSize(sizeHint());
}

QSize HarmonyKnopf::sizeHint() const {
    if (width_) return {*width_, kKnopfHeight};
    // The natural width allows 12 for the second text where painting takes a gap of 6, and the sum
    // is rounded up, so at this width the label has room to spare. A given width_ skips the
    // measuring, and a long label is then elided.
    double w = textWidth(label_, buttonLabelStyle()) + 2 * kKnopfPadding;
    if (second_) w += 12 + textWidth(*second_, secondStyle());
    return {static_cast<int>(std::ceil(w)), kKnopfHeight};
}

void HarmonyKnopf::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintHarmonyKnopf(p, rect(), label_, second_, marked_, hovered());
}

// ---------------------------------------------------------------------------------------------

HarmonySignButton::HarmonySignButton(HarmonySign sign, const QString& tooltip, std::function<void()> action,
                                     bool open, QWidget* parent)
    : TapTile(std::move(action), parent), sign_(sign), open_(open) {
    setToolTip(tooltip);
    setFixedSize(harmonySignSize(sign));
}

void HarmonySignButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintHarmonySign(p, rect(), sign_, hovered() || open_);
}

} // namespace cv
