/*
 * Draws the two-note sample of a note style and uses it in a standalone widget and in the item
 * delegate of a list. paintNotePair() does the drawing for both: it places stems, heads and flag
 * in its box and leaves each head to paintHead(). The delegate takes the style from an item's
 * Qt::UserRole, so whoever fills the list has to set it there.
 */
#include "dialogs/settings/note_style_preview.h"

#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace cv {

namespace {

// The ovals share the fallback but do not get here, as paintHead() draws them as shapes first.
QString musicFamily(NoteStyle style) {
    switch (style) {
    case NoteStyle::bravura:
        return QStringLiteral("Bravura");
    case NoteStyle::petaluma:
        return QStringLiteral("Petaluma");
    case NoteStyle::sebastian:
    case NoteStyle::ovals:
        break;
    }
    return QStringLiteral("Sebastian");
}

void paintHead(QPainter& p, QPointF at, NoteStyle style, const QColor& color) {
    if (style == NoteStyle::ovals) {
        // The move and the tilt must be undone, or the next stem would be drawn in turned
        // coordinates.
        p.save();
        p.translate(at);
        p.rotate(-25);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(0, 0), 4.8, 3.2);
        p.restore();
        return;
    }
    const QFont font = cvFont({musicFamily(style)}, 22);
    const QString head(QChar(0xE0A4));
    const double w = QFontMetricsF(font).horizontalAdvance(head);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(at.x() - w / 2, at.y()), head);
}

} // namespace

void paintNotePair(QPainter& p, const QRectF& box, NoteStyle style, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    const double w = box.width();
    const double h = box.height();
    // In a 46 × 36 box the heads sit at y = 26.64, the stems end at y = 4.32, and the notes stand
    // at x = 12.88 and x = 32.2.
    const double headLine = 0.74 * h;
    const double stemTop = 0.12 * h;
    const QPen stemPen(color, 1);
    for (const double x : {0.28 * w, 0.7 * w}) {
        p.setPen(stemPen);
        p.drawLine(QPointF(x + 4, headLine - 1.5), QPointF(x + 4, stemTop));
        paintHead(p, QPointF(x, headLine), style, color);
    }
    const double x = 0.7 * w;
    QPainterPath flag;
    flag.moveTo(x + 4, stemTop);
    flag.quadTo(x + 10, stemTop + 2, x + 9, stemTop + 7);
    p.setPen(stemPen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flag);
    p.restore();
}

NoteStylePreview::NoteStylePreview(NoteStyle style, QWidget* parent) : QWidget(parent), style_(style) {
    setFixedSize(46, 36);
}

void NoteStylePreview::setStyle(NoteStyle style) {
    if (style == style_) return;
    style_ = style;
    update();
}

void NoteStylePreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintNotePair(p, QRectF(rect()), style_, CvColors::text());
}

void NoteStyleItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    p->save();
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        p->fillRect(option.rect, CvColors::overlay(0.08));
    const QFont font = CvTextStyles::uiFont(12);
    const QFontMetricsF metrics(font);
    // QRect::right() is left + width - 1. For an item from 0 with a width of 200 the preview
    // starts at 199 - 54 = 145, and the label gets 145 - 8 - 8 = 129.
    const QRectF previewBox(option.rect.right() - 8 - 46, option.rect.center().y() - 18, 46, 36);
    const double labelWidth = previewBox.left() - 8 - (option.rect.left() + 8);
    const QString label =
        metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, labelWidth);
    p->setFont(font);
    p->setPen(CvColors::text());
    p->drawText(QRectF(option.rect.left() + 8, option.rect.top(), labelWidth, option.rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter, label);
    const QVariant style = index.data(Qt::UserRole);
    // An item without a style shows its label alone.
    if (style.isValid()) {
        paintNotePair(*p, previewBox, static_cast<NoteStyle>(style.toInt()), CvColors::text());
        ++previews_;
    }
    p->restore();
}

QSize NoteStyleItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Same gaps as in paint(): the text's width plus 70.
    const QFontMetricsF metrics(CvTextStyles::uiFont(12));
    return {
        static_cast<int>(8 + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 8 + 46 + 8),
        std::max(40, option.rect.height())};
}

} // namespace cv
