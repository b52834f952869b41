/*
 * Measures and paints the rows a popup panel is built from: menu items, dividers, dotted headings
 * or buttons, column headers and the rule between columns. Each row fixes its height when it is
 * built, and those with text report the width they need through sizeHint(), from which the panel's
 * layout takes its size. The measuring and the painting code must add up the same insets and gaps,
 * or labels would wrap or be cut. A menu row keeps no highlight of its own: it combines its hover
 * state with the index held by the panel's level, and reports entries and taps back to that level.
 */
#include "widgets/popup_rows.h"

#include "theme/cv_colors.h"
#include "theme/cv_scheme.h"
#include "widgets/cv_icons.h"
#include "widgets/text_paint.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace cv::popup {

namespace {

constexpr double kRowSideInset = 5; // highlight box from the row's sides
constexpr double kRowVerticalInset = 2;
constexpr double kContentInset = 9; // contents from the highlight box's sides
constexpr double kLeadingGap = 6;
// Kept between the label and the chevron or shortcut at the row's end.
constexpr double kTrailingGap = 16;
constexpr double kChevron = 16;

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n'));
}

// Used for both measuring and painting, so the two agree on the line height of labels with a
// break.
CvTextStyle labelStyle(const CvSurface& surface, const Item& item) {
    CvTextStyle s = surface.itemStyle;
    if (hasLineBreak(item.label)) s.lineHeight = 1.35;
    return s;
}

int maxLabelLines(const Item& item) {
    return hasLineBreak(item.label) ? 4 : 2;
}

void paintDot(QPainter& p, QPointF centre, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, 2.5, 2.5);
    p.restore();
}

} // namespace

// A height set on the item wins outright. Otherwise a label with a line break gets 16 more: an
// item height of 30 becomes 46, however many breaks there are.
double rowHeightFor(const Item& item, std::optional<double> itemHeight) {
    if (item.rowHeight) return *item.rowHeight;
    return itemHeight.value_or(kItemHeight) + (hasLineBreak(item.label) ? 16 : 0);
}

CvTextStyle shortcutLeadStyle(const CvTextStyle& style) {
    CvTextStyle lead = style;
    // The leading shift arrow is drawn larger than the letters after it: a style of size 10 gives
    // 11.7. A style without a size counts as 12.
    lead.size = (style.size > 0 ? style.size : 12) * 1.17;
    lead.lineHeight = 1.0;
    return lead;
}

// Splits the text exactly as paintShortcut() does; the right alignment of shortcuts relies on both
// giving the same width.
double shortcutWidth(const QString& text, const CvTextStyle& style) {
    if (text.startsWith(QChar(0x21E7)))
        return textWidth(text.left(1), shortcutLeadStyle(style)) + textWidth(text.mid(1), style);
    return textWidth(text, style);
}

void paintShortcut(QPainter& p, const QString& text, const CvTextStyle& style, QPointF topLeft,
                   double height) {
    // Both parts stand on one baseline, centred as the plain style's line would be.
    const double baseline = topLeft.y() + (height - style.lineBox()) / 2 + style.baselineInBox();
    double x = topLeft.x();
    QString rest = text;
    p.save();
    p.setPen(style.color);
    if (text.startsWith(QChar(0x21E7))) {
        const CvTextStyle lead = shortcutLeadStyle(style);
        p.setFont(lead.font());
        p.drawText(QPointF(x, baseline), text.left(1));
        x += textWidth(text.left(1), lead);
        rest = text.mid(1);
    }
    p.setFont(style.font());
    p.drawText(QPointF(x, baseline), rest);
    p.restore();
}

void paintChevron(QPainter& p, const QRectF& box, const QColor& color, bool pointsRight) {
    paintCvIcon(p, pointsRight ? CvIcon::chevronRight : CvIcon::chevronLeft, box, color);
}

