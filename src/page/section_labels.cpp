/*
 * Shows a section's name in a framed box on the sheet, lets it be tapped, dragged and renamed in
 * place, and draws the dashed line that ties a label to its dot. The box decides nothing about the
 * song: setInputs brings in its look, and gestures and edits go out to the host with the bar
 * number. Editing works the same way, as the field opens and closes when the look's editing flag
 * changes, not when a key or a double click asks for it. The host reference is looked up at each
 * use, and a missing host means the event has no effect beyond the box.
 */
#include "page/section_labels.h"

#include "buses/frame_scheduler.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/press_gestures.h"
#include "widgets/sheet_box.h"
#include "widgets/text_paint.h"

#include <QCursor>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace cv {

namespace {

constexpr std::chrono::milliseconds kLabelLongPress{100};
constexpr double kLabelSlop = 18;
constexpr double kInsetX = 5;
constexpr double kInsetY = 1;

CvTextStyle labelStyle(SectionLabelSize size, bool print) {
    return {.color = QColor::fromRgba(0xFF1A1A1A),
            .size = sectionLabelTextSize(size, print),
            .lineHeight = 1.1,
            .weight = 700,
            .italic = true};
}

} // namespace

double sectionLabelTextSize(SectionLabelSize size, bool print) {
    // Gives 10, 12 or 16 on screen and 15, 18 or 24 in print.
    const double base = size == SectionLabelSize::small ? 10 : size == SectionLabelSize::large ? 16 : 12;
    return print ? base * 1.5 : base;
}

// Measures with the screen style, also for a print sheet. The 12 covers both side insets of 5 and
// leaves 2 px over, so the result is slightly wider than the drawn box.
double measureSectionLabelWidth(const QString& text, SectionLabelSize size) {
    return textWidth(text, labelStyle(size, false)) + 12;
}

// Dashes and gaps are 2.5 px each. A length of 12 gives dashes at 0 to 2.5 and 5 to 7.5 and a cut
// one from 10 to 12; a length of 9 ends in a gap.
void drawDashedLine(QPainter& p, QPointF from, QPointF to) {
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // Also keeps the division below away from a zero length.
    if (length <= 0.5) return;
    const QPointF unit = d / length;
    double h = 0;
    for (; h + 2.5 <= length; h += 5)
        p.drawLine(from + unit * h, from + unit * (h + 2.5));
    if (h < length) p.drawLine(from + unit * h, to);
}

SectionLabelBox::SectionLabelBox(TimerSource* timers, FrameScheduler* frames, QGraphicsItem* parent)
    : QGraphicsObject(parent), timers_(timers), frames_(frames), gesture_(kLabelLongPress, kLabelSlop) {
    setAcceptHoverEvents(true);
    // The right button is accepted because its press opens the context menu.
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
}

SectionLabelBox::~SectionLabelBox() = default;

QLineEdit* SectionLabelBox::editor() const {
    return editProxy_ ? qobject_cast<QLineEdit*>(editProxy_->widget()) : nullptr;
}

void SectionLabelBox::setInputs(Look look, int bar, QList<double> edges, HostRef<SectionLabelHost> host) {
    // Both flags must be read before the members are overwritten, as they tell a switch to editing
    // from a box that already was in it.
    const bool wasEditing = look_.editing;
    const bool firstBuild = !hasInputs_;
    prepareGeometryChange();
    look_ = std::move(look);
    bar_ = bar;
    edges_ = std::move(edges);
    host_ = host;
    hasInputs_ = true;
    // Only a change to editing opens the field: a box built already editing shows its text.
    if (look_.editing && !wasEditing && !firstBuild) startEditing();
    if (!look_.editing && editProxy_) stopEditing();
    updateCursor();
    update();
}

QSizeF SectionLabelBox::contentSize() const {
    const CvTextStyle style = labelStyle(look_.size, look_.print);
    if (QLineEdit* edit = editor()) {
        // While the field exists, the box follows what is being typed and not the stored text. An
        // empty field is measured as a space and never gets narrower than 18 px; a text of 40 px
        // gives 46, and the box around it 56.
        const QString text = edit->text().isEmpty() ? QStringLiteral(" ") : edit->text();
        return {std::max(18.0, textWidth(text, style) + 6), style.lineBox()};
    }
    return {textWidth(look_.text, style), style.lineBox()};
}

