/*
 * Turns the pointer and the Alt and Shift keys over a bar's staff into a preview, a hint and edits
 * of the bar. Hover events, key changes and new inputs update the layer's state, and compose()
 * then derives the drawing, the cursor and the hint from it in one go. A click is decided by
 * clickAction from the same state and carried out through the host, which may be gone and is
 * therefore fetched and checked before use. Triplets take several clicks: their progress lives in
 * the host's build-up controller, and an unfinished one is rolled back after the frame. One
 * application-wide key watcher serves all the layers.
 */
#include "page/staff_click_layer.h"

#include "buses/view_flags.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "theme/cv_colors.h"
#include "widgets/small_controls.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSet>

namespace cv {

namespace {

// One watcher for the whole application: every key event that reaches any object tells it whether
// Alt and Shift are down, and it tells the layers when that changed. Alt is read from the key events
// themselves, so the gestures work wherever the window manager lets the keys reach the window.
class ModifierWatch : public QObject {
  public:
    // Made when the first layer registers, so the application object must exist by then; it
    // becomes the watcher's parent.
    static ModifierWatch& instance() {
        static ModifierWatch* watch = [] {
            auto* w = new ModifierWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(w);
            return w;
        }();
        return *watch;
    }
    void add(StaffClickLayer* layer) { layers_.insert(layer); }
    void remove(StaffClickLayer* layer) { layers_.remove(layer); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
            const auto* k = static_cast<QKeyEvent*>(event);
            bool option = k->modifiers().testFlag(Qt::AltModifier);
            bool shift = k->modifiers().testFlag(Qt::ShiftModifier);
            // On the event of a modifier key itself, modifiers() may not yet show the change, so
            // the key and the event type decide: pressing Alt counts as down and releasing it as
            // up, whatever the flags say.
            if (k->key() == Qt::Key_Alt) option = t == QEvent::KeyPress;
            if (k->key() == Qt::Key_Shift) shift = t == QEvent::KeyPress;
            // One key press can pass this filter several times on its way through window and
            // widgets; the comparison lets only the first pass reach the layers.
            if (option != option_ || shift != shift_) {
                option_ = option;
                shift_ = shift;
                // A layer's reaction may destroy or add layers. The copy keeps the loop valid, and
                // the lookup in the live set skips layers removed meanwhile.
                const QSet<StaffClickLayer*> layers = layers_;
                for (StaffClickLayer* l : layers) {
                    if (layers_.contains(l)) l->modifiersChanged(option, shift);
                }
            }
        }
        return QObject::eventFilter(watched, event); // never handled: the key goes on
    }

  private:
    using QObject::QObject;
    QSet<StaffClickLayer*> layers_;
    bool option_ = false;
    bool shift_ = false;
};

} // namespace

// The hint beside the pointer: a tooltip box 220 wide, above every bar of the page.
class HintItem : public QGraphicsItem {
  public:
    HintItem() { setZValue(1000); }
    void setText(const QString& text) {
        prepareGeometryChange();
        text_ = text;
        QFont f = font();
        QFontMetricsF m(f);
        // The measuring width leaves out the 8 pixels that paint() insets on the left and right.
        // The height gets 35 percent extra plus 5 above and below: text 30 high gives a box of 30
        // * 1.35 + 10 = 50.5.
        const QRectF r = m.boundingRect(QRectF(0, 0, 220 - 16, 1000), Qt::TextWordWrap, text_);
        box_ = QRectF(0, 0, 220, r.height() * 1.35 + 10);
        update();
    }
    QRectF boundingRect() const override { return box_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->setRenderHint(QPainter::Antialiasing);
        CvTooltipStyle::paintDecoration(*p, box_);
        p->setPen(CvColors::text());
        p->setFont(font());
        p->drawText(box_.adjusted(8, 5, -8, -5), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text_);
    }
    const QString& text() const { return text_; }

  private:
    static QFont font() {
        QFont f(QStringLiteral("IBM Plex Sans"));
        f.setPixelSize(11);
        return f;
    }
    QString text_;
    QRectF box_;
};

StaffClickLayer::StaffClickLayer(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, false);
    // A key already held while the layer is made counts.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    optionHeld_ = mods.testFlag(Qt::AltModifier);
    shiftHeld_ = mods.testFlag(Qt::ShiftModifier);
    ModifierWatch::instance().add(this);
}

