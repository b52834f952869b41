/*
 * Lays out the heading of a sheet as a list of positioned texts and then paints that list.
 * layoutTitleBlock does all the measuring from plain values, without touching the scene;
 * PrintTitleBlock stores the last inputs and the resulting layout, and its bounds and painting
 * read only that stored result. Texts are kept by their baseline, so painting has to take the
 * baseline offset off again to get each top-left corner. The title and the composer appear in
 * every mode, the meta column only in print.
 */
#include "page/print_title_block.h"

#include "i18n/cv_strings.h"
#include "model/credit_text.h"
#include "page/page_geometry.h"
#include "sheet/engrave/display_list.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/text_paint.h"

#include <QPainter>
#include <algorithm>

namespace cv {

namespace {

constexpr double kTopInset = 4;
constexpr double kMetaGap = 2;
constexpr double kBelowTitleTop = 8; // meta column and composer start this far down under a title
constexpr char16_t kMetronomeQuarter = 0xECA5;

CvTextStyle textStyle(const QString& family, double size, double lineHeight = 0) {
    return {.color = QColor::fromRgba(kInk), .size = size, .lineHeight = lineHeight, .families = {family}};
}

} // namespace

TitleBlockInputs TitleBlockInputs::ofSong(const Song& song, bool print) {
    return {.title = song.title,
            .composer = song.composer,
            .tempo = song.tempoBpm,
            .numerator = song.timeSigNumerator,
            .denominator = song.timeSigDenominator,
            .keyName = song.keyName,
            .playStyle = song.playStyle,
            .feel = song.feel,
            .print = print};
}

TitleBlockLook TitleBlockLook::of(const AppSettings& settings, PrintModeVariant variant) {
    return {.titleFontSize = settings.titleFontSize,
            .internationalNoteNames = settings.useInternationalNoteNames,
            .language = settings.language,
            .variant = variant};
}

QString titleBlockFontFamily(PrintModeVariant variant) {
    switch (variant) {
    case PrintModeVariant::formal:
        return QStringLiteral("Norfolk PlainChords Std");
    case PrintModeVariant::handwritten:
        return QStringLiteral("PetalumaScript");
    case PrintModeVariant::off:
        // Leaving the switch instead of returning here gives a family for any value, also one
        // outside the enum.
        break;
    }
    return QStringLiteral("IBM Plex Sans");
}

TitleBlockLayout layoutTitleBlock(const TitleBlockInputs& in, const TitleBlockLook& look, double width) {
    const QString family = titleBlockFontFamily(look.variant);
    const bool hasTitle = !in.title.isEmpty(); // a title of spaces is still drawn
    TitleBlockLayout out;
    // A title size of 34 gives max(50, 64) = 64, a size of 60 gives 76.
    out.titleAreaHeight = std::max(look.titleFontSize + 16, 64.0);
    // The height comes from its own function and not from the positions worked out below, so a
    // change to the spacing here has to be matched there.
    out.height =
        titleBlockHeightFor(in.feel, !in.playStyle.isEmpty(), hasTitle, in.print, look.titleFontSize);

    // Stores the text and returns its width, which lets the tempo line set its pieces one after
    // the other.
    const auto place = [&](const QString& text, const CvTextStyle& style, double x, double baselineY) {
        const double w = textWidth(text, style);
        out.texts << TitleBlockText{text, style, QPointF(x, baselineY), w};
        return w;
    };

    if (hasTitle) {
        CvTextStyle style = textStyle(family, look.titleFontSize);
        style.weight = QFont::Bold;
        // With a title area of 64 the box runs from y 4 to y 58.
        const QRectF box(0, kTopInset, width, out.titleAreaHeight - 10);
        const QString title = creditOnOneLine(in.title);
        const double w = textWidth(title, style);
        const double top = box.top() + (box.height() - style.lineBox()) / 2;
        // A title wider than the block gets a negative x and sticks out equally on both sides: 500
        // px in a width of 400 starts at -50.
        place(title, style, (width - w) / 2, top + style.baselineInBox());
        out.titleBox = box;
    }

    // Meta column and composer share this top: 12 under a title, 4 without one.
    const double sideTop = kTopInset + (hasTitle ? kBelowTitleTop : 0);
    if (in.print) {
        double y = sideTop;
        double columnWidth = 0;
        // A text line of the meta column: baseline at 0.94 and height 1.193 of its size.
        const auto metaTextLine = [&](const QString& text, double size) {
            // The column becomes as wide as its widest line. A line of size 16 moves y down by
            // 1.193 * 16 = 19.088.
            columnWidth =
                std::max(columnWidth, place(text, textStyle(family, size, 1.1), 0, y + 0.94 * size));
            y += 1.193 * size;
        };
        if (!in.playStyle.isEmpty()) {
            metaTextLine(in.playStyle, 16);
            y += kMetaGap;
        }

        const bool swing = in.feel == SongFeel::swing;
        // All pieces of the tempo line share this baseline. Under a title and without a play style
        // y is 12, so it lies at 36.565 for swing and at 28.92 otherwise.
        const double baseline = y + (swing ? 24.565 : 16.92);
        // The note sign is a private-use code point, so it needs the music font whatever family
        // the other texts have.
        double x = place(QString(QChar(kMetronomeQuarter)), textStyle(QStringLiteral("Petaluma"), 21, 0.31),
                         0, baseline);
        x +=
            place(QStringLiteral(" = ") + QString::number(in.tempo), textStyle(family, 18, 1.1), x, baseline);
        if (in.feel != SongFeel::none) {
            x += 14;
            if (swing) {
                const SmuflFeelEquation equation(out.feelEquationSize);
                // The equation is placed by its top-left corner, so its own baseline is subtracted
                // to make it stand level with the text beside it.
                out.feelEquationAt = QPointF(x, baseline - equation.baseline());
                x += equation.extent().width();
            } else {
                x += place(QStringLiteral("straight 8ths"), textStyle(family, 15.3, 1.1), x, baseline);
            }
        }
        // The line starts at 0, so x after its last piece is also its width.
        columnWidth = std::max(columnWidth, x);
        y += metaTempoLineHeight(swing) + kMetaGap;

        const QString key = CvStrings(look.language).keyNameLabel(in.keyName, look.internationalNoteNames);
        metaTextLine(QStringLiteral("%1/%2 \u2212 %3").arg(in.numerator).arg(in.denominator).arg(key), 18);
        out.metaBox = QRectF(0, sideTop, columnWidth, y - sideTop);
    }

    if (!in.composer.isEmpty()) {
        CvTextStyle style = textStyle(family, 18);
        style.italic = true;
        const QString composer = creditOnOneLine(in.composer);
        const double w = textWidth(composer, style);
        // Subtracting the measured width makes the text end at the block's right edge; a longer
        // name grows to the left.
        place(composer, style, width - w, sideTop + style.baselineInBox());
        out.composerBox = QRectF(width - w, sideTop, w, style.lineBox());
    }
    return out;
}

PrintTitleBlock::PrintTitleBlock(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void PrintTitleBlock::setInputs(const TitleBlockInputs& in, const TitleBlockLook& look, double width) {
    // The stored width starts at -1, so the first call with a real width lays out even if all
    // other values are the defaults.
    if (in == in_ && look == look_ && width == width_) return;
    // Must come before the members change: the scene still needs the old bounds, and boundingRect
    // reads the width and the layout.
    prepareGeometryChange();
    in_ = in;
    look_ = look;
    width_ = width;
    layout_ = layoutTitleBlock(in, look, width);
    update();
}

QRectF PrintTitleBlock::boundingRect() const {
    // Texts are not clipped: a long title may reach past the block's width.
    QRectF r(0, 0, std::max(width_, 0.0), layout_.height);
    for (const TitleBlockText& t : layout_.texts) {
        const double top = t.baseline.y() - t.style.baselineInBox();
        // The floor of 1.3 times the size is for texts with a tight line height: the note sign,
        // size 21 at line height 0.31, still gets at least 27.3 px.
        r = r.united(QRectF(t.baseline.x(), top, t.width, std::max(t.style.lineBox(), t.style.size * 1.3)));
    }
    return r;
}

void PrintTitleBlock::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (const TitleBlockText& t : layout_.texts)
        paintTextLine(*painter, t.text, t.style,
                      QPointF(t.baseline.x(), t.baseline.y() - t.style.baselineInBox()));
    if (layout_.feelEquationAt) {
        // The size is the one the layout measured with, so the drawn equation fits the space kept
        // for it.
        SmuflFeelEquation(layout_.feelEquationSize, QColor::fromRgba(kInk))
            .paint(*painter, *layout_.feelEquationAt, QColor::fromRgba(kInk));
    }
    painter->restore();
}

} // namespace cv
