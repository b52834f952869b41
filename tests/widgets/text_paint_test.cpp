// A line of text keeps its shaping between paints; what it paints must stay what drawText paints, also
// after the application's fonts change under it.
#include "sheet/engrave/paint/music_fonts.h"
#include "theme/cv_text_style.h"
#include "widgets/text_paint.h"
#include "widgets/widget_test_app.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace cv;

namespace {

QImage blankLine() {
    QImage image(360, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The line as drawText paints it: the font and pen of the style, the baseline inside the line box.
QImage drawnByQt(const QString& text, const CvTextStyle& style, QPointF topLeft) {
    QImage image = blankLine();
    QPainter p(&image);
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(QPointF(topLeft.x(), topLeft.y() + style.baselineInBox()), text);
    return image;
}

QImage paintedLine(const QString& text, const CvTextStyle& style, QPointF topLeft) {
    QImage image = blankLine();
    QPainter p(&image);
    paintTextLine(p, text, style, topLeft);
    return image;
}

struct LineCase {
    const char* text;
    CvTextStyle style;
    QPointF topLeft;
};

const LineCase kLines[] = {
    {"Kompass: Hilfe", {.color = Qt::black, .size = 15, .weight = QFont::DemiBold}, {4, 6}},
    {"1 / 11", {.color = QColor(90, 90, 110), .size = 12, .lineHeight = 1.4}, {10.5, 3.25}},
    {"Cmaj7 ♭9 ♯11", {.color = Qt::darkBlue, .size = 13.5, .italic = true}, {0.25, 0}},
    {"Größe ändern…", {.color = Qt::black, .size = 11, .letterSpacing = 0.6}, {20, 12}},
};

TEST(TextPaint, AKeptLinePaintsWhatDrawTextPaints) {
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    for (const LineCase& c : kLines) {
        const QString text = QString::fromUtf8(c.text);
        const QImage expected = drawnByQt(text, c.style, c.topLeft);
        // The first paint shapes the line, the second takes the kept shaping.
        EXPECT_EQ(paintedLine(text, c.style, c.topLeft), expected) << c.text << " (first paint)";
        EXPECT_EQ(paintedLine(text, c.style, c.topLeft), expected) << c.text << " (kept)";
    }
}

TEST(TextPaint, ALineIsShapedAgainWhenTheFontsChange) {
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    const QString text = QStringLiteral("Kompass: Hilfe");
    const CvTextStyle style{.color = Qt::black, .size = 15, .weight = QFont::DemiBold};
    const QImage withOwnFonts = paintedLine(text, style, {4, 6});
    ASSERT_EQ(withOwnFonts, drawnByQt(text, style, {4, 6}));

    // Without the application's fonts the line falls back to another family; a line kept from before
    // would still show the old one.
    QFontDatabase::removeAllApplicationFonts();
    const QImage fallback = drawnByQt(text, style, {4, 6});
    const QImage afterRemoval = paintedLine(text, style, {4, 6});
    ASSERT_TRUE(registerMusicFonts(defaultFontFolder()).isEmpty());
    ASSERT_NE(fallback, withOwnFonts) << "the fallback family looks alike; the case shows nothing";
    EXPECT_EQ(afterRemoval, fallback);
    EXPECT_EQ(paintedLine(text, style, {4, 6}), withOwnFonts);
}

TEST(TextPaint, BreaksInALineStayOneRun) {
    const CvTextStyle style{.color = Qt::black, .size = 12};
    const QString text = QStringLiteral("Vers 1\nVers 2");
    EXPECT_EQ(paintedLine(text, style, {2, 2}), drawnByQt(text, style, {2, 2}));
}

} // namespace
