#include "widgets/text_paint.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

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

namespace {

// A font's pixel size depends on the device's resolution, so the device's is part of the key.
struct ShapedLineKey {
    QFont font;
    QString text;
    int dpi = 0;
    friend bool operator==(const ShapedLineKey& a, const ShapedLineKey& b) {
        return a.dpi == b.dpi && a.text == b.text && a.font == b.font;
    }
};

size_t qHash(const ShapedLineKey& key, size_t seed = 0) noexcept {
    return qHashMulti(seed, key.font, key.text, key.dpi);
}

// Lines are shaped once per text and font: menus, strips and pills repaint the same few texts at every
// frame. Whole-cache drop when full keeps the bound simple; the texts on screen are shaped again once.
constexpr qsizetype kShapedLineLimit = 4096;

// A line laid out once: its runs keep their shaping, and drawing it takes the same path as drawText.
struct ShapedLine {
    std::shared_ptr<QTextLayout> layout;
    double ascent = 0;
};

// Bumped when fonts are added or removed: a kept layout holds the font it was shaped with.
std::atomic<int> shapedLineFontGeneration{0};
std::atomic<QCoreApplication*> shapedLineWatchedApp{nullptr};

int currentShapedLineFontGeneration() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && shapedLineWatchedApp.exchange(app) != app)
        QObject::connect(app, &QGuiApplication::fontDatabaseChanged, app, [] { ++shapedLineFontGeneration; });
    return shapedLineFontGeneration.load();
}

const ShapedLine& shapedLine(const QString& text, const QFont& font, QPaintDevice* device) {
    thread_local QHash<ShapedLineKey, ShapedLine> lines;
    thread_local int linesGeneration = -1;
    if (const int generation = currentShapedLineFontGeneration(); generation != linesGeneration) {
        lines.clear();
        linesGeneration = generation;
    }
    ShapedLineKey key{font, text, device ? device->logicalDpiY() : 0};
    if (auto it = lines.constFind(key); it != lines.constEnd()) return *it;
    if (lines.size() >= kShapedLineLimit) lines.clear();
    auto layout = std::make_shared<QTextLayout>(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    const double ascent = line.ascent();
    return *lines.insert(std::move(key), ShapedLine{std::move(layout), ascent});
}

} // namespace

void paintTextLine(QPainter& p, const QString& text, const CvTextStyle& style, QPointF topLeft) {
    if (text.isEmpty()) return;
    const QFont font = style.font();
    const double baseline = topLeft.y() + style.baselineInBox();
    p.save();
    p.setFont(font);
    p.setPen(style.color);
    if (text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator)) {
        // A layout would break here; a line is drawn as one run, as it always was.
        p.drawText(QPointF(topLeft.x(), baseline), text);
    } else {
        // A layout is placed by its top, its baseline one ascent below.
        const ShapedLine& shaped = shapedLine(text, font, p.device());
        shaped.layout->draw(&p, QPointF(topLeft.x(), baseline - shaped.ascent));
    }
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
