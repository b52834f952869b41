/*
 * Lays out one line of the sheet from a set of inputs, places the child items that make it up and
 * paints the line's bar number and lyrics itself. A new build enters through setInputs, which
 * computes the rows and bar edges once and then runs the place methods on that shared result. Bars
 * come first, because the cross-bar ties read their real note positions from the bar items just
 * shown. Bar edges count from the right end of the print header, so code that turns them into item
 * positions adds the header width. The finished layout is reported to the host after the build,
 * not during it.
 */
#include "page/system_view.h"

#include "buses/frame_scheduler.h"
#include "model/bar_rules.h"
#include "page/bar_parts.h"
#include "page/bar_view.h"
#include "page/line_balance.h"
#include "page/page_capture.h"
#include "page/page_geometry.h"
#include "sheet/engrave/barlines.h"
#include "sheet/interaction/marker_drag.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/text_paint.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace cv {

namespace {

constexpr double kSystemJumpRowHeight = 21;
// A break button starts 2 px under the bars and is 15 px high, which makes 17.
constexpr double kBreakButtonRoom = 17;
constexpr double kPrintNumberTop = 65;
// The same 7 px that numberStripBox gives a line with no ending at its start: an inset of 2 plus
// 5.
constexpr double kNumberLeft = 2 + 5;
constexpr double kNumberAfterRepeat = 3;
const QColor kStripInk = QColor::fromRgba(0xFF555555);

// The label measures itself and paints with this one style; if the two differed, the text would no
// longer fit its fixed size.
CvTextStyle jumpStyle() {
    return {
        .color = QColor::fromRgba(0xFF1A1A1A), .size = 14, .lineHeight = 1.0, .weight = 600, .italic = true};
}

CvTextStyle numberStyle() {
    return {.color = kStripInk, .size = 9, .lineHeight = 1.0, .weight = 500};
}

// The handwritten face is set upright and the other one italic, so the slant follows from the font
// choice and has no setting of its own.
CvTextStyle lyricsStyle(const AppSettings& settings) {
    const bool handwritten = settings.lyricsFont == LyricsFont::handwritten;
    return {.color = kStripInk,
            .size = settings.lyricsFontSize,
            .lineHeight = 1.3,
            .families = {handwritten ? QStringLiteral("PetalumaText") : QStringLiteral("IBM Plex Sans")},
            .italic = !handwritten};
}

// A jump text as the child of its marker box.
class JumpTextLabel : public QWidget {
  public:
    explicit JumpTextLabel(QString text) : text_(std::move(text)) {
        setAttribute(Qt::WA_TranslucentBackground);
        const CvTextStyle s = jumpStyle();
        // toSize rounds to the nearest whole pixel and may round down; the extra pixel keeps the
        // end of the text from being cut. A text 40.4 wide gets 41, not 40.
        setFixedSize(QSizeF(textWidth(text_, s) + 1, s.lineBox()).toSize());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintTextLine(p, text_, jumpStyle(), QPointF(0, 0));
    }

  private:
    QString text_;
};

} // namespace

double lineNumberLeft(bool print, bool afterStartRepeat) {
    // The sign's wings rise into the number strip on screen; in print its dots stand at the number's height.
    return afterStartRepeat ? lineStartRepeatRight(print ? 1.5 : 1.0) + kNumberAfterRepeat : kNumberLeft;
}

// The index counts from 0 and the printed number from 1, so the text measured here is the one
// paint draws: index 4 is measured as "5".
double lineNumberRight(int firstBarIndex, bool print, bool afterStartRepeat) {
    return lineNumberLeft(print, afterStartRepeat) +
           textWidth(QString::number(firstBarIndex + 1), numberStyle());
}

// An ending that opens the line pulls the strip 4 px out to the left, so the number stands under
// the bracket's hook, and leaves more room behind the number.
NumberStripBox numberStripBox(double width, double numberWidth, bool endingAtStart) {
    // For a width of 600 and a number 10 wide, the plain strip runs from 0 to 600, with the number
    // at 7 and the content ending at 29. With an ending at the start it runs from -4 to 596, the
    // number stands at 3 and the content ends at 41.
    constexpr double kInset = 2;
    const double outset = endingAtStart ? 4 : 0;
    NumberStripBox b;
    b.left = -outset;
    b.right = width - outset;
    b.numberLeft = b.left + kInset + 5;
    b.contentRight = b.numberLeft + numberWidth + (endingAtStart ? 26 : 10) + kInset;
    return b;
}