// A row in the right column ignores the config's item height and indent. The tap handler looks up
// the level when it runs, because a passive panel has none.
MenuRow::MenuRow(const Item& item, int index, bool right, const Config& config, Panel* panel)
    : TapTile(
          [this] {
              if (panel_->level()) panel_->level()->rowTapped(index_, right_);
          },
          panel, Press::required),
      item_(item), index_(index), right_(right),
      height_(rowHeightFor(item, right ? std::nullopt : config.itemHeight)),
      indent_(right ? 0 : config.itemIndent), panel_(panel) {
    setFixedHeight(static_cast<int>(std::ceil(height_)));
    // This is what keeps disabled entries from being chosen by a click, as the level's rowTapped()
    // does not check for it.
    setTappable(item.enabled);
    setAttribute(Qt::WA_Hover, item.enabled);
}

QSize MenuRow::sizeHint() const {
    const CvSurface& s = panel_->surface();
    // Both sides take 2 * (5 + 9) = 28. A 14 px icon with its gap adds 20, a label of 100 makes
    // 148, and a chevron with its gap brings the row to 180.
    double w = 2 * (kRowSideInset + kContentInset) + indent_;
    if (item_.leading) w += item_.leading.size.width() + kLeadingGap;
    w += layoutText(item_.label, labelStyle(s, item_), 0, maxLabelLines(item_)).width;
    // An entry with children shows its chevron even if it has a shortcut as well; paintEvent()
    // makes the same choice.
    if (item_.hasChildren())
        w += kTrailingGap + kChevron;
    else if (item_.shortcut)
        w += kTrailingGap + shortcutWidth(*item_.shortcut, s.hintStyle);
    return {static_cast<int>(std::ceil(w)), height()};
}

bool MenuRow::highlighted() const {
    // The level's index counts left entries, so a right-hand row with the same number must not
    // light up with it.
    return hovered() || (!right_ && panel_->isHighlighted(index_));
}

QColor MenuRow::textColor() const {
    // The current entry keeps the accent colour even when it is disabled.
    if (item_.isCurrent || (highlighted() && item_.enabled)) return CvColors::accent();
    return item_.enabled ? panel_->surface().itemStyle.color : CvColors::textTertiary();
}

void MenuRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box =
        QRectF(rect()).adjusted(kRowSideInset, kRowVerticalInset, -kRowSideInset, -kRowVerticalInset);
    if (highlighted()) {
        p.setPen(Qt::NoPen);
        p.setBrush(CvColors::accentLight());
        p.drawRoundedRect(box, 8, 8);
    }
    const CvSurface& s = panel_->surface();
    const QColor color = textColor();
    double left = box.left() + kContentInset + indent_;
    // The row's end is laid out first and moves this edge inwards; the label gets what remains. In
    // a row 200 wide with a chevron and no icon or indent, left is 14 and right goes from 186 to
    // 154, which leaves 140.
    double right = box.right() - kContentInset;
    const double midY = box.center().y();

    if (item_.hasChildren()) {
        const QColor chevron = item_.enabled ? color : CvColors::textTertiary();
        right -= kChevron;
        paintChevron(p, QRectF(right, midY - kChevron / 2, kChevron, kChevron), chevron);
        right -= kTrailingGap;
    } else if (item_.shortcut) {
        CvTextStyle hint =
            s.hintStyle.withColor(item_.enabled ? CvColors::shortcutHint() : CvColors::textTertiary());
        const double w = shortcutWidth(*item_.shortcut, hint);
        right -= w;
        paintShortcut(p, *item_.shortcut, hint, QPointF(right, box.top()), box.height());
        right -= kTrailingGap;
    }
    if (item_.leading) {
        const QSizeF ls = item_.leading.size;
        // The callback may change pen, brush or font; restoring keeps that from reaching the
        // label.
        p.save();
        item_.leading.paint(p, QRectF(QPointF(left, midY - ls.height() / 2), ls), color);
        p.restore();
        left += ls.width() + kLeadingGap;
    }
    const CvTextStyle style = labelStyle(s, item_).withColor(color);
    // In a very narrow row the edges can cross, so the label's width is held at 1 or more.
    const TextBlock block = layoutText(item_.label, style, std::max(1.0, right - left), maxLabelLines(item_));
    paintTextBlock(p, block, style, QPointF(left, midY - block.height / 2));
}