QRectF SectionLabelBox::boundingRect() const {
    const QSizeF c = contentSize();
    return QRectF(0, 0, c.width() + 2 * kInsetX, c.height() + 2 * kInsetY);
}

void SectionLabelBox::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    const bool highlighted = look_.selected || look_.editing || gesture_.dragging();
    QColor border;
    QColor fill;
    // Print ignores selection, hover and dragging, so none of them shows on the page.
    if (look_.print) {
        border = QColor::fromRgba(0xFF1A1A1A);
        fill = Qt::transparent;
    } else {
        border = sheetBoxBorder(highlighted || hovered_);
        fill = sheetBoxFill(highlighted);
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // The frame is drawn in both states, but the text only without an editor, since the field
    // shows its own.
    paintFramedBox(*p, boundingRect(), QPen(border, look_.print ? 1.5 : 1.0), fill, 3);
    if (!editProxy_)
        paintTextLine(*p, look_.text, labelStyle(look_.size, look_.print), QPointF(kInsetX, kInsetY));
    p->restore();
}

void SectionLabelBox::updateCursor() {
    if (gesture_.dragging()) {
        setCursor(Qt::ClosedHandCursor);
    } else if (look_.editing) {
        setCursor(Qt::IBeamCursor);
    } else {
        setCursor(Qt::PointingHandCursor);
    }
}

void SectionLabelBox::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    // The host hears of a change of hover once, not of repeated events.
    if (hovered_) return;
    hovered_ = true;
    update();
    if (SectionLabelHost* host = host_.get()) host->sectionHover(bar_, true);
}

void SectionLabelBox::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    if (!hovered_) return;
    hovered_ = false;
    update();
    if (SectionLabelHost* host = host_.get()) host->sectionHover(bar_, false);
}

void SectionLabelBox::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // Accepting before the checks keeps the press from items below, even when the box does nothing
    // with it.
    e->accept();
    // While editing, the field has the gestures.
    if (look_.editing || !hasInputs_ || !timers_) return;
    if (e->button() == Qt::RightButton) {
        if (SectionLabelHost* host = host_.get())
            host->showSectionContextMenu(bar_, e->widget(), windowPosOf(*e));
        return;
    }
    // Nothing is reported at the press itself. The callback starts the drag after the hold, and
    // updates cursor and frame before the host hears of it.
    gesture_.press(timers_, e->scenePos(), [this] {
        updateCursor();
        update();
        if (SectionLabelHost* host = host_.get()) host->sectionDragStart(bar_);
    });
}

void SectionLabelBox::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    // Moves that yield no offset are not passed on.
    if (const std::optional<QPointF> delta = gesture_.move(e->scenePos()))
        if (SectionLabelHost* host = host_.get()) host->sectionDrag(bar_, *delta, edges_);
}

void SectionLabelBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The gesture is released first because dragEnded picks the cursor from the gesture's state.
    // Only a tap reaches the host; the end of a drag just resets the look.
    const LongPressDrag::Release released = gesture_.release();
    if (released == LongPressDrag::Release::dragEnd) dragEnded();
    if (released != LongPressDrag::Release::tap) return;
    if (SectionLabelHost* host = host_.get()) host->sectionTap(bar_);
}

void SectionLabelBox::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) {
    e->accept();
    if (look_.editing || !hasInputs_ || e->button() != Qt::LeftButton) return;
    // Qt sends press, release, double click, release, so the first release may already have
    // counted as a tap. The press is dropped before the host is asked to start editing.
    gesture_.forgetPress();
    if (SectionLabelHost* host = host_.get()) host->setEditingSection(bar_);
}

bool SectionLabelBox::sceneEvent(QEvent* e) {
    // Qt sends this event when the item loses the mouse grab, also without a release, so a drag
    // that is cut short still gets its cursor and frame reset.
    if (e->type() == QEvent::UngrabMouse && gesture_.cancel()) dragEnded();
    return QGraphicsObject::sceneEvent(e);
}

