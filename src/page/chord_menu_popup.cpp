/*
 * Turns the rows chosen for a chord's context menu into popup entries and shows them at a screen
 * position. showChordContextMenu hands its context to chordMenuEntries, which walks the result of
 * chordMenuRows and translates text, shortcut and glyph codes through the helpers above it. Glyphs
 * are not drawn at that point: an entry carries a size and a painting function, which gets its
 * painter, box and colour when it is called. The chosen action comes back later through a
 * callback, so the opening call returns no result.
 */
#include "page/chord_menu_popup.h"

#include "i18n/cv_strings.h"
#include "theme/cv_surface.h"
#include "widgets/cv_icons.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/text_paint.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>

namespace cv {

namespace {

// The switch has no default, so a compiler can warn when a new ChordMenuText value lacks a case. A
// value that matches no case gives an empty string.
QString rowText(ChordMenuText t, const CvStrings& s) {
    switch (t) {
    case ChordMenuText::headerChordActions:
        return s.rmkHeaderBeamActions();
    case ChordMenuText::cut:
        return s.chordCut();
    case ChordMenuText::copy:
        return s.chordCopy();
    case ChordMenuText::paste:
        return s.chordPaste();
    case ChordMenuText::delete_:
        return s.chordDelete();
    case ChordMenuText::asTextBox:
        return s.chordHideAsTextblock();
    case ChordMenuText::headerBarDisplay:
        return s.rmkHeaderBarDisplay();
    case ChordMenuText::modeAWithoutNotes:
        return s.modeBarSetAWithoutNotes();
    case ChordMenuText::modeAWithNotes:
        return s.modeBarSetAWithNotes();
    case ChordMenuText::modeBWithoutNotes:
        return s.modeBarSetBWithoutNotes();
    case ChordMenuText::modeBWithNotes:
        return s.modeBarSetBWithNotes();
    case ChordMenuText::modeBWithTriad:
        return s.modeBarSetBWithTriad();
    case ChordMenuText::modeBWithSlashes:
        return s.modeBarSetBWithSlashes();
    case ChordMenuText::resetToGlobal:
        return s.modeBarResetGlobal();
    }
    return {};
}

// No shortcut is nullopt rather than an empty string, so the entry can tell the two apart. The
// other codes pass two spellings to kbd, which picks the text to show.
std::optional<QString> shortcutText(ChordMenuShortcut k, const CvStrings& s) {
    switch (k) {
    case ChordMenuShortcut::none:
        return std::nullopt;
    case ChordMenuShortcut::cut:
        return s.kbd(QStringLiteral("⌘X"), QStringLiteral("X"));
    case ChordMenuShortcut::copy:
        return s.kbd(QStringLiteral("⌘C"), QStringLiteral("C"));
    case ChordMenuShortcut::paste:
        return s.kbd(QStringLiteral("⌘V"), QStringLiteral("V"));
    case ChordMenuShortcut::delete_:
        // Unlike the three letter shortcuts, this one turns cmd off and passes the same sign for
        // both spellings.
        return s.kbd(QStringLiteral("⌫"), QStringLiteral("⌫"), {.cmd = false});
    }
    return std::nullopt;
}

// A default-constructed QColor is invalid, so a caller that gives no colour gets an opaque
// near-black. The alpha byte comes first in 0xFF1A1A1A.
QColor glyphColor(const QColor& given) {
    return given.isValid() ? given : QColor::fromRgba(0xFF1A1A1A);
}

// Centres the text in the box. The font and pen stay set on the painter afterwards, so a caller
// that draws more must set its own pen first.
void paintText(QPainter& p, const QRectF& box, const QString& text, double size, int weight,
               const QColor& c) {
    QFont f = p.font();
    f.setPixelSize(qMax(1, qRound(size)));
    // Points are 1/72 inch and pixels here 1/96, hence 0.75. A size of 8.5 becomes 6.375 points,
    // where whole pixels would have rounded it to 9.
    f.setPointSizeF(size * 0.75); // pixel size for a fractional size
    f.setWeight(QFont::Weight(weight));
    p.setFont(f);
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, text);
}

// The icon is captured by value because the painting function runs after this call has returned.
CvMenuLeading iconLeading(CvIcon icon) {
    return CvMenuLeading{QSizeF(16, 16), [icon](QPainter& p, const QRectF& box, const QColor& c) {
                             paintCvIcon(p, icon, box, glyphColor(c));
                         }};
}

// Count and filled are also captured by value. The smaller of the two ratios keeps the note's
// proportions: a 15 × 16 box gives min(0.682, 0.667), so the height decides and the drawing is
// about 14.7 wide.
CvMenuLeading noteLeading(int count, bool filled) {
    return CvMenuLeading{QSizeF(15, 16), [count, filled](QPainter& p, const QRectF& box, const QColor& c) {
                             // Drawn in a 22 × 24 box, scaled down to fit.
                             const double scale = std::min(box.width() / 22, box.height() / 24);
                             // The shift and scale below must not reach whatever is painted next
                             // with the same painter.
                             p.save();
                             p.translate(box.center());
                             p.scale(scale, scale);
                             CvNoteGlyphPainter glyph{.color = glyphColor(c),
                                                      .count = count,
                                                      .filled = filled,
                                                      .headWidth = 5,
                                                      .headHeight = 3.2,
                                                      .bottomInset = 4};
                             // The origin now lies at the box centre, so a 22 × 24 rectangle
                             // starting at (-11, -12) is centred on it.
                             glyph.paint(p, QRectF(-11, -12, 22, 24));
                             p.restore();
                         }};
}

// Pairs a glyph code with the size it asks for and the function that draws it. The code none, or a
// value without a case, gives a default CvMenuLeading.
CvMenuLeading glyphLeading(ChordMenuGlyph g) {
    switch (g) {
    case ChordMenuGlyph::none:
        return {};
    case ChordMenuGlyph::cutIcon:
        return iconLeading(CvIcon::cut);
    case ChordMenuGlyph::copyIcon:
        return iconLeading(CvIcon::copy);
    case ChordMenuGlyph::pasteIcon:
        return iconLeading(CvIcon::paste);
    case ChordMenuGlyph::deleteIcon:
        return iconLeading(CvIcon::deleteOutline);
    case ChordMenuGlyph::restoreIcon:
        return iconLeading(CvIcon::settingsRestore);
    case ChordMenuGlyph::noteFilled:
        return noteLeading(1, true);
    case ChordMenuGlyph::triadHollow:
        return noteLeading(3, false);
    case ChordMenuGlyph::slash:
        return CvMenuLeading{QSizeF(15, 16), [](QPainter& p, const QRectF& box, const QColor& c) {
                                 paintText(p, box, QStringLiteral("/"), 17, 500, glyphColor(c));
                             }};
    case ChordMenuGlyph::staff:
        return CvMenuLeading{QSizeF(15, 14), [](QPainter& p, const QRectF& box, const QColor& c) {
                                 p.save();
                                 p.setRenderHint(QPainter::Antialiasing, true);
                                 const QColor col = glyphColor(c);
                                 // The five lines span the middle 64% of the height. In a box 14
                                 // high they run from 2.52 to 11.48, 2.24 apart.
                                 const double top = box.top() + box.height() * 0.18;
                                 const double bottom = box.top() + box.height() * 0.82;
                                 p.setPen(QPen(col, 0.9));
                                 for (int i = 0; i < 5; ++i) {
                                     // The product with i is already a double, so dividing by 4
                                     // keeps the fraction; i / 4 on its own would be 0 for the
                                     // first four lines.
                                     const double y = top + (bottom - top) * i / 4;
                                     // QPen's default square caps reach half the pen width, 0.45,
                                     // past the end points, so the 0.5 inset keeps the lines
                                     // within the box.
                                     p.drawLine(QPointF(box.left() + 0.5, y), QPointF(box.right() - 0.5, y));
                                 }
                                 p.setPen(QPen(col, 1.2));
                                 p.drawLine(QPointF(box.left() + 1, top), QPointF(box.left() + 1, bottom));
                                 p.restore();
                             }};
    case ChordMenuGlyph::chordBar:
        return CvMenuLeading{QSizeF(24, 14), [](QPainter& p, const QRectF& box, const QColor& c) {
                                 const QColor col = glyphColor(c);
                                 const double mid = box.center().y();
                                 // The two upright strokes are 11 high around the middle: from 1.5
                                 // to 12.5 in a box 14 high. Filled rectangles need neither pen
                                 // nor brush, so no state has to be saved here.
                                 p.fillRect(QRectF(box.left(), mid - 5.5, 1, 11), col);
                                 p.fillRect(QRectF(box.right() - 1, mid - 5.5, 1, 11), col);
                                 // The inset of 3 on both sides keeps the name off the strokes,
                                 // leaving 18 of 24 for it.
                                 paintText(p, box.adjusted(3, 0, -3, 0), QStringLiteral("Am"), 8.5, 600, col);
                             }};
    case ChordMenuGlyph::chordBox:
        return CvMenuLeading{QSizeF(24, 14), [](QPainter& p, const QRectF& box, const QColor& c) {
                                 const QColor col = glyphColor(c);
                                 p.save();
                                 p.setRenderHint(QPainter::Antialiasing, true);
                                 p.setPen(QPen(col, 1));
                                 p.setBrush(Qt::NoBrush);
                                 // A pen 1 wide straddles the outline, so the half-pixel inset
                                 // keeps its outer edge on the box edge instead of beyond it.
                                 p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
                                 p.restore();
                                 paintText(p, box.adjusted(2.5, 1, -2.5, -1), QStringLiteral("Em7"), 8, 600,
                                           col);
                             }};
    }
    return {};
}

} // namespace

