/*
 * Shows tempo, metronome and count-in side by side in one frame and reports the user's choices
 * through callbacks. setInputs hands each part its value and its callback; a choice goes out
 * through the callback and leaves the stored value alone until setInputs brings a new one, though
 * a committed tempo is displayed at once. The tempo part switches between a painted number and a
 * text field, with editing_ deciding which is live, and both Return and Escape end in endEdit.
 */
#include "shell/metro_group.h"

#include "shell/toolbar_rules.h"
#include "theme/cv_colors.h"
#include "theme/cv_surface.h"
#include "theme/cv_text_style.h"
#include "widgets/toolbar_glyphs.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>

namespace cv {

namespace {

// Padding and box width enter both the tempo part's size hint and the position of its number, so
// the two calculations have to change together.
constexpr int kPartPadding = 7;
constexpr int kTempoBox = 32;
const QString kQuarterEquals = QStringLiteral("♩=");

// Measuring and painting both take their font from here; with different fonts the number would no
// longer sit right after the prefix.
QFont partFont() {
    return CvTextStyles::uiFont(11);
}

class MetroDivider : public QWidget {
  public:
    explicit MetroDivider(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), CvColors::border()); }
};

} // namespace

MetroGroup::MetroGroup(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MetroGroup"));
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The layout sets the order from left to right. The group is the parent of every part and
    // divider and deletes them with itself.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 5, 0);
    row->setSpacing(0);
    tempo_ = new MetroTempoPart(this);
    metronome_ = new MetroPart(this);
    countIn_ = new MetroCountInPart(this);
    row->addWidget(tempo_);
    row->addWidget(new MetroDivider(this));
    row->addWidget(metronome_);
    row->addWidget(new MetroDivider(this));
    row->addWidget(countIn_);
}

// Takes the inputs by value so the callbacks can be moved out. It can be called again at any time,
// even during a tempo edit: setTempo then leaves the typed text alone.
void MetroGroup::setInputs(Inputs in) {
    tempo_->setTempo(in.tempo);
    tempo_->setOnTempo(std::move(in.onTempo));
    tempo_->setToolTip(in.tipTempo);
    metronome_->setOn(in.metronomeOn);
    metronome_->setOnTap(std::move(in.onMetronome));
    metronome_->setToolTip(in.tipMetro);
    countIn_->setLabel(in.countInLabel);
    countIn_->setChoices(in.countInChoices);
    countIn_->setOnSelect(std::move(in.onCountIn));
    countIn_->setToolTip(in.tipCountIn);
}

void MetroGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(CvColors::overlay(0.04));
    // The half pixel inset puts the centre of the 1 pixel pen on pixel centres, which keeps the
    // straight edges sharp and the frame inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

// ---------------------------------------------------------------------------------------------

MetroPartBase::MetroPartBase(QWidget* parent) : TapTile([this] { tapped(); }, parent, Press::keep) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MetroPartBase::paintHoverFill(QPainter& p, bool show) const {
    if (show) p.fillRect(rect(), CvColors::overlay(0.08));
}

// ---------------------------------------------------------------------------------------------

MetroTempoPart::MetroTempoPart(QWidget* parent) : MetroPartBase(parent), text_(QString::number(tempo_)) {}

QSize MetroTempoPart::sizeHint() const {
    // Prefix rounded up, number box and padding on both sides: a prefix 15.2 wide gives 16 + 32 +
    // 14 = 62.
    const QFontMetricsF m(partFont());
    return {static_cast<int>(std::ceil(m.horizontalAdvance(kQuarterEquals))) + kTempoBox + 2 * kPartPadding,
            28};
}

void MetroTempoPart::setTempo(int tempo) {
    // The new tempo is stored even during an edit, so Escape brings back the latest tempo and not
    // the one the edit began with.
    if (tempo == tempo_) return;
    tempo_ = tempo;
    // What is being typed stays.
    if (!editing_) {
        text_ = QString::number(tempo_);
        update();
    }
}

QString MetroTempoPart::text() const {
    return editing_ && field_ ? field_->text() : text_;
}

// The place of the number, shared by the painted text and the field so that the digits do not jump
// when an edit starts.
static QRect tempoBoxIn(const QWidget* part) {
    const QFontMetricsF m(partFont());
    const int x = kPartPadding + static_cast<int>(std::ceil(m.horizontalAdvance(kQuarterEquals)));
    return {x, 0, kTempoBox, part->height()};
}

void MetroTempoPart::tapped() {
    if (!editing_) startEdit();
}

void MetroTempoPart::startEdit() {
    if (editing_) return;
    editing_ = true;
    // The field is created on the first edit and then only hidden and shown again, so its filter
    // and its connection are set up once.
    if (!field_) {
        field_ = new QLineEdit(this);
        field_->setObjectName(QStringLiteral("TempoField"));
        field_->setFrame(false);
        field_->setTextMargins(0, 0, 0, 0);
        field_->setInputMethodHints(Qt::ImhDigitsOnly);
        field_->installEventFilter(this);
        connect(field_, &QLineEdit::returnPressed, this, [this] { commit(); });
    }
    // Font, colours and geometry are set anew for each edit, so a reused field follows the current
    // theme and height.
    field_->setFont(partFont());
    QPalette pal = field_->palette();
    pal.setColor(QPalette::Text, CvColors::text());
    pal.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(pal);
    field_->setGeometry(tempoBoxIn(this));
    field_->setText(QString::number(tempo_));
    field_->selectAll();
    field_->show();
    update();
    QPointer<QLineEdit> field(field_);
    // Focus is asked for on the next pass of the event loop, after the current tap has been
    // handled. By then the edit may be over or the field deleted, hence the guarded pointer and
    // the visibility check.
    QTimer::singleShot(0, this, [field] {
        if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
    });
}

