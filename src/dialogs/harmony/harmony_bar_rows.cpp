/*
 * Draws one fixed-height row per bar and turns mouse positions on it back into actions, without
 * child widgets for the buttons. setRows supplies the rows and the column measures, and the rect
 * methods derive each part's place from them. Painting and hitAt go through those same rects, so
 * what is drawn and what reacts stay together. hitAt feeds the hover state, the cursor, the
 * tooltips and the clicks, and a click ends in one of the callbacks in actions_.
 */
#include "dialogs/harmony/harmony_bar_rows.h"

#include "dialogs/harmony/harmony_buttons.h"
#include "theme/cv_colors.h"
#include "widgets/text_paint.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace cv {

namespace {

constexpr int kButtonHeight = 26;

CvTextStyle labelStyle() {
    return {.color = CvColors::text(), .size = 11};
}

// removeRect measures the chord with this same style to place the sign behind it, so painting the
// chord in another style would part the two.
CvTextStyle rowChordStyle() {
    return {.color = CvColors::text(), .size = 12, .weight = QFont::DemiBold};
}

CvTextStyle rowHintStyle() {
    return {.color = CvColors::shortcutHint(), .size = 10, .italic = true};
}

// Rounds to whole percent, halves upwards: a score of 0.875 gives "88 %".
QString percent(double score) {
    return QString::number(std::lround(score * 100)) + QStringLiteral(" %");
}

void paintElided(QPainter& p, const QRectF& box, const QString& text, const CvTextStyle& style,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(style.font());
    p.setPen(style.color);
    const QFontMetricsF fm(style.font());
    p.drawText(box, align, fm.elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

HarmonyBarRows::HarmonyBarRows(const CvStrings& strings, Actions actions, QWidget* parent)
    : QWidget(parent), strings_(strings), actions_(std::move(actions)) {
    // Without tracking, Qt sends move events only while a button is held, and hover would not
    // follow the pointer.
    setMouseTracking(true);
}

void HarmonyBarRows::setRows(QList<HarmonyRowLook> rows, const HarmonyMasse& masse) {
    rows_ = std::move(rows);
    masse_ = masse;
    // The old hover names a row and column of the previous list, which may now be a different part
    // or not exist.
    hover_ = {};
    setFixedHeight(static_cast<int>(rows_.size()) * kRowHeight);
    updateGeometry();
    update();
}

QSize HarmonyBarRows::sizeHint() const {
    return {static_cast<int>(masse_.dialogWidth) - 48, static_cast<int>(rows_.size()) * kRowHeight};
}

// Bars count from 0 and are shown from 1, so bar 0 is labelled as 1. The sign follows the label
// but stops 16 pixels before the column's end, so its own width still fits. Without a listen
// callback the rect is empty and can't be hit.
QRect HarmonyBarRows::listenRect(int row) const {
    if (!actions_.listen || row < 0 || row >= rows_.size()) return {};
    const double labelWidth = textWidth(strings_.harmonyBar(rows_[row].bar + 1), labelStyle());
    const int x = static_cast<int>(std::ceil(std::min(labelWidth + kGap, double(kLabelColumn - 16))));
    return {x, row * kRowHeight + (kRowHeight - 16) / 2, 16, 16};
}

QRect HarmonyBarRows::removeRect(int row) const {
    if (row < 0 || row >= rows_.size() || !rows_[row].chord) return {};
    // Keeps 4 pixels of gap and 14 for the sign free. With a chord column of 80 the text gets at
    // most 62: a chord 40 wide puts the sign at offset 44, a longer one at 66, ending exactly at
    // 80. paintEvent elides the chord to the same room.
    const double room = masse_.chordColumn - 4 - 14;
    const double w = std::min(room, textWidth(*rows_[row].chord, rowChordStyle()));
    return {static_cast<int>(std::ceil(kLabelColumn + w + 4)), row * kRowHeight + (kRowHeight - 16) / 2, 14,
            16};
}

double HarmonyBarRows::candidatesLeft() const {
    return kLabelColumn + masse_.chordColumn + kGap;
}

// Does not check its indices; callers pass a row and column that exist, or go through
// candidateRect.
QRect HarmonyBarRows::cellRect(int row, int column) const {
    const double x = candidatesLeft() + column * (masse_.buttonWidth + kGap);
    return QRectF(x, row * kRowHeight + (kRowHeight - kButtonHeight) / 2.0, masse_.buttonWidth, kButtonHeight)
        .toAlignedRect();
}

QRect HarmonyBarRows::candidateRect(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= rows_[row].candidates.size()) return {};
    return cellRect(row, column);
}

QRect HarmonyBarRows::noFitRect(int row) const {
    if (row < 0 || row >= rows_.size() || !rows_[row].candidates.isEmpty()) return {};
    // Spans the whole candidate area: three columns give three button widths and the two gaps
    // between them.
    const double w = masse_.columns * masse_.buttonWidth + (masse_.columns - 1) * kGap;
    return QRectF(candidatesLeft(), row * kRowHeight + (kRowHeight - kButtonHeight) / 2.0, w, kButtonHeight)
        .toAlignedRect();
}

QRect HarmonyBarRows::hintRect(int row) const {
    if (row < 0 || row >= rows_.size() || !rows_[row].differs) return {};
    // Starts after all the columns, even when this row has fewer candidates, so hints line up from
    // row to row. In a narrow widget the width drops to 0 rather than below.
    const double x = candidatesLeft() + masse_.columns * (masse_.buttonWidth + kGap);
    return QRectF(x, row * kRowHeight, std::max(0.0, width() - x), kRowHeight).toAlignedRect();
}

void HarmonyBarRows::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Only rows touching the exposed area are painted. With no rows, last is -1 and the loop does
    // not run.
    const int first = std::max(0, e->rect().top() / kRowHeight);
    const int last = std::min(static_cast<int>(rows_.size()) - 1, e->rect().bottom() / kRowHeight);
    for (int i = first; i <= last; ++i) {
        const HarmonyRowLook& row = rows_[i];
        const double top = i * kRowHeight;
        paintElided(p, QRectF(0, top, kLabelColumn, kRowHeight), strings_.harmonyBar(row.bar + 1),
                    labelStyle());
        if (actions_.listen) {
            // The column of -1 must match what hitAt returns for parts other than candidates, or
            // the hover would never show.
            paintHarmonySign(p, listenRect(i), HarmonySign::listen, hover_ == Hit{i, Part::listen, -1});
        }
        // A chord takes precedence over the cleared note; a bar with neither leaves this column
        // blank.
        if (row.chord) {
            const double room = masse_.chordColumn - 4 - 14;
            paintElided(p, QRectF(kLabelColumn, top, room, kRowHeight), *row.chord, rowChordStyle());
            paintHarmonySign(p, removeRect(i), HarmonySign::remove, hover_ == Hit{i, Part::remove, -1});
        } else if (row.cleared) {
            CvTextStyle empty = labelStyle().withColor(CvColors::textSecondary());
            empty.italic = true;
            paintElided(p, QRectF(kLabelColumn, top, masse_.chordColumn, kRowHeight),
                        strings_.harmonyBarEmpty(), empty);
        }
        if (row.candidates.isEmpty()) {
            paintElided(p, noFitRect(i), strings_.harmonyNoFit(),
                        labelStyle().withColor(CvColors::textTertiary()), Qt::AlignCenter);
        }
        for (int c = 0; c < row.candidates.size(); ++c) {
            const ChordGuess& g = row.candidates[c];
            paintHarmonyKnopf(p, cellRect(i, c), g.chord, percent(g.score), row.recommended == g.chord,
                              hover_ == Hit{i, Part::candidate, c});
        }
        if (row.differs) paintElided(p, hintRect(i), strings_.harmonyChainDiffers(), rowHintStyle());
    }
}

HarmonyBarRows::Hit HarmonyBarRows::hitAt(QPoint pos) const {
    const int row = pos.y() / kRowHeight;
    // The test for negative y is needed because integer division rounds towards zero: y = -1 would
    // otherwise count as row 0.
    if (pos.y() < 0 || row >= rows_.size()) return {};
    if (listenRect(row).contains(pos)) return {row, Part::listen, -1};
    if (removeRect(row).contains(pos)) return {row, Part::remove, -1};
    for (int c = 0; c < rows_[row].candidates.size(); ++c)
        if (cellRect(row, c).contains(pos)) return {row, Part::candidate, c};
    if (hintRect(row).contains(pos)) return {row, Part::hint, -1};
    // Inside a row but on no part, the row is still reported; only a position above or below the
    // rows yields the default Hit.
    return {row, Part::none, -1};
}

void HarmonyBarRows::mouseMoveEvent(QMouseEvent* e) {
    const Hit hit = hitAt(e->position().toPoint());
    const bool clickable =
        hit.part == Part::listen || hit.part == Part::remove || hit.part == Part::candidate;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints only when the pointer reaches another part, not on every move.
    if (hit != hover_) {
        hover_ = hit;
        update();
    }
}

void HarmonyBarRows::leaveEvent(QEvent*) {
    hover_ = {};
    update();
}

void HarmonyBarRows::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const Hit hit = hitAt(e->position().toPoint());
    if (hit.row < 0) return;
    // A copy, because a callback may lead to setRows and replace rows_ while the bar or chord
    // passed to it is still in use.
    const HarmonyRowLook row = rows_[hit.row];
    switch (hit.part) {
    case Part::listen:
        if (actions_.listen) actions_.listen(row.bar);
        break;
    case Part::remove:
        if (actions_.remove) actions_.remove(row.bar);
        break;
    case Part::candidate:
        if (actions_.choose) actions_.choose(row.bar, row.candidates[hit.column].chord);
        break;
    case Part::hint:
    case Part::none:
        break;
    }
}

bool HarmonyBarRows::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const Hit hit = hitAt(help->pos());
        QString tip;
        if (hit.part == Part::listen) tip = strings_.harmonyPreviewTip();
        if (hit.part == Part::remove) tip = strings_.harmonyClearTip();
        if (hit.part == Part::hint) tip = strings_.harmonyChainDiffersTip();
        // Candidates and blank areas have no tip, so one still showing from another part is
        // hidden. The event counts as handled either way.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(e);
}

} // namespace cv
