#pragma once
// Text laid out in line boxes of a style's line height, as menus, pills and slides draw it: explicit
// line breaks, word wrap up to a number of lines, the last line cut with an ellipsis.

#include "theme/cv_text_style.h"

#include <QPainter>
#include <QRectF>

namespace cv {

struct TextBlock {
    QStringList lines;
    double width = 0;  // of the widest line
    double height = 0; // lines × line box
};

// Lines of `text` within `maxWidth` (unbounded when <= 0), at most `maxLines` (0: no limit).
TextBlock layoutText(const QString& text, const CvTextStyle& style, double maxWidth = 0, int maxLines = 0);

// Paints a laid-out block with its top-left at `topLeft`; `align` places each line within `width`.
void paintTextBlock(QPainter& p, const TextBlock& block, const CvTextStyle& style, QPointF topLeft,
                    double width = 0, Qt::Alignment align = Qt::AlignLeft);

// One line at `topLeft` (the top of its line box).
void paintTextLine(QPainter& p, const QString& text, const CvTextStyle& style, QPointF topLeft);

double textWidth(const QString& text, const CvTextStyle& style);

} // namespace cv