void SectionLabelBox::dragEnded() {
    updateCursor();
    update();
}

void SectionLabelBox::startEditing() {
    auto* edit = new QLineEdit(look_.text);
    edit->setObjectName(QStringLiteral("SectionLabel-Edit"));
    edit->setFrame(false);
    edit->setTextMargins(0, 0, 0, 0);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setAttribute(Qt::WA_TranslucentBackground);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: #1A1A1A; }"));
    edit->setFont(labelStyle(look_.size, look_.print).font());
    connect(edit, &QLineEdit::textChanged, this, [this] { fitEditor(); });
    editProxy_ = embedEditor(edit, this, QPointF(kInsetX, kInsetY), this);
    // Needed once by hand: the first text was set before the signal was connected, and fitEditor
    // finds no field until editProxy_ is set.
    fitEditor();
    // The focus step may run a frame later, when the field or the box can already be gone, so it
    // holds guarded pointers to both.
    QPointer<QLineEdit> field(edit);
    QPointer<SectionLabelBox> self(this);
    const auto focus = [field, self] {
        if (!field) return;
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        // The host is told last, when the field has the focus and its text is selected: a key
        // delivered from then on replaces the old name.
        if (SectionLabelHost* host = self ? self->host_.get() : nullptr)
            host->sectionEditorFocused(self->bar_);
    };
    // Without a scheduler the field takes the focus at once.
    if (frames_) {
        frames_->afterFrame(edit, focus);
    } else {
        focus();
    }
}

void SectionLabelBox::fitEditor() {
    QLineEdit* edit = editor();
    if (!edit) return;
    prepareGeometryChange();
    const QSizeF c = contentSize();
    edit->setFixedSize(QSizeF(c.width(), c.height()).toSize());
    update();
}

void SectionLabelBox::stopEditing() {
    prepareGeometryChange();
    // The member is emptied before the old editor is retired, so events that arrive meanwhile find
    // no editor and are not taken for a submit or a cancel.
    retireEditor(std::exchange(editProxy_, nullptr), this);
}

// Spaces around the name are dropped, and a name of nothing but spaces counts as a cancel. The
// field stays open until the host sends inputs with editing off.
void SectionLabelBox::submitEdit() {
    QLineEdit* edit = editor();
    const QString text = edit ? edit->text().trimmed() : QString();
    SectionLabelHost* host = host_.get();
    if (!host) return;
    if (text.isEmpty()) {
        host->sectionCancel(bar_);
    } else {
        host->sectionSubmit(bar_, text);
    }
}

bool SectionLabelBox::eventFilter(QObject* watched, QEvent* e) {
    // Escape and Enter are consumed here and do not reach the field; other keys pass on to it.
    if (e->type() == QEvent::KeyPress && watched == editor()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Escape) {
            if (SectionLabelHost* host = host_.get()) host->sectionCancel(bar_);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submitEdit();
            return true;
        }
    }
    return QGraphicsObject::eventFilter(watched, e);
}

SectionAnchorItem::SectionAnchorItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
}

void SectionAnchorItem::setLine(QPointF from, QPointF dot) {
    prepareGeometryChange();
    from_ = from;
    dot_ = dot;
    update();
}

QRectF SectionAnchorItem::boundingRect() const {
    // The dot may lie left of or above the start, hence the normalizing. The margin covers the
    // dot's radius of 3 and gives a straight vertical or horizontal line an area to be painted in.
    return QRectF(from_, dot_).normalized().adjusted(-4, -4, 4, 4);
}

void SectionAnchorItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(CvColors::accent(), 1.0));
    drawDashedLine(*p, from_, dot_);
    // Without a pen the dot keeps its exact radius, and drawn last it covers the end of the
    // dashes.
    p->setPen(Qt::NoPen);
    p->setBrush(CvColors::accent());
    p->drawEllipse(dot_, 3, 3);
    p->restore();
}

} // namespace cv