// One of the two line-break buttons: a small framed label that calls its action while enabled.
class LineBreakButton : public QGraphicsObject {
  public:
    LineBreakButton(QString label, QString tooltip, QGraphicsItem* parent)
        : QGraphicsObject(parent), label_(label), labelWidth_(textWidth(label_, style())) {
        setToolTip(tooltip);
        // Must match the initial enabled_ = false: setState returns early when the state is
        // unchanged, so a button that is disabled from the start gets its look from here.
        setOpacity(0.35); // disabled until told otherwise
        setAcceptHoverEvents(true);
        setAcceptedMouseButtons(Qt::LeftButton);
    }
    // The action is replaced even when the enabled state stays the same, because each build passes
    // a new one and the old one may hold outdated captures. Only the look depends on a change of
    // state.
    void setState(bool enabled, std::function<void()> action) {
        action_ = std::move(action);
        if (enabled == enabled_) return;
        enabled_ = enabled;
        setOpacity(enabled ? 1.0 : 0.35);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    bool isActive() const { return enabled_; }
    // A label 6 wide gives 14 and is raised to the minimum of 18; a label 12 wide gives 20.
    double width() const { return std::max(18.0, labelWidth_ + 8); }

    QRectF boundingRect() const override { return QRectF(0, 0, width(), 15); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(QColor::fromRgba(0x33000000), 1));
        p->setBrush(CvColors::sheet());
        // Half a pixel inwards, so the 1 px frame lies wholly inside the bounds and its straight
        // edges fall on whole pixels.
        p->drawRoundedRect(boundingRect().adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        const CvTextStyle s = style();
        paintTextLine(*p, label_, s, QPointF((width() - labelWidth_) / 2, (15 - s.lineBox()) / 2));
        p->restore();
    }

  protected:
    // Accepting the press makes this item the mouse grabber; without that the release would not
    // arrive here. A disabled button takes the press too, so it does not reach an item below.
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        // The action runs on release and only if the pointer is still on the button, so dragging
        // off it cancels the click.
        if (enabled_ && action_ && boundingRect().contains(e->pos())) action_();
    }

  private:
    static CvTextStyle style() {
        return {.color = QColor::fromRgba(0xFF666666), .size = 12, .lineHeight = 1.0, .weight = 700};
    }
    // Declared before labelWidth_, whose initializer measures label_; members are initialized in
    // the order of their declaration.
    QString label_;
    double labelWidth_; // measured once: the scene asks for the bounds often
    bool enabled_ = false;
    std::function<void()> action_;
};

QString jumpText(JumpInstruction jump) {
    switch (jump) {
    case JumpInstruction::dc:
        return QStringLiteral("D.C.");
    case JumpInstruction::dcAlFine:
        return QStringLiteral("D.C. al Fine");
    case JumpInstruction::dcAlCoda:
        return QStringLiteral("D.C. al Coda");
    case JumpInstruction::ds:
        return QStringLiteral("D.S.");
    case JumpInstruction::dsAlFine:
        return QStringLiteral("D.S. al Fine");
    case JumpInstruction::dsAlCoda:
        return QStringLiteral("D.S. al Coda");
    // Leaves the switch for the return at the end, so there is a result on every path and, with no
    // default case, the compiler can still warn about a new jump that is not handled.
    case JumpInstruction::toCoda:
        break;
    }
    return QStringLiteral("To Coda");
}