// Leaves the watcher first, so no key change reaches a dying layer. The hint is a top-level item
// of the scene, not a child, and would stay behind if it were not deleted here. The host hears of
// the loss only while the pointer is inside, since no leave event will follow.
StaffClickLayer::~StaffClickLayer() {
    ModifierWatch::instance().remove(this);
    delete hint_;
    if (StaffClickHost* host = host_.get(); host && hovering_) host->staffGoneWhileHovered();
}

void StaffClickLayer::setInputs(StaffClickLayerInputs inputs, HostRef<StaffClickHost> host) {
    // The bounding rectangle depends on in_.size, so the scene must be told before the inputs are
    // replaced.
    prepareGeometryChange();
    in_ = std::move(inputs);
    host_ = host;
    // An unfinished triplet goes when triplet entry ended or the note value changed meanwhile.
    StaffClickHost* h = host_.get();
    // The rollback removes notes through the host, so it waits until the frame being built is
    // done. rollbackQueued_ keeps it to one pending rollback when inputs arrive again before that,
    // and the QPointer covers a layer destroyed in between.
    if (in_.tripletHere && !rollbackQueued_ &&
        tripletNeedsRollback(*in_.tripletHere, in_.activeTupletRatio, in_.activeNoteValue) && h) {
        rollbackQueued_ = true;
        QPointer<StaffClickLayer> self(this);
        h->runAfterFrame([self] {
            if (!self) return;
            self->rollbackQueued_ = false;
            self->rollbackTriplet();
        });
    }
    compose();
}

// Replaces the texts alone; a hint on show is refreshed at once, without composing the preview
// again.
void StaffClickLayer::setHintTexts(QString shiftClick, QString shiftEnter, QString altAutoChord) {
    in_.hintShiftClick = std::move(shiftClick);
    in_.hintShiftEnter = std::move(shiftEnter);
    in_.hintAltAutoChord = std::move(altAutoChord);
    if (hint_ && hint_->isVisible()) showHint();
}

QRectF StaffClickLayer::boundingRect() const {
    // Previews reach above and below the row (ledger lines, arcs, the hint's neighbours).
    return QRectF(QPointF(), in_.size).adjusted(-20, -60, 40, 60);
}

// The area that takes the mouse, smaller than what is painted: only the row itself, less the inset
// at its right. A row 200 wide with an inset of 30 reacts up to 170; an inset wider than the row
// leaves nothing, not a negative width. Without this override, the margins of boundingRect() would
// catch clicks meant for neighbours.
QPainterPath StaffClickLayer::shape() const {
    QPainterPath path;
    path.addRect(QRectF(0, 0, std::max(0.0, in_.size.width() - in_.rightInset), in_.size.height()));
    return path;
}

void StaffClickLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    paintDisplayList(*painter, feedback_.items);
}

std::optional<QString> StaffClickLayer::hintText() const {
    if (!feedback_.hint) return std::nullopt;
    switch (*feedback_.hint) {
    case StaffHint::altAutoChord:
        return in_.hintAltAutoChord;
    case StaffHint::shiftEnter:
        return in_.hintShiftEnter;
    case StaffHint::shiftClick:
        return in_.hintShiftClick;
    }
    return std::nullopt;
}

// Has to run after each change of the inputs, the pointer or the modifiers that should show; it
// reads these members and tells the host nothing. The input points to in_.bar instead of copying
// it, so in_ must stay unchanged during the call.
void StaffClickLayer::compose() {
    ++composeCount_;
    StaffFeedbackInput f;
    f.bar = &in_.bar;
    f.pointer = pointer_;
    f.mods = {.option = optionHeld_, .shift = shiftHeld_, .shiftConsumed = shiftConsumed_};
    f.activeNoteValue = in_.activeNoteValue;
    f.activeTupletRatio = in_.activeTupletRatio;
    f.tripletHere = in_.tripletHere;
    f.gridSubdivisions = in_.gridSubdivisions;
    f.showGrid = in_.showGrid;
    f.chordResizing = in_.chordResizing;
    f.height = in_.size.height();
    f.noteStyle = in_.noteStyle;
    f.metrics = &musicFontMetrics();
    // The scheme's colours on show when the pointer moved, not those of the bar's build.
    f.accent = CvColors::accent().rgba();
    f.danger = CvColors::danger().rgba();
    feedback_ = composeStaffFeedback(f);
    if (feedback_.pointerShape == StaffPointerShape::hand) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(Qt::BlankCursor); // the preview note stands in for the pointer
    }
    showHint();
    update();
}

