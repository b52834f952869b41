#include "sheet/engrave/paint/display_list_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace cv {

namespace {

QColor colorOf(Argb c) {
    return QColor::fromRgba(c);
}

QFont fontOf(const DrawItem& i) {
    QFont f(i.family.isEmpty() ? QStringLiteral("IBM Plex Sans") : i.family);
    // Pixel sizes keep glyphs independent of the screen's resolution.
    f.setPixelSize(qMax(1, qRound(i.size)));
    f.setWeight(static_cast<QFont::Weight>(i.weight));
    f.setItalic(i.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace

void paintDisplayList(QPainter& painter, const DisplayList& items) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DrawItem& i : items) {
        const QColor color = colorOf(i.color);
        switch (i.kind) {
        case DrawItem::Kind::glyph: {
            QFont f = fontOf(i);
            QPainterPath path;
            if (i.rotation != 0 || i.stretch != 1) {
                path.addText(QPointF(0, 0), f, i.text);
                QTransform t;
                t.translate(i.at.x(), i.at.y());
                t.rotate(i.rotation);
                t.scale(1, i.stretch);
                t.translate(-path.boundingRect().center().x(), -path.boundingRect().center().y());
                painter.fillPath(t.map(path), color);
                break;
            }
            QPointF at = i.at;
            if (i.fromTop) {
                // A line box as tall as the font size, its ascent and descent in the font's proportion.
                const QFontMetricsF fm(f);
                at.ry() += i.size * fm.ascent() / (fm.ascent() + fm.descent());
            }
            path.addText(at, f, i.text);
            painter.fillPath(path, color);
            break;
        }
        case DrawItem::Kind::text: {
            const QFont f = fontOf(i);
            const QFontMetricsF fm(f);
            QPainterPath path;
            const double w = fm.horizontalAdvance(i.text);
            path.addText(QPointF(i.at.x() - w / 2, i.at.y() + (fm.ascent() - fm.descent()) / 2), f, i.text);
            painter.fillPath(path, color);
            break;
        }
        case DrawItem::Kind::rect:
            if (i.strokeWidth > 0) {
                painter.setPen(QPen(color, i.strokeWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(i.rect, 3, 3);
            } else {
                painter.fillRect(i.rect, color);
            }
            break;
        case DrawItem::Kind::ellipse: {
            painter.save();
            painter.translate(i.rect.center());
            painter.rotate(i.rotation);
            const QRectF r(-i.rect.width() / 2, -i.rect.height() / 2, i.rect.width(), i.rect.height());
            if (i.strokeWidth > 0) {
                painter.setPen(QPen(color, i.strokeWidth));
                painter.setBrush(Qt::NoBrush);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
            }
            painter.drawEllipse(r);
            painter.restore();
            break;
        }
        case DrawItem::Kind::polyline: {
            QPen pen(color, i.strokeWidth);
            pen.setCapStyle(i.roundCap ? Qt::RoundCap : Qt::SquareCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(i.points.constData(), static_cast<int>(i.points.size()));
            break;
        }
        case DrawItem::Kind::shape: {
            if (i.points.isEmpty()) break;
            QPainterPath path(i.points.first());
            for (qsizetype k = 1; k + 1 < i.points.size(); k += 2)
                path.quadTo(i.points[k], i.points[k + 1]);
            path.closeSubpath();
            painter.fillPath(path, color);
            break;
        }
        case DrawItem::Kind::polygon: {
            QPainterPath path;
            path.addPolygon(QPolygonF(i.points));
            path.closeSubpath();
            painter.fillPath(path, color);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace cv