// Must stay in step with jumpText: the text is what the reader sees, while the kind, together with
// the song-wide bar index, identifies the marker for selection and for the host.
MarkerKind jumpMarkerKind(JumpInstruction jump) {
    switch (jump) {
    case JumpInstruction::dc:
        return MarkerKind::daCapo;
    case JumpInstruction::dcAlFine:
        return MarkerKind::daCapoFine;
    case JumpInstruction::dcAlCoda:
        return MarkerKind::daCapoCoda;
    case JumpInstruction::ds:
        return MarkerKind::dalSegno;
    case JumpInstruction::dsAlFine:
        return MarkerKind::dalSegnoFine;
    case JumpInstruction::dsAlCoda:
        return MarkerKind::dalSegnoCoda;
    case JumpInstruction::toCoda:
        break;
    }
    return MarkerKind::toCoda;
}

// Computes all sizes from the inputs alone and changes nothing, so setInputs can compare the new
// height with the old one before it commits. Rows stack downwards: in print, with 40 above the
// bars, a bar height of 100, one jump, no lyrics, no break buttons and a bottom pad of 4, the
// lyrics top is 40 + 100 + 21 = 161 and the line is 165 high.
SystemRows layoutSystemRows(const SystemViewInputs& in) {
    const LineData& d = in.data;
    SystemRows r;
    r.aboveRow = d.topGap + d.markerRowHeight + d.voltaRowHeight + d.nameRoom;
    // Print reserves no strip; paint puts the number beside the bars instead.
    r.numberStrip = d.print ? 0 : kNumberStripHeight;
    r.barRowTop = r.aboveRow + r.numberStrip;
    r.barHeight = d.barHeight;
    // A single bar with a jump reserves the row for the whole line.
    const bool anyJump = std::any_of(d.bars.cbegin(), d.bars.cend(),
                                     [](const BarPtr& b) { return b->jumpInstruction.has_value(); });
    r.jumpRow = anyJump ? kSystemJumpRowHeight : 0;
    r.lyricsTop = r.barRowTop + r.barHeight + r.jumpRow;
    r.lyrics = lyricsZoneHeight(d, in.settings);
    // Reserves just what the rows under the bars do not already give the buttons. The jump row of
    // 21 leaves nothing to add; without it, a lyrics zone of 10 leaves 7.
    if (in.lineBreakControls) r.breakSpacer = std::max(0.0, kBreakButtonRoom - r.jumpRow - r.lyrics);
    if (!d.print) {
        r.bottomInset = 20;
    } else {
        // A bottom pad given with the line wins over the density setting.
        r.bottomInset =
            d.printBottomPad.value_or(in.settings.printRowDensity == PrintRowDensity::expanded ? 35 : 4);
    }
    r.height = r.lyricsTop + r.lyrics + r.breakSpacer + r.bottomInset;

    r.headerWidth = d.printHeader ? d.printHeaderWidth : 0;
    const double available = in.width - r.headerWidth;
    // A line without slots gets 0 here instead of a division by zero; placeSectionLabels draws no
    // anchor in that case.
    r.averageSlotWidth = d.slotCount >= 1 ? available / d.slotCount : 0;
    r.barWidths = computeBarWidths(d, in.settings, available);
    r.barLefts = barLeftsOf(r.barWidths);
    return r;
}

SystemView::SystemView(QGraphicsItem* parent) : QGraphicsObject(parent) {
    // The line paints its number and lyrics itself, so the scene must go on calling paint.
    setFlag(QGraphicsItem::ItemHasNoContents, false);
}

SystemView::~SystemView() = default;

void SystemView::setInputs(SystemViewInputs in) {
    // Telling the scene about new bounds costs a re-index of the line's items: only when they change.
    const SystemRows rows = layoutSystemRows(in);
    // The scene has to hear of the change while boundingRect still returns the old bounds, so this
    // comes before in_ and rows_ are assigned. The width is also read here because the move below
    // empties the inputs.
    if (!laidOut_ || in.width != in_.width || rows.height != rows_.height) prepareGeometryChange();
    in_ = std::move(in);
    // The marker glyphs refer to jumpHost_, not to the host itself, so glyphs kept from an earlier
    // build reach the new host without being rebuilt.
    jumpHost_.setTarget(in_.markerHost);
    rows_ = rows;
    laidOut_ = true;
    // Has to run before placeCrossBarTies, which looks up the bars in shownBars_; an older map
    // would give the ties the positions of the last build.
    placeBars();
    placeCrossBarTies();
    placeJumpTexts();
    placeVoltaStrip();
    placeSectionLabels();
    placeLineBreakButtons();
    update();
    queueLayoutReport();
}