void StaffClickLayer::showHint() {
    const std::optional<QString> text = hintText();
    // A layer not yet in a scene has nowhere to put the hint, so the item is created at the first
    // text shown within a scene and then reused, hidden or moved.
    if (!text || text->isEmpty() || !scene()) {
        if (hint_) hint_->hide();
        return;
    }
    if (!hint_) {
        hint_ = new HintItem;
        scene()->addItem(hint_);
    }
    if (hint_->text() != *text) hint_->setText(*text);
    // The anchor is in the layer's coordinates while the hint sits directly in the scene, hence
    // the mapping.
    hint_->setPos(mapToScene(feedback_.hintAnchor));
    hint_->show();
}

// Takes the keys from a mouse event, which also covers changes the key watcher did not see, such
// as those made while another application had the keyboard. Unlike modifiersChanged it does not
// compose: the hover handlers do so right after it.
void StaffClickLayer::takeModifiers(Qt::KeyboardModifiers modifiers) {
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (option == optionHeld_ && shift == shiftHeld_) return;
    optionHeld_ = option;
    shiftHeld_ = shift;
    if (!shift) shiftConsumed_ = false;
}

void StaffClickLayer::modifiersChanged(bool option, bool shift) {
    if (option == optionHeld_ && shift == shiftHeld_) return;
    optionHeld_ = option;
    shiftHeld_ = shift;
    // shiftConsumed_ is set by a tie click and lasts until Shift is let go, so the next press of
    // Shift starts afresh.
    if (!shift) shiftConsumed_ = false;
    compose();
}

// Tells the host only about changes: moving within the same note sends nothing. The host is
// fetched separately for each call, as the first one may have led to its end.
void StaffClickLayer::reportHover(std::optional<QPointF> position, Qt::KeyboardModifiers modifiers) {
    const std::optional<int> note = hoverNoteAt(in_.bar, position);
    if (note != lastHoverNote_) {
        lastHoverNote_ = note;
        if (StaffClickHost* host = host_.get()) host->hoveredNoteChanged(note);
    }
    // Ctrl is read from the hover event and not watched like Alt and Shift, so pressing it shows
    // in the pitch at the next pointer event.
    const std::optional<int> pitch = hoverPitchAt(in_.bar, position, modifiers.testFlag(Qt::ControlModifier));
    if (pitch != lastHoverPitch_) {
        lastHoverPitch_ = pitch;
        if (StaffClickHost* host = host_.get()) host->hoveredPitchChanged(pitch);
    }
}

void StaffClickLayer::hoverEnterEvent(QGraphicsSceneHoverEvent* event) {
    pointer_ = event->pos();
    hovering_ = true;
    takeModifiers(event->modifiers());
    compose();
    if (StaffClickHost* host = host_.get()) host->staffHoverChanged(true);
    reportHover(pointer_, event->modifiers());
}

void StaffClickLayer::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    pointer_ = event->pos();
    takeModifiers(event->modifiers());
    compose();
    reportHover(pointer_, event->modifiers());
}

void StaffClickLayer::hoverLeaveEvent(QGraphicsSceneHoverEvent* event) {
    pointer_.reset();
    // Cleared before the host is told, so a layer destroyed later does not report
    // staffGoneWhileHovered on top of this leave.
    hovering_ = false;
    compose();
    if (StaffClickHost* host = host_.get()) host->staffHoverChanged(false);
    reportHover(std::nullopt, event->modifiers());
}

void StaffClickLayer::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // The press is this layer's: a click acts on release, at the last hover position.
    pointer_ = event->pos();
    takeModifiers(event->modifiers());
    doubleClicked_ = false;
    // The scene sends the release only to an item that accepted the press.
    event->accept();
}

void StaffClickLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    // Qt sends press, release, double click, release. The first release has already run onTap(),
    // so a double click follows a normal tap; the second release is swallowed here, or it would
    // tap again.
    if (doubleClicked_) {
        doubleClicked_ = false;
        return;
    }
    // The release position only decides whether the click counts; the tap uses pointer_, which the
    // press set.
    if (!shape().contains(event->pos())) return;
    onTap();
}

