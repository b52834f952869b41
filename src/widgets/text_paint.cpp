#include "widgets/text_paint.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace cv {

double textWidth(const QString& text, const CvTextStyle& style) {
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

TextBlock layoutText(const QString& text, const CvTextStyle& style, double maxWidth, int maxLines) {
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    TextBlock block;
    bool cut = false;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        if (maxLines > 0 && block.lines.size() >= maxLines) {
            cut = true;
            break;
        }
        if (maxWidth <= 0 || fm.horizontalAdvance(para) <= maxWidth) {
            block.lines << para;
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(maxWidth);
            if (maxLines > 0 && block.lines.size() >= maxLines) {
                cut = true;
                break;
            }
            block.lines << para.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    if (cut && !block.lines.isEmpty()) {
        QString& last = block.lines.last();
        const double room = maxWidth > 0 ? maxWidth : fm.horizontalAdvance(last);
        // Text follows the last line: it ends in an ellipsis, cut further if that does not fit.
        last = fm.elidedText(last + QChar(0x2026), Qt::ElideRight, room);
    }
    for (QString& line : block.lines) {
        if (maxWidth > 0 && fm.horizontalAdvance(line) > maxWidth)
            line = fm.elidedText(line, Qt::ElideRight, maxWidth);
        block.width = std::max(block.width, fm.horizontalAdvance(line));
    }
    block.height = block.lines.size() * style.lineBox();
    return block;
}

void paintTextLine(QPainter& p, const QString& text, const CvTextStyle& style, QPointF topLeft) {
    p.save();
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(QPointF(topLeft.x(), topLeft.y() + style.baselineInBox()), text);
    p.restore();
}

void paintTextBlock(QPainter& p, const TextBlock& block, const CvTextStyle& style, QPointF topLeft,
                    double width, Qt::Alignment align) {
    const QFontMetricsF fm(style.font());
    const double box = style.lineBox();
    for (int i = 0; i < block.lines.size(); ++i) {
        double x = topLeft.x();
        const double w = fm.horizontalAdvance(block.lines[i]);
        if (align & Qt::AlignHCenter)
            x += (width - w) / 2;
        else if (align & Qt::AlignRight)
            x += width - w;
        paintTextLine(p, block.lines[i], style, QPointF(x, topLeft.y() + i * box));
    }
}

} // namespace cv