void SystemView::placeBars() {
    const LineData& d = in_.data;
    const bool headerGiven = d.printHeader.has_value();
    // After this, header_ is the header item of this build (or none) and shownBars_ holds exactly the
    // items of this build's slot heads; items no longer asked for are hidden.
    QGraphicsItem* header = nullptr;
    if (headerGiven && in_.printHeaderItem)
        header = in_.printHeaderItem(*d.printHeader, QSizeF(rows_.headerWidth, rows_.barHeight));
    // Header and bar items come from the callbacks in the inputs; this view takes them as children
    // and hides those it no longer needs, but does not delete them here.
    if (header_ && header_ != header) header_->setVisible(false);
    header_ = header;
    if (header_) {
        header_->setParentItem(this);
        header_->setPos(0, rows_.barRowTop);
        header_->setVisible(true);
    }

    QHash<int, QGraphicsItem*> shown;
    if (in_.barItem) {
        // Only slot heads get an item. The other bars of a multi-bar slot have no entry in the
        // map, and a lookup for them gives null.
        for (int i : slotHeadsOf(d)) {
            const QSizeF size(rows_.barWidths.value(i), rows_.barHeight);
            QGraphicsItem* item = in_.barItem(i, headerGiven, size);
            if (!item) continue;
            item->setParentItem(this);
            item->setPos(rows_.headerWidth + rows_.barLefts.value(i), rows_.barRowTop);
            item->setVisible(true);
            shown.insert(i, item);
        }
    }
    for (auto it = shownBars_.cbegin(); it != shownBars_.cend(); ++it) {
        // Compares items, not indexes: the callback may return the same item for another bar, and
        // hiding by index would then hide an item that was just placed.
        if (!shown.values().contains(it.value())) it.value()->setVisible(false);
    }
    shownBars_ = shown;
}