bool MetroTempoPart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && editing_) {
        // Returning true keeps Escape from travelling on to the field; other events, focus loss
        // included, are still passed on below.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelEdit();
            return true;
        }
        // A click elsewhere takes the focus: the edit ends as with Return. A popup opening over the
        // window does not end it.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            commit();
    }
    return MetroPartBase::eventFilter(watched, event);
}

void MetroTempoPart::cancelEdit() {
    if (!editing_) return;
    endEdit(QString::number(tempo_));
}

void MetroTempoPart::commit() {
    if (!editing_) return;
    // The text is read before the field closes, and the callback runs last: editing_ is false by
    // then, so a setTempo made from inside it updates the number as usual.
    const TempoCommit result = commitTempoText(field_->text(), tempo_);
    endEdit(QString::number(result.shown));
    if (result.request && onTempo_) onTempo_(*result.request);
}

// The flag has to fall before hide(): hiding a focused field sends a focus-out, and with editing_
// still true the filter would commit, a second time after Return and against the user's wish after
// Escape.
void MetroTempoPart::endEdit(const QString& shown) {
    editing_ = false;
    text_ = shown;
    field_->hide();
    update();
}

void MetroTempoPart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintHoverFill(p, hovered() && !editing_);
    p.setFont(partFont());
    p.setPen(CvColors::text());
    const QFontMetricsF m(partFont());
    p.drawText(QRectF(kPartPadding, 0, m.horizontalAdvance(kQuarterEquals) + 1, height()),
               Qt::AlignLeft | Qt::AlignVCenter, kQuarterEquals);
    // During an edit the field draws the number; painting it here too would show through the
    // transparent base.
    if (!editing_) p.drawText(tempoBoxIn(this), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// ---------------------------------------------------------------------------------------------

MetroPart::MetroPart(QWidget* parent) : MetroPartBase(parent) {}

void MetroPart::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

// Only reports the tap. The icon changes colour when setOn brings the new state.
void MetroPart::tapped() {
    if (onTap_) onTap_();
}

void MetroPart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintHoverFill(p, hovered());
    // Centres the 20 x 22 icon: at the hinted size of 34 x 28 it starts at (7, 3).
    const QRectF icon((width() - 20) / 2.0, (height() - 22) / 2.0, 20, 22);
    paintMetronomeIcon(p, icon, on_ ? CvColors::accent() : CvColors::text());
}

// ---------------------------------------------------------------------------------------------

MetroCountInPart::MetroCountInPart(QWidget* parent) : MetroPartBase(parent) {}

void MetroCountInPart::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    // The width hint follows the label and the size policy is fixed, so the layout must be told or
    // a longer label would be cut off.
    updateGeometry();
    update();
}

QSize MetroCountInPart::sizeHint() const {
    const QFontMetricsF m(partFont());
    return {static_cast<int>(std::ceil(m.horizontalAdvance(label_))) + 2 * kPartPadding, 28};
}

std::vector<CvMenuEntry<QString>> MetroCountInPart::entries(const QString& label,
                                                            const QStringList& choices) {
    std::vector<CvMenuEntry<QString>> rows;
    for (const QString& choice : choices) {
        // Ticks by comparing text, so a label that is not among the choices leaves every row
        // unticked.
        const bool ticked = choice == label;
        // The 12 x 14 leading box is reserved for unticked rows as well, which keeps the labels
        // aligned.
        CvMenuLeading tick{QSizeF(12, 14), [ticked](QPainter& p, const QRectF& box, const QColor&) {
                               if (!ticked) return;
                               p.save();
                               p.setFont(CvTextStyles::uiFont(11));
                               p.setPen(CvColors::accent());
                               p.drawText(box, Qt::AlignCenter, QStringLiteral("✓"));
                               p.restore();
                           }};
        rows.push_back({.value = choice, .label = choice, .leading = tick});
    }
    return rows;
}

void MetroCountInPart::open() {
    if (!isVisible() || !window()) return;
    // The popup is anchored 4 pixels below the part's lower left corner, in window coordinates.
    const QPointF anchor = mapTo(window(), QPointF(0, height() + 4));
    QPointer<MetroCountInPart> self(this);
    CvPopupMenu::show<QString>(this, entries(label_, choices_), anchor, CvSurface::chrome(), {.width = 90.0})
        .then(this, [self](const std::optional<QString>& value) {
            // An empty value means no choice was made and nothing is called; the guarded pointer
            // covers a part deleted while the list was open.
            if (self && value) self->choose(*value);
        });
}

// Reports the choice without changing label_. Focus is cleared on the next pass of the event loop,
// from whichever widget holds it by then.
void MetroCountInPart::choose(const QString& value) {
    if (onSelect_) onSelect_(value);
    QTimer::singleShot(0, [] {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    });
}

void MetroCountInPart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintHoverFill(p, hovered());
    p.setFont(partFont());
    p.setPen(CvColors::text());
    p.drawText(rect(), Qt::AlignCenter, label_);
}

} // namespace cv
