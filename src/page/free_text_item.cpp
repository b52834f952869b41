/*
 * Draws one free text on the sheet and turns mouse and key input on it into calls to a
 * FreeTextHost. New state comes in through setInputs, which stores the look, opens or closes the
 * embedded editor and places the badges. The size is not stored: boundingRect works it out from
 * the look, the badges or the editor, so a change to these must follow prepareGeometryChange.
 * Presses run through one LongPressDrag, which tells taps from drags, and the editor's keys pass
 * through eventFilter. Changes to text, selection and editing state take effect only when
 * setInputs brings them.
 */
#include "page/free_text_item.h"

#include "buses/frame_scheduler.h"
#include "i18n/cv_strings.h"
#include "sheet/interaction/free_texts.h"
#include "theme/cv_colors.h"
#include "widgets/press_gestures.h"
#include "widgets/sheet_box.h"
#include "widgets/text_paint.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cmath>

namespace cv {

namespace {

// The toolkit's long press: a text is dragged after the pointer rested this long on it.
constexpr std::chrono::milliseconds kLongPress{500};
constexpr double kSlop = 18;
// Room between the outer frame and the text. The inner frame lies kInnerInset inside the outer
// one, so the text keeps 14 - 3 = 11 from it at the sides and 9 - 3 = 6 above and below.
constexpr double kPadX = 14;
constexpr double kPadY = 9;
constexpr double kInnerInset = 3;
constexpr double kMinEditorWidth = 160;
// Chord text blocks: the chord's box starts this far below the view's top, under the badges.
constexpr double kCtTop = 12;
constexpr double kCtPadX = 8;
constexpr double kCtPadY = 4;

const QRgb kTextInk = 0xFF1A1A1A;

CvTextStyle chordBlockStyle() {
    return {.color = QColor::fromRgba(kTextInk), .size = 12, .lineHeight = 1.1, .weight = 700};
}

CvTextStyle badgeStyle() {
    return {.color = CvColors::textSecondary(),
            .size = 8,
            .lineHeight = 1.0,
            .families = {QStringLiteral("IBM Plex Sans")},
            .weight = 600};
}

// A small badge at the corner of a chord text block, with its tooltip.
class BadgeItem : public QGraphicsItem {
  public:
    BadgeItem(QString text, QString tip, QGraphicsItem* parent)
        : QGraphicsItem(parent), text_(std::move(text)) {
        setToolTip(tip);
        setAcceptHoverEvents(true);
        // Takes no buttons, so a press on a badge goes to the text item beneath it.
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override {
        // The extra 6 and 3 are twice the text's offset of (3, 1.5) in paint; change them
        // together.
        return {0, 0, textWidth(text_, badgeStyle()) + 6, badgeStyle().lineBox() + 3};
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        paintFramedBox(*p, boundingRect(), QPen(CvColors::sheetChordBorder(), 1), CvColors::sheetChord(), 2);
        paintTextLine(*p, text_, badgeStyle(), QPointF(3, 1.5));
        p->restore();
    }

  private:
    QString text_;
};

} // namespace

CvTextStyle freeTextStyle(double fontSize, PrintModeVariant variant) {
    QStringList families{QStringLiteral("IBM Plex Serif"), QStringLiteral("serif")};
    if (variant == PrintModeVariant::formal)
        families = {QStringLiteral("Norfolk PlainChords Std"), QStringLiteral("serif")};
    if (variant == PrintModeVariant::handwritten)
        families = {QStringLiteral("PetalumaScript"), QStringLiteral("serif")};
    return {.color = QColor::fromRgba(kTextInk),
            .size = fontSize,
            .lineHeight = 1.2,
            .families = families,
            .weight = 500};
}

// Measures with the screen face, whatever print look the sheet has, and adds no padding.
QSizeF measureFreeText(const QString& text, double fontSize) {
    const TextBlock block = layoutText(text, freeTextStyle(fontSize));
    return {block.width, block.height};
}

CvTextStyle FreeTextItem::hintStyle() {
    return {.color = CvColors::textTertiary(), .size = 12, .lineHeight = 1.2};
}

CvTextStyle FreeTextItem::hintKeyStyle() {
    return {.color = CvColors::textTertiary(), .size = 22, .lineHeight = 1.0, .weight = 600};
}

// The two trailing spaces are the gap before the key sign; hintWidth counts them and paint starts
// the key after them.
QString FreeTextItem::hintText() const {
    return CvStrings(look_.language).freeTextLineBreakHint() + QStringLiteral("  ");
}

QString FreeTextItem::hintKey() const {
    return CvStrings(look_.language)
        .kbd(QStringLiteral("⇧↵"), QStringLiteral("Enter"), {.cmd = false, .shift = true});
}

double FreeTextItem::hintWidth() const {
    return textWidth(hintText(), hintStyle()) + textWidth(hintKey(), hintKeyStyle());
}

FreeTextItem::FreeTextItem(TimerSource* timers, FrameScheduler* frames, QGraphicsItem* parent)
    : QGraphicsObject(parent), timers_(timers), frames_(frames), gesture_(kLongPress, kSlop) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

FreeTextItem::~FreeTextItem() {
    // The editor can outlive this part of the object while the base destructors run, and its
    // events must not reach a filter that is already gone.
    if (QPlainTextEdit* edit = editor()) edit->removeEventFilter(this);
}

QPlainTextEdit* FreeTextItem::editor() const {
    return editProxy_ ? qobject_cast<QPlainTextEdit*>(editProxy_->widget()) : nullptr;
}

void FreeTextItem::setInputs(const QString& id, Look look, HostRef<FreeTextHost> host,
                             const QString& editorText) {
    // Most builds change nothing of a text: it is left as it is.
    if (id == id_ && look == look_ && host.get() == host_.get()) return;
    const bool wasEditing = look_.editing && editProxy_;
    // A badge keeps the tooltip it was built with, so a new language drops the badges and
    // placeBadges builds them again.
    if (look.language != look_.language) {
        qDeleteAll(badges_);
        badges_.clear();
    }
    // boundingRect reads look_, so this has to come before look_ is replaced.
    prepareGeometryChange();
    id_ = id;
    look_ = std::move(look);
    host_ = host;
    // editorText counts only at this switch into editing. While the editor is open a different
    // editorText is ignored, so typing is not overwritten.
    if (look_.editing && !wasEditing) startEditing(editorText);
    if (!look_.editing && editProxy_) stopEditing();
    // The tool's layer lies over the texts: they track no hover of their own then.
    setAcceptHoverEvents(!look_.toolOn);
    // With hover events off, the leave event that would clear the flag does not come, and the text
    // would stay highlighted.
    if (look_.toolOn && hovered_) hovered_ = false;
    placeBadges();
    updateCursor();
    update();
}

// The bare text without padding. A chord block is one line in its own style on screen; in a print
// look it is laid out and padded like any other free text.
QSizeF FreeTextItem::contentSize() const {
    if (look_.chordTextBlock && !print()) {
        const CvTextStyle style = chordBlockStyle();
        return {textWidth(look_.text, style), style.lineBox()};
    }
    const TextBlock block =
        layoutText(look_.text, freeTextStyle(freeTextFontSize(look_.size, print()), look_.variant));
    return {block.width, block.height};
}

// While editing, the editor and the hint line decide the size: a field 160 by 40 is 28 + 40 = 68
// high, and wider than 160 if the hint is. A chord block is at least as wide as its badges: a
// chord 20 wide needs 20 + 16 = 36, badges of 18 and 11 need 33, so it is 36 wide.
QRectF FreeTextItem::boundingRect() const {
    if (QPlainTextEdit* edit = editor())
        return {0, 0, std::max(double(edit->width()), hintWidth()), kHintHeight + edit->height()};
    const QSizeF c = contentSize();
    if (look_.chordTextBlock && !print()) {
        double badges = 0;
        for (const QGraphicsItem* b : badges_)
            badges += b->boundingRect().width() + 2;
        return {0, 0, std::max(c.width() + 2 * kCtPadX, badges), kCtTop + c.height() + 2 * kCtPadY};
    }
    return {0, 0, c.width() + 2 * kPadX, c.height() + 2 * kPadY};
}

void FreeTextItem::placeBadges() {
    const bool want = look_.chordTextBlock && !print() && !look_.editing;
    if (!want) {
        qDeleteAll(badges_);
        badges_.clear();
        return;
    }
    // The badges must exist before the width is read below, as boundingRect counts them.
    if (badges_.isEmpty()) {
        const CvStrings s(look_.language);
        badges_ << new BadgeItem(QStringLiteral("CT"), s.tooltipCtBoxBadge(), this)
                << new BadgeItem(QStringLiteral("?"), s.tooltipCtBoxHelp(), this);
    }
    // Side by side at the top-right corner.
    double x = boundingRect().width();
    // Runs backwards from the right edge, so \"?\" ends up rightmost. In a box 36 wide with badges
    // of 18 and 11, \"?\" goes to 25 and \"CT\" to 25 - 2 - 18 = 5.
    for (auto it = badges_.rbegin(); it != badges_.rend(); ++it) {
        x -= (*it)->boundingRect().width();
        (*it)->setPos(x, 0);
        x -= 2;
    }
}

void FreeTextItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // The editor paints itself through its proxy, so only the hint line is drawn here.
    if (editProxy_) {
        const CvTextStyle small = hintStyle();
        const CvTextStyle key = hintKeyStyle();
        const QString hint = hintText();
        // Centres the small hint on the taller key sign, then lowers it by 2: with line boxes 22
        // and 14 high it starts at 4 + 2 = 6.
        paintTextLine(*p, hint, small, QPointF(0, (key.lineBox() - small.lineBox()) / 2 + 2));
        paintTextLine(*p, hintKey(), key, QPointF(textWidth(hint, small), 0));
        p->restore();
        return;
    }
    const QRectF box = boundingRect();
    const bool highlighted = look_.selected || hovered_ || (look_.toolOn && look_.hoveredByTool);
    const QPen innerPen(sheetBoxBorder(highlighted), look_.selected ? 1.4 : 1.0);
    const QColor fill = sheetBoxFill(look_.selected);
    if (look_.chordTextBlock && !print()) {
        paintFramedBox(*p, QRectF(0, kCtTop, box.width(), box.height() - kCtTop), innerPen, fill, 3);
        paintTextLine(*p, look_.text, chordBlockStyle(), QPointF(kCtPadX, kCtTop + kCtPadY));
        p->restore();
        return;
    }
    // A print look drops both frames and the fill but keeps the padding, so the text stays at the
    // same offset in the item.
    if (!print()) {
        paintFramedBox(*p, box, QPen(CvColors::sheetChordBorder(), 1), Qt::NoBrush, 4);
        p->setPen(innerPen);
        p->setBrush(fill);
        p->drawRoundedRect(box.adjusted(kInnerInset, kInnerInset, -kInnerInset, -kInnerInset), 3, 3);
    }
    const CvTextStyle style = freeTextStyle(freeTextFontSize(look_.size, print()), look_.variant);
    paintTextBlock(*p, layoutText(look_.text, style), style, QPointF(kPadX, kPadY));
    p->restore();
}

void FreeTextItem::updateCursor() {
    if (gesture_.dragging()) {
        setCursor(Qt::ClosedHandCursor);
    } else if (look_.toolOn || look_.editing) {
        unsetCursor();
    } else {
        setCursor(Qt::PointingHandCursor);
    }
}

void FreeTextItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    if (look_.toolOn || hovered_) return;
    hovered_ = true;
    update();
}

void FreeTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    if (!hovered_) return;
    hovered_ = false;
    update();
}

void FreeTextItem::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // Accepted even while editing, so that a press beside the editor does not fall through to
    // items below.
    e->accept();
    if (look_.editing || !host_.get()) return;
    if (e->button() == Qt::RightButton) {
        host_.get()->showSizeMenu(id_, e->widget(), windowPosOf(*e));
        return;
    }
    // The callback looks the host up again, because setInputs may have changed it while the
    // pointer rested.
    gesture_.press(timers_, e->scenePos(), [this] {
        updateCursor();
        if (FreeTextHost* host = host_.get()) host->freeTextDragStart(id_);
    });
}

void FreeTextItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    // Scene positions are used because the item itself may move under the pointer during a drag,
    // which would shift its own coordinates.
    if (const std::optional<QPointF> delta = gesture_.move(e->scenePos()))
        if (FreeTextHost* host = host_.get()) host->freeTextDrag(id_, *delta);
}

void FreeTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const LongPressDrag::Release released = gesture_.release();
    if (released == LongPressDrag::Release::dragEnd) updateCursor();
    if (released != LongPressDrag::Release::tap) return;
    if (FreeTextHost* host = host_.get()) host->freeTextTap(id_);
}

void FreeTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) {
    e->accept();
    FreeTextHost* host = host_.get();
    if (look_.editing || !host || e->button() != Qt::LeftButton) return;
    // Qt sends press, release, double click, release. The first click can already have been
    // reported as a tap; forgetting the press keeps the last release from counting as another.
    gesture_.forgetPress();
    host->startEdit(id_);
}