// Gathers the line's music and the drawn note positions into one description, computes the ties
// from it and draws them as a single item, rebuilt at each build. Heights count from the top of
// the bar row, where that item is placed.
void SystemView::placeCrossBarTies() {
    const LineData& d = in_.data;
    CrossBarLine line;
    line.bars = d.bars;
    line.barLengths = d.barLengths;
    line.beatUnits = d.beatUnits;
    line.lefts = rows_.barLefts;
    line.scale = d.print ? 1.5 : 1.0;
    // The line's own mode: a line of mode-B bars under global mode A bends its ties by the staff.
    line.modeB = d.lineInModeB;
    line.showsNotes = lineShowsNotes(d, in_.settings);
    line.hasStaff = lineHasStaff(d, in_.settings);
    line.headerWidth = rows_.headerWidth;
    line.accidentalMode = in_.settings.accidentalDisplayMode;
    line.syncopationSingleGlyph = in_.settings.syncopationSingleGlyph;
    line.chordNotesModes = d.chordNotesModes;
    line.voicings = d.voicings;
    line.startsSong = d.firstBarIndex == 0;
    line.nextLineLeadingPreExtensionBeats = d.nextLineLeadingPreExtensionBeats;
    line.nextLineFirstNote = d.nextLineFirstNote;
    line.prevLineLastBowedNote = d.prevLineLastBowedNote;
    line.barlineBeforeLine = d.barlineBeforeLine;
    line.printHeaderGiven = d.printHeader.has_value();
    // Where the bars really draw their heads, and the middle line of the staff.
    std::optional<double> midY;
    bool midYOfLineMode = false;
    std::optional<double> bowY;
    for (int i = 0; i < d.bars.size(); ++i) {
        // Null both for a bar without an item and for an item that is not a BarView; such a bar
        // adds no positions but still takes its place in the list of heads.
        const auto* bar = dynamic_cast<const BarView*>(shownBars_.value(i));
        std::optional<CrossBarHeads> heads;
        if (bar && !bar->notesRow().size.isEmpty()) {
            const NotesRowLayout& row = bar->notesRow();
            const QRectF staff = bar->staffRowRect();
            // Counts from the right end of the header, like barLefts; the header width goes along
            // separately in line.headerWidth.
            heads = CrossBarHeads{.x0 = rows_.barLefts.value(i) + staff.left() + row.left,
                                  .pxPerBeat = row.pxPerBeat,
                                  .spacing = bar->beatSpacing()};
            // A bar of the line's own mode tells where the line's ties lie.
            if (!midY || (!midYOfLineMode && bar->isEffectiveModeB() == line.modeB)) {
                // The first bar with a notes row sets the height, and a later one replaces it only
                // while the height comes from a bar of the other mode. In a mode-B line with bars
                // A, B, B, the first sets it, the second replaces it and the third leaves it
                // alone.
                midY = staff.top() + row.middleY;
                midYOfLineMode = bar->isEffectiveModeB() == line.modeB;
            }
            // Overwritten by each bar with a notes row, so the last such bar of the line decides
            // the clef offset and the key.
            line.clefStepOffset = bar->notesRowClefStepOffset();
            line.keyFlats = bar->keyFlats();
        }
        // Taken from the first BarView, whether it shows notes or not. A chord row top of 10 gives
        // 31 on screen and 45 in print.
        if (bar && !bowY) bowY = bar->chordRowTop() + 1 + (d.print ? 14 : 0) + 20;
        // Appended for bars without heads too, so that the list keeps the same indexes as the
        // bars.
        line.heads << heads;
    }
    line.midY = midY.value_or(rows_.barHeight / 2);
    line.chordBowY = bowY.value_or(0);
    crossBarTies_ = computeCrossBarTies(line);

    delete tiesItem_;
    // Needed because the method returns early when there are no ties; the pointer would otherwise
    // still name the deleted item at the next build.
    tiesItem_ = nullptr;
    const DisplayList items = crossBarTieItems(crossBarTies_, line.scale, kInk);
    if (items.isEmpty()) return;
    // Wider than the bar row by 40 at the sides and 60 above and below, since ties can leave the
    // row and an item must not paint outside its bounds.
    const QRectF bounds(-40, -60, in_.width + 80, rows_.barHeight + 120);
    tiesItem_ = new DisplayListItem(items, bounds, this);
    tiesItem_->setPos(0, rows_.barRowTop);
    tiesItem_->setZValue(5); // over the bars
    // The item covers the whole bar row, so without this it would take the clicks meant for the
    // bars beneath.
    tiesItem_->setAcceptedMouseButtons(Qt::NoButton);
}

void SystemView::placeJumpTexts() {
    const LineData& d = in_.data;
    // After this, jumps_ holds one text per bar of the line with a jump. A text whose jump is unchanged
    // is kept (a tap on it may be what caused this build); the others go after the event.
    QHash<int, JumpText> kept;
    for (int i = 0; i < d.bars.size(); ++i) {
        const Bar& bar = *d.bars[i];
        if (!bar.jumpInstruction) continue;
        const int globalBar = d.firstBarIndex + i;
        const MarkerKind kind = jumpMarkerKind(*bar.jumpInstruction);
        const bool interactive = in_.timers != nullptr;
        // Taking the entry out leaves in jumps_ just the texts that this build has not claimed;
        // the loop at the end retires them.
        JumpText text = jumps_.take(i);
        // Besides a changed jump, a switch between plain and clickable text forces a rebuild,
        // because a glyph exists only when timers are given.
        if (!text.proxy || text.jump != *bar.jumpInstruction || (text.glyph != nullptr) != interactive) {
            if (text.proxy) retire(text.proxy);
            text = {};
            text.jump = *bar.jumpInstruction;
            auto* label = new JumpTextLabel(jumpText(text.jump));
            QWidget* widget = label;
            if (interactive) {
                text.glyph = new MarkerHitGlyph(globalBar, kind, false, label,
                                                HostRef<MarkerHost>(&jumpHost_, this), *in_.timers);
                // The size has to be settled before the proxy takes the widget, as the placement
                // below aligns the text by the proxy's width.
                text.glyph->adjustSize();
                widget = text.glyph;
            }
            widget->setAttribute(Qt::WA_TranslucentBackground);
            text.proxy = new QGraphicsProxyWidget(this);
            // The proxy owns the widget from here on, so deleting the proxy also deletes the glyph
            // and its label.
            text.proxy->setWidget(widget);
        }
        if (text.glyph) {
            // Entries are keyed by the place in the line. When bars are added or removed in
            // earlier lines, a kept glyph stays in place but needs its new song-wide index.
            text.glyph->setMarker(globalBar, kind);
            text.glyph->setSelected(in_.selectedMarker == MarkerRef{globalBar, kind});
        }
        // The box is the bar's width and the jump row's height; the text sits at its top right.
        const Offset offset = bar.jumpInstructionOffset.value_or(Offset{});
        const double boxRight =
            rows_.headerWidth + rows_.barLefts.value(i) + offset.dx + rows_.barWidths.value(i);
        const double top = rows_.barRowTop + rows_.barHeight + offset.dy;
        // Right-aligned with a gap of 4: a bar at 200 with a width of 150 and no offset ends at
        // 350, so a text 60 wide starts at 286.
        text.proxy->setPos(boxRight - 4 - text.proxy->size().width(), top);
        kept.insert(i, text);
    }
    for (const JumpText& old : std::as_const(jumps_))
        retire(old.proxy);
    jumps_ = kept;
}