void MenuRow::enterEvent(QEnterEvent* e) {
    // A disabled row neither hovers nor moves the level's highlight, so the highlight stays on the
    // last enabled entry.
    if (!item_.enabled || !panel_->level()) return;
    TapTile::enterEvent(e);
    panel_->level()->rowEntered(index_, right_);
}

void MenuRow::leaveEvent(QEvent* e) {
    // Passed on only if the row had taken the hover, which matches the entries held back above.
    if (hovered()) TapTile::leaveEvent(e);
}

DividerRow::DividerRow(const QColor& color, double indent, QWidget* parent)
    : QWidget(parent), color_(color), indent_(indent) {
    setFixedHeight(6);
}

void DividerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The line of 1 px has 2.5 px above and below it in the row's height of 6.
    p.fillRect(QRectF(indent_, 2.5, width() - 2 * indent_, 1), color_);
}

namespace {
// Left, top, right and bottom, in the order QMarginsF takes them.
constexpr QMarginsF kDotRowInsets(12, 7, 10, 3);
constexpr double kRowDot = 5;
} // namespace

DotRow::DotRow(const QString& text, const QColor& dot, const CvTextStyle& style, QWidget* parent,
               Dismiss onTap, QColor hoverColor)
    : TapTile(onTap, parent), text_(text), dot_(dot), style_(style), isButton_(static_cast<bool>(onTap)),
      hoverColor_(hoverColor) {
    // The section header is no button: the parent's pointer, no hover.
    if (!isButton_) {
        unsetCursor();
        setAttribute(Qt::WA_Hover, false);
    }
    setFixedHeight(
        static_cast<int>(std::ceil(kDotRowInsets.top() + style_.lineBox() + kDotRowInsets.bottom())));
}

QSize DotRow::sizeHint() const {
    // The text starts at 12 + 5 + 6 = 23, as in paintEvent(); a text of 60 makes the row 93 wide
    // with the right inset.
    const double w = kDotRowInsets.left() + kRowDot + 6 + textWidth(text_, style_) + kDotRowInsets.right();
    return {static_cast<int>(std::ceil(w)), height()};
}

void DotRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double top = kDotRowInsets.top();
    const double mid = top + style_.lineBox() / 2;
    paintDot(p, QPointF(kDotRowInsets.left() + kRowDot / 2, mid), dot_);
    // Without a valid hover colour the row keeps its normal style under the pointer.
    const CvTextStyle s = hovered() && hoverColor_.isValid() ? style_.withColor(hoverColor_) : style_;
    paintTextLine(p, text_, s, QPointF(kDotRowInsets.left() + kRowDot + 6, top));
}

void DotRow::enterEvent(QEnterEvent* e) {
    // A section header drops the event, so it does not enter the hover state.
    if (isButton_) TapTile::enterEvent(e);
}

ColumnHeader::ColumnHeader(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), style_{.color = CvColors::textTertiary(),
                                           .size = 10,
                                           .weight = QFont::DemiBold,
                                           .letterSpacing = 0.5} {
    // 4 px above the line and 2 below; paintEvent() starts the text at the same 4.
    setFixedHeight(static_cast<int>(std::ceil(4 + style_.lineBox() + 2)));
}

QSize ColumnHeader::sizeHint() const {
    return {static_cast<int>(std::ceil(10 + textWidth(text_, style_) + 10)), height()};
}

void ColumnHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTextLine(p, text_, style_, QPointF(10, 4));
}

void ColumnRule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Stops 4 px short at both ends, in line with the top and bottom margins the panel gives its
    // columns.
    p.fillRect(QRectF(0, 4, 1, height() - 8), QColor(255, 255, 255, 26));
}

} // namespace cv::popup
