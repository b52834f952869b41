/*
 * Puts a bar's pieces on a graphics scene. The display-list item and the staff row replay lists
 * that were laid out before, while the row without staff and the chart bar hold a copy of their
 * input and lay it out again on every paint. Pointer movement takes the opposite way: a strip
 * passes it to the handler it was given, and the staff row to its BarView. A chart bar is painted
 * in layers: the time signature first, then one list of borders, cells and barlines, and the
 * multi-bar rest with its count last.
 */
#include "page/bar_parts.h"

#include "model/chord_syntax.h"
#include "page/bar_view.h"
#include "sheet/engrave/barlines.h"
#include "sheet/engrave/beat_spacing.h"
#include "sheet/engrave/chord_typesetting.h"
#include "sheet/engrave/glyph_metrics.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/text_measure.h"
#include "sheet/engrave/staff_painters.h"
#include "theme/cv_colors.h"
#include "widgets/smufl_glyphs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

namespace cv {

DisplayListItem::DisplayListItem(DisplayList items, QRectF bounds, QGraphicsItem* parent)
    : QGraphicsItem(parent), items_(std::move(items)), bounds_(bounds) {
    setAcceptedMouseButtons(Qt::NoButton);
}

InkRoles inkRolesOnShow() {
    return {.accent = CvColors::accent().rgba(), .danger = CvColors::danger().rgba()};
}

void DisplayListItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    paintDisplayList(*p, items_, inkRolesOnShow());
}

HoverStripItem::HoverStripItem(QRectF rect, std::function<void(bool)> onHover, QGraphicsItem* parent)
    : QGraphicsItem(parent), rect_(rect), onHover_(std::move(onHover)) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void HoverStripItem::setRect(QRectF rect) {
    if (rect == rect_) return;
    // boundingRect() returns rect_, so the scene has to hear of the change while the old rectangle
    // still stands, or its index and the old area go stale.
    prepareGeometryChange();
    rect_ = rect;
}

StaffRowItem::StaffRowItem(BarView* bar, QSizeF size, QGraphicsItem* parent)
    : QGraphicsObject(parent), bar_(bar), size_(size) {
    setAcceptHoverEvents(true);
}

// Qt tests hover against the shape, which by default is the bounding rectangle with its wider
// margins. A row 60 high has bounds from -48 to 108, but the pointer counts from 0 to 60.
QPainterPath StaffRowItem::shape() const {
    QPainterPath path;
    path.addRect(QRectF(QPointF(), size_));
    return path;
}

void StaffRowItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    paintDisplayList(*p, items_, inkRolesOnShow());
}

void StaffRowItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    bar_->setStaffHovered(true);
}

void StaffRowItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    bar_->setStaffHovered(false);
}

namespace {

QColor ink() {
    return QColor::fromRgba(kInk);
}

const QString kPetaluma = QStringLiteral("Petaluma");
const QString kChartFamily = QStringLiteral("PetalumaScript");

// The baseline that centres a line of `family` at `size` on `centreY`.
double centredBaseline(const QString& family, double size, int weight, double centreY) {
    QFont f(family);
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    const QFontMetricsF fm(f);
    // Text reaches from the baseline up by the ascent and down by the descent. With ascent 50,
    // descent 14 and centre 60 the baseline is 78, and the text fills 28 to 92.
    return centreY + (fm.ascent() - fm.descent()) / 2;
}

} // namespace

NoStaffRowItem::NoStaffRowItem(const NoStaffRowInput& in, QSizeF size, QGraphicsItem* parent)
    : QGraphicsItem(parent), in_(in), size_(size) {
    setAcceptedMouseButtons(Qt::NoButton);
}

// The upper margin grows with the scale because paint() places its time signature at a negative
// height multiplied by it: 40 at scale 1, 60 at 1.5.
QRectF NoStaffRowItem::boundingRect() const {
    // Time signature and rest count stand above the row.
    return QRectF(QPointF(), size_).adjusted(0, -40 * in_.scale, 40, 10);
}

void NoStaffRowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = in_.scale;
    if (in_.timeSig) {
        const SmuflTimeSignature sig(in_.timeSig->num, in_.timeSig->den, 1.6 * timeSigDigitSize(s), ink(),
                                     kPetaluma);
        sig.paint(p, QPointF(2 * s, -14 * s), ink());
    }
    if (in_.multiRestSpan) {
        paintDisplayList(p, multiRestItems(size_.width(), size_.height() / 2, s, kInk, 0));
        const SmuflDigits digits(*in_.multiRestSpan, timeSigDigitSize(s), ink(), kPetaluma);
        const double size = timeSigDigitSize(s);
        digits.paint(p, QPointF(size_.width() / 2 - digits.extent().width() / 2, -0.7 * size), ink());
    }
}

ChartBarItem::ChartBarItem(const ChartBarItemInput& in, QSizeF size, QGraphicsItem* parent)
    : QGraphicsItem(parent), in_(in), size_(size) {}

QRectF ChartBarItem::boundingRect() const {
    return QRectF(QPointF(), size_).adjusted(-4, -30, 40, 4);
}

void ChartBarItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    QPainter& p = *painter;
    p.setRenderHint(QPainter::Antialiasing, true);
    const double W = size_.width();
    const double H = size_.height();
    // A missing start barline counts as a normal one. An unset border in the result means that
    // side gets no line and takes no room from the content.
    const Barline start = in_.startBarline.value_or(Barline::normal);
    const ChartBorders borders = chartBarBorders(in_.endBarline, start, in_.nextStartsSection,
                                                 in_.firstInLine, in_.lastInLine, in_.previousHidden);
    DisplayList items;
    if (borders.left) items << DrawItem{.kind = DrawItem::Kind::rect, .rect = QRectF(0, 0, *borders.left, H)};
    if (borders.right)
        items << DrawItem{.kind = DrawItem::Kind::rect,
                          .rect = QRectF(W - *borders.right, 0, *borders.right, H)};

    // The row inside its margins.
    const double left = (borders.left.value_or(0)) + (in_.timeSig ? 3 : 12);
    // With a width of 200 and a right border of 2 the content ends at 186.
    const double right = W - borders.right.value_or(0) - 12;
    const double top = 6;
    const double bottom = H - 6;
    const double centreY = (top + bottom) / 2;
    double x = left;
    // Painted at once rather than added to the list; x moves past it by its width and 14 more, so
    // the cells share what is left.
    if (in_.timeSig) {
        const double size = timeSigDigitSize(1) * 1.6;
        const SmuflTimeSignature sig(in_.timeSig->num, in_.timeSig->den, size, ink(), kPetaluma);
        sig.paint(p, QPointF(x, centreY - sig.extent().height() / 2 - 10), ink());
        x += sig.extent().width() + 14;
    }

    // The cells are worked out at paint time from in_.cells, which holds a plain pointer to the
    // bar, so that bar must live as long as this item can paint.
    const QList<ChartCell> cells = chartBarCells(in_.cells);
    // A lead-in label takes its own width; the other cells share the rest by their flex.
    const auto preLabel = [](const QString& chord) { return ChordSyntax::toDisplay(chord, true); };
    double fixed = 0;
    long total = 0;
    for (const ChartCell& c : cells) {
        if (c.kind == ChartCell::Kind::preExtension) {
            fixed += 8 + measureText(QStringLiteral("^"), kChartFamily, 60, 700).width() +
                     measureText(preLabel(c.chord), kChartFamily, 60, 700).width();
        } else {
            total += c.flex;
        }
    }
    // With 240 left, 40 of it fixed and flexes of 1 and 3, the share is 200 and the cells get 50
    // and 150. Lead-ins wider than the room leave a share of 0, not a negative width.
    const double share = std::max(0.0, right - x - fixed);
    const double baseline = centredBaseline(kChartFamily, 60, 700, centreY);
    for (const ChartCell& c : cells) {
        // A lead-in moves x itself in its case below, so its w is 0. The test on total avoids a
        // division by zero when no cell has flex.
        const double w = c.kind == ChartCell::Kind::preExtension ? 0 : total > 0 ? share * c.flex / total : 0;
        switch (c.kind) {
        case ChartCell::Kind::chord:
            items << chordNameItems(chartChordRuns(ChordSyntax::toDisplay(c.chord, true)), kChartFamily, 700,
                                    QPointF(x, baseline), kInk, qtRunMeasure());
            break;
        case ChartCell::Kind::rest: {
            const double gw = measureText(c.restGlyph, in_.restFamily, 48, 400).width();
            items << DrawItem{.kind = DrawItem::Kind::glyph,
                              .text = c.restGlyph,
                              .family = in_.restFamily,
                              .size = 48,
                              .at = QPointF(x + w / 2 - gw / 2, centreY)};
            break;
        }
        case ChartCell::Kind::repeatSign: {
            const QString music = in_.restFamily;
            const double size = barRepeatGlyphSize(kChartFamily, 60, music);
            const GlyphMeasure g = repeatSignMeasure(music);
            const QString glyph = QString(QChar(static_cast<char16_t>(smufl::repeat1Bar)));
            const double gw = measureText(glyph, music, size, 400).width();
            // The glyph's measures are fractions of its size, so half their sum times the size
            // moves the baseline until the glyph's middle is on centreY: top 0.5, bottom -0.1 and
            // size 50 move it down by 10.
            items << DrawItem{.kind = DrawItem::Kind::glyph,
                              .text = glyph,
                              .family = music,
                              .size = size,
                              .at = QPointF(x + w / 2 - gw / 2, centreY + (g.top + g.bottom) / 2 * size)};
            break;
        }
        // The steps of x here, 8 plus the caret plus the label, must match what the first pass
        // added to fixed, or later cells would drift off the right edge.
        case ChartCell::Kind::preExtension: {
            x += 8;
            items << DrawItem{.kind = DrawItem::Kind::glyph,
                              .text = QStringLiteral("^"),
                              .family = kChartFamily,
                              .size = 60,
                              .weight = 700,
                              .at = QPointF(x, baseline)};
            x += measureText(QStringLiteral("^"), kChartFamily, 60, 700).width();
            items << chordNameItems(chartChordRuns(preLabel(c.chord)), kChartFamily, 700,
                                    QPointF(x, baseline), kInk, qtRunMeasure());
            x += measureText(preLabel(c.chord), kChartFamily, 60, 700).width();
            break;
        }
        case ChartCell::Kind::empty:
            break;
        }
        x += w;
    }
    if (borders.barlinePainter) {
        items << barlineItems({.firstInLine = in_.firstInLine,
                               .lastInLine = in_.lastInLine,
                               .endBarline = borders.endBarline,
                               .startBarline = start,
                               .color = kInk,
                               .scale = 1,
                               .drawStart = !in_.followsPrintHeader,
                               .repeatCount = in_.repeatCount,
                               .top = 0.0,
                               .bottom = H},
                              W, H, qtTextMeasure(QString()));
    }
    paintDisplayList(p, items);
    // Painted after the list, so that the rest bar and its count lie over the cells.
    if (in_.multiRestSpan) {
        paintDisplayList(p, multiRestItems(W, H / 2, 1.5, kInk, 12));
        const double size = timeSigDigitSize(1.5);
        const SmuflDigits digits(*in_.multiRestSpan, size, ink(), kPetaluma);
        digits.paint(p, QPointF(W / 2 - digits.extent().width() / 2, 0), ink());
    }
}

} // namespace cv