void SystemView::placeVoltaStrip() {
    if (!in_.voltaStrip.shown()) {
        // The strip is made on first need and then hidden, not deleted, so it can be shown again
        // without being rebuilt.
        if (voltaStrip_) voltaStrip_->setVisible(false);
        return;
    }
    const LineData& d = in_.data;
    VoltaLine line;
    line.firstBar = d.firstBarIndex;
    line.barCount = int(d.bars.size());
    line.edges = rows_.barLefts;
    for (const BarPtr& bar : d.bars)
        line.endBarlines << bar->endBarline;
    if (!voltaStrip_) voltaStrip_ = new VoltaStrip(this);
    // The edges handed over count from the end of the header, which is why the strip itself is
    // placed at the header's width.
    voltaStrip_->setInputs(in_.voltaStrip, std::move(line));
    // Over the line's volta row, from the first bar's left edge to the line's end.
    voltaStrip_->setPos(rows_.headerWidth, d.topGap + d.markerRowHeight);
    voltaStrip_->setVisible(true);
}

void SystemView::placeSectionLabels() {
    const LineData& d = in_.data;
    const SectionLabelInputs& s = in_.sectionLabels;
    const QList<double>& edges = rows_.barLefts;
    // The reference point of a label: its bar's left edge at the top of the bar row.
    const double rowTop = rows_.barRowTop;
    // A selected label wins over a hovered one, so at most one anchor line is shown.
    const std::optional<int> anchored = s.selected ? s.selected : s.hovered;
    std::optional<std::pair<QPointF, QPointF>> anchor;
    qsizetype k = 0;
    // Two edges are the least that enclose a bar; with fewer, no label is placed and the loop
    // after this one removes the old boxes.
    for (int i = 0; i < d.bars.size() && edges.size() >= 2; ++i) {
        const Bar& bar = *d.bars[i];
        if (!bar.sectionLabel || bar.sectionLabel->isEmpty()) continue;
        const int global = d.firstBarIndex + i;
        const Offset o = bar.sectionLabelOffset.value_or(sectionLabelDefaultOffset(
            i == 0, bar.segnoMarker || bar.codaMarker, d.print, rows_.aboveRow, d.nameRoom));
        const double base = rows_.headerWidth + edges[std::min<qsizetype>(i, edges.size() - 1)];
        // Boxes are reused in the order of the labels, not by bar: the third label takes the third
        // box, and a new one is made only when they run out. A box may therefore stand for another
        // bar after a build, so it gets all its inputs again.
        if (k == labelBoxes_.size()) {
            auto* box = new SectionLabelBox(s.timers, s.frames, this);
            // Above the anchor line at 2 and below the ties at 5.
            box->setZValue(3);
            labelBoxes_ << box;
        }
        SectionLabelBox* box = labelBoxes_[k++];
        box->setInputs(
            {*bar.sectionLabel, bar.sectionLabelSize, d.print, s.selected == global, s.editing == global},
            global, edges, in_.sectionLabels.host);
        box->setPos(base + o.dx, rowTop + o.dy);
        box->setVisible(true);
        // An anchor is a mark of the screen: a printed page never shows one.
        if (anchored == global && rows_.averageSlotWidth > 0 && !d.print)
            anchor = std::pair{QPointF(base + o.dx, rowTop + o.dy + 16), QPointF(base, rowTop)};
    }
    // Boxes of labels that went away go after the event.
    while (labelBoxes_.size() > k) {
        SectionLabelBox* gone = labelBoxes_.takeLast();
        gone->setVisible(false);
        gone->deleteLater();
    }
    if (anchor) {
        if (!sectionAnchor_) {
            sectionAnchor_ = new SectionAnchorItem(this);
            sectionAnchor_->setZValue(2);
            markScreenOnly(*sectionAnchor_);
        }
        sectionAnchor_->setLine(anchor->first, anchor->second);
        sectionAnchor_->setVisible(true);
    } else if (sectionAnchor_) {
        sectionAnchor_->setVisible(false);
    }
}