// Entries keep the order of chordMenuRows, which alone decides what the menu holds; no rows give
// an empty list.
std::vector<CvMenuEntry<ChordAction>> chordMenuEntries(const ChordMenuContext& context,
                                                       const CvStrings& strings) {
    std::vector<CvMenuEntry<ChordAction>> entries;
    for (const ChordMenuRow& row : chordMenuRows(context)) {
        switch (row.kind) {
        case ChordMenuRow::Kind::divider:
            entries.push_back(CvMenuEntry<ChordAction>::divider());
            break;
        case ChordMenuRow::Kind::header:
            entries.push_back(CvMenuEntry<ChordAction>::sectionHeader(rowText(row.text, strings)));
            break;
        case ChordMenuRow::Kind::entry:
            // Only this kind carries an action. A disabled row is still added, with its flag
            // passed on, so it is not dropped from the menu.
            entries.push_back(CvMenuEntry<ChordAction>{.value = row.action,
                                                       .label = rowText(row.text, strings),
                                                       .shortcut = shortcutText(row.shortcut, strings),
                                                       .leading = glyphLeading(row.glyph),
                                                       .enabled = row.enabled});
            break;
        }
    }
    return entries;
}

void showChordContextMenu(QGraphicsItem* from, QPointF screenPos, const ChordMenuContext& context,
                          const CvStrings& strings, std::function<void(ChordAction)> onSelected) {
    // The checks must stay in this order, as each relies on the one before. On failure no menu
    // opens and onSelected is not called.
    if (!from || !from->scene() || from->scene()->views().isEmpty()) return;
    QGraphicsView* view = from->scene()->views().first();
    QWidget* window = view->window();
    CvPopupOptions<ChordAction> options;
    options.passthroughOutsideTaps = true;
    options.itemHeight = kChordMenuRowHeight;
    options.itemIndent = kChordMenuIndent;
    // The position is rounded to whole pixels and made relative to the top-level window, not the
    // view. With the window's origin at (100, 50), a screen point of (340.6, 200.2) becomes (241,
    // 150). The continuation keeps its own copy of onSelected, since it may run after this
    // function has returned.
    CvPopupMenu::show<ChordAction>(view, chordMenuEntries(context, strings),
                                   QPointF(window->mapFromGlobal(screenPos.toPoint())), CvSurface::sheet(),
                                   std::move(options))
        .then(view, [onSelected](const std::optional<ChordAction>& chosen) {
            // An empty result means nothing was chosen. The second test matters because calling an
            // empty std::function throws.
            if (chosen && onSelected) onSelected(*chosen);
        });
}

} // namespace cv