void StaffClickLayer::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    doubleClicked_ = true;
    StaffClickHost* host = host_.get();
    if (!host) return;
    const DoubleTapAction a = doubleTapAction(in_.bar, event->pos());
    if (const auto* n = std::get_if<DoubleTapNote>(&a)) {
        host->noteDoubleTap(n->index);
    } else if (const auto* d = std::get_if<DoubleTapAuto>(&a)) {
        host->autoNoteDoubleTap(d->beat, d->step);
    }
}

// Lets clickAction choose one action from the bar, the pointer and the keys, and carries it out.
// The choice is complete before the host is called, so edits made by the host cannot alter it.
void StaffClickLayer::onTap() {
    StaffClickHost* host = host_.get();
    if (!host) return;
    const ClickSettings settings{.activeNoteValue = in_.activeNoteValue,
                                 .activeTupletRatio = in_.activeTupletRatio,
                                 .tripletHere = in_.tripletHere.has_value(),
                                 .canTapNote = in_.canTapNote};
    const StaffModifiers mods{.option = optionHeld_, .shift = shiftHeld_, .shiftConsumed = shiftConsumed_};
    const ClickAction action = clickAction(in_.bar, pointer_, mods, settings);
    if (std::holds_alternative<ClickTripletTap>(action)) {
        tripletTapAt(*pointer_);
    } else if (const auto* t = std::get_if<ClickToggleTie>(&action)) {
        // Marked and composed before the host changes the tie, so the preview already treats this
        // press of Shift as used.
        shiftConsumed_ = true;
        compose();
        host->toggleTieAt(t->beat);
    } else if (const auto* r = std::get_if<ClickRemoveAt>(&action)) {
        host->removeNoteAt(r->beat);
    } else if (const auto* a = std::get_if<ClickAddNote>(&action)) {
        host->addNote(a->note);
    } else if (const auto* n = std::get_if<ClickNoteTap>(&action)) {
        if (in_.canTapNote) host->noteTap(n->index);
    }
}

// Works out the whole step first, then applies it in order: drop a build-up in another bar, add
// the note, advance the build-up. With a triplet begun in bar 3, a tap in bar 5 counts as
// elsewhere. Without a controller the note is still added, but no progress is kept.
void StaffClickLayer::tripletTapAt(QPointF pointer) {
    StaffClickHost* host = host_.get();
    if (!host) return;
    TupletBuildupController* tuplets = host->tripletBuildup();
    const bool elsewhere = tuplets && tuplets->isActive() && tuplets->barIdx() != in_.bar.barIndex;
    const TripletStep step = tripletTap(in_.bar, pointer, in_.activeNoteValue, in_.tripletHere, elsewhere);
    if (step.resetOtherBar && tuplets) tuplets->reset();
    if (step.add) host->addNote(*step.add);
    if (!tuplets) return;
    switch (step.buildUp) {
    case TripletStep::BuildUp::keep:
        break;
    case TripletStep::BuildUp::startHere:
        tuplets->start(in_.bar.barIndex, step.span, step.start);
        break;
    case TripletStep::BuildUp::addSlot:
        tuplets->addAt(step.slot);
        break;
    // The last slot is filled only if the step brings a note; the build-up is cleared before the
    // host ends triplet entry.
    case TripletStep::BuildUp::finish:
        if (step.add) tuplets->addAt(step.slot);
        tuplets->reset();
        host->endTripletEntry();
        break;
    }
}

void StaffClickLayer::rollbackTriplet() {
    StaffClickHost* host = host_.get();
    TupletBuildupController* tuplets = host ? host->tripletBuildup() : nullptr;
    // This runs after a delay, so the build-up may have ended or moved to another bar by now; only
    // one still active in this bar is undone.
    if (!tuplets || !tuplets->isActive() || tuplets->barIdx() != in_.bar.barIndex) return;
    // The progress is copied and the beats are derived from the copy, so removing notes cannot
    // disturb the list. The controller is reset last, since its data are needed until here.
    TripletUnderWay t{.startBeat = tuplets->startBeat(),
                      .span = tuplets->noteValue(),
                      .filledSlots = tuplets->filledSlots(),
                      .resumed = tuplets->resumed()};
    for (double beat : tripletRollbackBeats(t))
        host->removeNoteAt(beat);
    tuplets->reset();
}

} // namespace cv