QList<SectionLabelBox*> SystemView::sectionLabelBoxes() const {
    return labelBoxes_;
}

bool SystemView::voltaAtRowStart() const {
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // free function.
    return cv::voltaAtRowStart(in_.voltaStrip.voltas, in_.data.firstBarIndex);
}

NumberStripBox SystemView::numberStrip() const {
    const double numberWidth = textWidth(QString::number(in_.data.firstBarIndex + 1), numberStyle());
    return numberStripBox(std::max(in_.width, 0.0), numberWidth, voltaAtRowStart());
}

// Hides the text at once and deletes it when control returns to the event loop, since one of its
// own mouse handlers may still be running. The glyph goes with it, so the caller has to drop both
// pointers.
void SystemView::retire(QGraphicsProxyWidget* proxy) {
    proxy->setVisible(false);
    proxy->deleteLater();
}

void SystemView::placeLineBreakButtons() {
    if (!in_.lineBreakControls) {
        if (pullUp_) pullUp_->setVisible(false);
        if (pushDown_) pushDown_->setVisible(false);
        return;
    }
    // The two buttons are created together, so testing one is enough for both.
    if (!pullUp_) {
        pullUp_ = new LineBreakButton(QStringLiteral("+"),
                                      QStringLiteral("Takt aus der Folgezeile hochholen"), this);
        pushDown_ = new LineBreakButton(QStringLiteral("\u2212"),
                                        QStringLiteral("Letzten Takt in die Folgezeile umbrechen"), this);
    }
    const LineBreakControls& c = *in_.lineBreakControls;
    pullUp_->setState(c.canPullUp, c.pullUp);
    pushDown_->setState(c.canPushDown, c.pushDown);
    const double top = rows_.aboveRow + kNumberStripHeight + rows_.barHeight + 2;
    const double right = in_.width - 4;
    pushDown_->setPos(right - pushDown_->width(), top);
    pullUp_->setPos(right - pushDown_->width() - 4 - pullUp_->width(), top);
    pullUp_->setVisible(true);
    pushDown_->setVisible(true);
}

// barWidth is the average over the line's slots; the true width of a bar is the distance between
// its edges in barLefts.
LineLayout SystemView::layout() const {
    return {.aboveRow = rows_.aboveRow,
            .barLefts = rows_.barLefts,
            .barWidth = rows_.averageSlotWidth,
            .outerHeaderW = rows_.headerWidth};
}

// Takes the layout now and delivers it later, so the host is not called back in the middle of
// setInputs, where a new build could start inside the running one.
void SystemView::queueLayoutReport() {
    if (!in_.onLayout) return;
    const LineLayout report = layout();
    auto deliver = [this, report] {
        // Checked again on delivery, because a later build may have removed the callback while the
        // report was waiting.
        if (in_.onLayout) in_.onLayout(report);
    };
    if (in_.frames) {
        in_.frames->afterFrame(this, std::move(deliver));
    } else {
        QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
    }
}