bool FreeTextItem::sceneEvent(QEvent* e) {
    // When the mouse grab is lost in mid-press no release follows, so the gesture is ended here
    // and the closed hand goes away.
    if (e->type() == QEvent::UngrabMouse && gesture_.cancel()) updateCursor();
    return QGraphicsObject::sceneEvent(e);
}

void FreeTextItem::startEditing(const QString& text) {
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(QStringLiteral("FreeTextEdit"));
    edit->setFrameShape(QFrame::NoFrame);
    // No scroll bars and no wrapping: fitEditor grows the field with its text, and lines break
    // only where the user breaks them.
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFont(freeTextStyle(freeTextFontSize(look_.size, print()), look_.variant).font());
    edit->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: #1A1A1A; border: 1px solid %2; "
                       "padding: 4px 10px; }")
            .arg(CvColors::sheet().name(QColor::HexArgb), CvColors::accent().name()));
    edit->setPlainText(text);
    edit->moveCursor(QTextCursor::End);
    // Connected after the text is filled in, so opening the editor is not reported as an edit.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        fitEditor();
        FreeTextHost* host = host_.get();
        if (QPlainTextEdit* ed = editor(); ed && host) host->freeTextEdited(ed->toPlainText());
    });
    editProxy_ = embedEditor(edit, this, QPointF(0, kHintHeight), this);
    // Works only once editProxy_ is set, since editor() finds the field through it.
    fitEditor();
    // The editor takes the keyboard two frames later. The keys reach it through the view that shows
    // the page, so that view takes the window's focus as well.
    QPointer<QPlainTextEdit> field(edit);
    // Both the field and the item may be deleted before the two frames have passed, so the
    // callback checks them.
    QPointer<FreeTextItem> self(this);
    const auto focus = [field, self] {
        if (!field || !self) return;
        if (QGraphicsScene* scene = self->scene()) {
            for (QGraphicsView* v : scene->views()) {
                if (v->isVisible()) {
                    v->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
        field->setFocus(Qt::OtherFocusReason);
        if (FreeTextHost* host = self->host_.get()) host->freeTextEditorFocused(self->id_);
    };
    if (frames_) {
        FrameScheduler* frames = frames_;
        frames->afterFrame(edit, [frames, field, focus] {
            if (field) frames->afterFrame(field, focus);
        });
    } else {
        focus();
    }
}

void FreeTextItem::fitEditor() {
    QPlainTextEdit* edit = editor();
    if (!edit) return;
    prepareGeometryChange();
    const CvTextStyle style = freeTextStyle(freeTextFontSize(look_.size, print()), look_.variant);
    const QString text = edit->toPlainText();
    // An empty text is measured as one space, so there is still a line to lay out.
    const TextBlock block = layoutText(text.isEmpty() ? QStringLiteral(" ") : text, style);
    // Without wrapping each block is one line. The height uses the font's own line spacing, as the
    // editor does, not the style's 1.2: two lines of 20 give 40 + 18 + 2 = 60.
    const int lines = std::max(1, edit->document()->blockCount());
    const QFontMetricsF metrics(edit->font());
    // A text 100 wide would need 128 and gets the minimum of 160; one 150 wide gets 178.
    const double width = std::max(kMinEditorWidth, block.width + 2 * kPadX);
    const double height = lines * metrics.lineSpacing() + 2 * kPadY + 2;
    edit->setFixedSize(QSizeF(width, height).toSize());
    update();
}

void FreeTextItem::stopEditing() {
    prepareGeometryChange();
    // editProxy_ is cleared before the editor is retired, so a late text change finds no editor
    // and is not reported to the host.
    retireEditor(std::exchange(editProxy_, nullptr), this);
}

bool FreeTextItem::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && watched == editor()) {
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Escape) {
            if (FreeTextHost* host = host_.get()) host->cancelEdit();
            // True keeps the key from the editor, with or without a host. For Enter below this
            // means that no line break is inserted before the commit.
            return true;
        }
        // Shift+Enter is the editor's own: a line break.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            if (FreeTextHost* host = host_.get()) host->commitEdit();
            return true;
        }
    }
    return QGraphicsObject::eventFilter(watched, e);
}

} // namespace cv