// Adds up the lengths of the bars before bar i, with i held between 0 and the bar count. For
// lengths 4, 3, 4 it gives 7 at 2, 11 at 9 and 0 at -1.
double SystemView::lineBeatAt(int i) const {
    double beats = 0;
    const int end = std::min(std::max(i, 0), int(in_.data.bars.size()));
    for (int k = 0; k < end; ++k)
        beats += barLengthOf(k);
    return beats;
}

// Gives the beats from the start of a chord to the pointer, across barlines. With two bars of
// width 216 and 4 beats, a beat is 200 / 4 = 50 px; at 324 px after the header the pointer is in
// the second bar at (324 - 216 - 8) / 50 = 2 beats. For a chord on beat 1 of the first bar the
// result is 4 + 2 - 1 = 5.
std::optional<double> SystemView::crossBarLengthForX(int globalBar, int slot, double sceneX) const {
    const QList<double>& widths = rows_.barWidths;
    const QList<double>& lefts = rows_.barLefts;
    if (!laidOut_ || !scene() || widths.isEmpty() || lefts.size() < widths.size() + 1) return std::nullopt;
    const double d = mapFromScene(QPointF(sceneX, 0)).x() - rows_.headerWidth;
    int k = 0;
    // Stops at the last bar, so a pointer beyond the line's end counts as that bar and one left of
    // the line as the first; the clamp below then holds the beat inside the bar.
    while (k < widths.size() - 1 && d >= lefts[k + 1])
        ++k;
    // The 16 are 8 px of padding on either side; the left 8 come off again when the beat is
    // computed.
    const double reduced = widths[k] - 16;
    const double length = barLengthOf(k);
    // Written as negations so that a NaN is turned away as well as zero and negative values.
    if (!(reduced > 0) || !(length > 0)) return std::nullopt;
    const double pxPerBeat = reduced / length;
    const double beat = std::clamp((d - lefts[k] - 8) / pxPerBeat, 0.0, length);
    const int local = globalBar - in_.data.firstBarIndex;
    if (!validBar(in_.data.bars, local)) return std::nullopt;
    const QList<ChordBar>& chords = in_.data.bars[local]->chordBars;
    if (slot < 0 || slot >= chords.size()) return std::nullopt;
    // Negative when the pointer stands before the chord's start; the caller gets that value
    // unclamped.
    return lineBeatAt(k) + beat - (lineBeatAt(local) + chords[slot].startBeat);
}

QRectF SystemView::boundingRect() const {
    // Covers what paint draws; child items that reach further, such as the ties, bring their own
    // bounds. It reads the width and the row height, the two values setInputs compares before it
    // announces a change.
    return QRectF(0, 0, std::max(in_.width, 0.0), rows_.height);
}

void SystemView::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->save();
    p->setRenderHint(QPainter::TextAntialiasing);
    const LineData& d = in_.data;
    // The bar-number strip: the line's first bar number.
    const CvTextStyle number = numberStyle();
    // In print the number stands at the same height beside the bars of every line, whatever rows
    // stand above them.
    const double stripTop = d.print ? rows_.barRowTop + kPrintNumberTop : rows_.aboveRow;
    // The repeat can come from the barline before this line or from its first bar. With a print
    // header the number keeps its normal place.
    const bool afterRepeat = !d.printHeader && (opensRepeat(d.barlineBeforeLine) ||
                                                (!d.bars.isEmpty() && d.bars[0]->leadingRepeat));
    paintTextLine(*p, QString::number(d.firstBarIndex + 1), number,
                  QPointF(afterRepeat ? lineNumberLeft(d.print, true) : numberStrip().numberLeft,
                          stripTop + (kNumberStripHeight - number.lineBox()) / 2));

    // The lyrics row: one cell per slot head, empty for a multi-bar rest.
    if (rows_.lyrics > 0) {
        const CvTextStyle style = lyricsStyle(in_.settings);
        for (int i : slotHeadsOf(d)) {
            if (slotSpanOf(d, i) != 1 || d.bars[i]->lyrics.isEmpty()) continue;
            paintTextLine(*p, d.bars[i]->lyrics, style,
                          QPointF(rows_.headerWidth + rows_.barLefts.value(i) + 4, rows_.lyricsTop + 7));
        }
    }
    p->restore();
}

} // namespace cv
