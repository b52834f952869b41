/*
 * Shows a modal panel for the reverb settings and paints its slider, switch and buttons by hand. A
 * drag or click changes the control first, then calls its callback, which hands the new value to
 * the settings controller. The panel gives the settings scope a callback that reads the settings
 * again and runs refresh(), which puts the stored values back into the controls and percent
 * labels. ReverbSlider::setValue() does not call the slider's callback, so a refresh cannot write
 * slider values back. The scope and the controller it returns must outlive the panel, which holds
 * both without owning them.
 */
#include "dialogs/reverb_dialog.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "widgets/cv_icons.h"
#include "widgets/modal_host.h"
#include "widgets/settings_kit.h"
#include "widgets/text_paint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cv {

QString reverbPercent(double value) {
    return QString::number(std::lround(value * 100)) + u'%';
}

// ---------------------------------------------------------------------------------------------

namespace {
// Both ends of the track are inset by this much, in valueAt() and in paintEvent() alike. If the
// two used different insets, the thumb would be drawn away from the pointer that set it.
constexpr double kThumbRadius = 7;

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}
} // namespace

ReverbSlider::ReverbSlider(double value, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent), value_(std::clamp(value, 0.0, 1.0)), onChanged_(std::move(onChanged)) {
    setMinimumWidth(80);
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// For values from outside, as opposed to drag(): the callback is not called. NaN and infinities
// leave the slider as it is, other values are clamped, and an unchanged one costs no repaint.
void ReverbSlider::setValue(double value) {
    if (!std::isfinite(value)) return;
    value = std::clamp(value, 0.0, 1.0);
    if (value == value_) return;
    value_ = value;
    update();
}

// Maps the inset track to 0..1. At a width of 200 the span is 186, so x = 100 gives 93 / 186 =
// 0.5, x = 7 gives 0, and x = 193 or beyond gives 1. With no span left to divide by, the current
// value is returned and drag() then sees no change.
double ReverbSlider::valueAt(double x) const {
    const double span = width() - 2 * kThumbRadius;
    if (span <= 0) return value_;
    return std::clamp((x - kThumbRadius) / span, 0.0, 1.0);
}

// The value is stored before the callback runs. If the callback leads back to setValue() with the
// same value, the comparison there ends the round trip.
void ReverbSlider::drag(double x) {
    const double v = valueAt(x);
    if (v == value_) return;
    value_ = v;
    update();
    if (onChanged_) onChanged_(v);
}

void ReverbSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    dragging_ = true;
    drag(e->position().x());
}

// Qt keeps sending moves to the pressed widget when the pointer leaves it; valueAt() clamps
// positions past either end.
void ReverbSlider::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_) drag(e->position().x());
}

void ReverbSlider::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
}

void ReverbSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    const double left = kThumbRadius;
    const double right = width() - kThumbRadius;
    // The inverse of valueAt(): at a width of 200 a value of 0.25 lands at 7 + 0.25 * 186 = 53.5.
    const double at = left + value_ * (right - left);
    const double disabledAlpha = isEnabled() ? 1.0 : 0.38;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(CvColors::borderMid(), disabledAlpha));
    p.drawRoundedRect(QRectF(at, y - 1.5, right - at, 3), 1.5, 1.5);
    p.setBrush(withAlpha(CvColors::accent(), disabledAlpha));
    p.drawRoundedRect(QRectF(left, y - 1.5, at - left, 3), 1.5, 1.5);
    p.drawEllipse(QPointF(at, y), kThumbRadius - 1, kThumbRadius - 1);
}

// ---------------------------------------------------------------------------------------------

ReverbSwitch::ReverbSwitch(bool on, std::function<void(bool)> onToggled, QWidget* parent)
    : QAbstractButton(parent) {
    // The state is set before the signal is connected, so building a switch that is on does not
    // report a toggle. Later, a setChecked() with the present state emits nothing, which ends the
    // round trip from a click through refresh().
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    if (onToggled)
        connect(this, &QAbstractButton::toggled, this, [f = std::move(onToggled)](bool v) { f(v); });
}

void ReverbSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // At 36 × 20 the track is 34 × 14 with end radii of 7. The thumb's r is 9, which puts its
    // centre at x = 26 when on and x = 10 when off.
    const QRectF track(1, 3, width() - 2, height() - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? withAlpha(CvColors::accent(), 0.45) : CvColors::borderMid());
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double r = height() / 2.0 - 1;
    const QPointF centre(on ? width() - r - 1 : r + 1, height() / 2.0);
    p.setBrush(on ? CvColors::accent() : CvColors::panelBg());
    // The off thumb has the panel's own fill colour, so without an outline its parts outside the
    // track would vanish into the panel.
    p.setPen(on ? QPen(Qt::NoPen) : QPen(CvColors::borderMid(), 1));
    p.drawEllipse(centre, r - 0.5, r - 0.5);
}

// ---------------------------------------------------------------------------------------------

namespace {

class ReverbPanel : public QWidget {
  public:
    ReverbPanel(AppSettingsScope& scope, std::function<void()> close) : scope_(scope) {
        setObjectName(QStringLiteral("ReverbDialog"));
        setFocusPolicy(Qt::StrongFocus);
        setFixedWidth(380);
        // The first read comes before the switch and the rows exist. refresh() dereferences
        // switch_, so the callback given to the scope in read() must not run before the
        // constructor has built them.
        const AppSettings& s = read();
        const CvStrings t(s.language);
        AppSettingsController* c = &scope_.controllerOf();
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);

        auto* titleRow = new QHBoxLayout;
        titleRow->setContentsMargins(16, 12, 10, 8);
        titleRow->setSpacing(10);
        QLabel* title =
            settingsText(t.reverbTitle(), {.color = CvColors::text(), .size = 13, .weight = 600}, this);
        title->setObjectName(QStringLiteral("ReverbTitle"));
        titleRow->addWidget(title, 1);
        switch_ = new ReverbSwitch(
            s.reverbOn, [c](bool on) { c->setReverb({.on = on}); }, this);
        switch_->setObjectName(QStringLiteral("ReverbSwitch"));
        titleRow->addWidget(switch_);
        auto* cross = new CloseCross(close, this);
        cross->setObjectName(QStringLiteral("ReverbCross"));
        titleRow->addWidget(cross);
        v->addLayout(titleRow);

        // Builds one row and appends it to rows_. The fixed label width makes the tracks start at
        // the same x, and the fixed percent width keeps a track from changing length when its text
        // goes from "9%" to "100%".
        auto addSlider = [&](const QString& label, double value, std::function<void(double)> set,
                             const QString& name) {
            Row row;
            auto* h = new QHBoxLayout;
            h->setContentsMargins(16, 2, 16, 2);
            h->setSpacing(8);
            row.label = settingsText(label, {.color = CvColors::text(), .size = 12}, this);
            row.label->setFixedWidth(96);
            h->addWidget(row.label);
            row.slider = new ReverbSlider(value, std::move(set), this);
            row.slider->setObjectName(name);
            h->addWidget(row.slider, 1);
            row.percent =
                settingsText(reverbPercent(value), {.color = CvColors::textSecondary(), .size = 11}, this);
            row.percent->setObjectName(name + QStringLiteral("Percent"));
            row.percent->setFixedWidth(34);
            row.percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(row.percent);
            v->addLayout(h);
            rows_.push_back(row);
        };
        addSlider(
            t.reverbRoomSize(), s.reverbRoomSize, [c](double x) { c->setReverb({.roomSize = x}); },
            QStringLiteral("ReverbRoomSize"));
        addSlider(
            t.reverbDamping(), s.reverbDamp, [c](double x) { c->setReverb({.damp = x}); },
            QStringLiteral("ReverbDamping"));
        addSlider(
            t.reverbMix(), s.reverbMix, [c](double x) { c->setReverb({.mix = x}); },
            QStringLiteral("ReverbMix"));
        v->addSpacing(12);

        auto* footer = new Footer(this);
        auto* f = new QHBoxLayout(footer);
        f->setContentsMargins(12, 8, 12, 8);
        f->addStretch(1);
        auto* closeButton = new FooterClose(t.reverbClose(), close, footer);
        closeButton->setObjectName(QStringLiteral("ReverbClose"));
        f->addWidget(closeButton);
        v->addWidget(footer);
        // The sliders start enabled with normal text colours, so this first refresh is what dims
        // them when the reverb is off.
        refresh(s);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(CvColors::panelBg());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

  private:
    struct Row {
        QLabel* label = nullptr;
        ReverbSlider* slider = nullptr;
        QLabel* percent = nullptr;
    };

    class CloseCross : public QAbstractButton {
      public:
        CloseCross(std::function<void()> close, QWidget* parent) : QAbstractButton(parent) {
            setFixedSize(24, 24);
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [close] { close(); });
        }

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            paintCvIcon(p, CvIcon::close, QRectF(4, 4, 16, 16), CvColors::textSecondary());
        }
    };

    class Footer : public QWidget {
      public:
        using QWidget::QWidget;

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            // Just the lower corners round: the clip starts 12 pixels above the band, so its upper
            // curves fall outside. At a height of 42 it runs from -12 to 41.5, where the panel's
            // border lies.
            QPainterPath clip;
            // The panel's lower corners round the band too.
            clip.addRoundedRect(QRectF(0.5, -12, width() - 1, height() + 11.5), 12, 12);
            p.setClipPath(clip);
            p.fillRect(rect(), QColor(0, 0, 0, 31));
            p.setPen(QPen(CvColors::borderMid(), 1));
            p.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        }
    };

    // sizeHint() and paintEvent() both use the padding of 12 and the same text style, so the text
    // fits the width measured for it. A text 30.2 wide gives 54.2, rounded up to 55.
    class FooterClose : public QAbstractButton {
      public:
        FooterClose(const QString& label, std::function<void()> close, QWidget* parent)
            : QAbstractButton(parent) {
            setText(label);
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [close] { close(); });
        }
        QSize sizeHint() const override {
            return {static_cast<int>(std::ceil(12 + textWidth(text(), style()) + 12)), 26};
        }

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(CvColors::accent(), 0.22));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
            const CvTextStyle s = style();
            paintTextLine(p, text(), s, QPointF(12, (height() - s.lineBox()) / 2));
        }

      private:
        // Hides QWidget::style() inside this class; an unqualified style() here is the text style,
        // not the QStyle.
        static CvTextStyle style() { return {.color = CvColors::text(), .size = 11, .weight = 600}; }
    };

    // Names the four fields that refresh() shows and hands over the callback for them. The
    // callback calls read() again instead of keeping the earlier reference. A further setting
    // shown in refresh() belongs in this list too.
    const AppSettings& read() {
        return scope_.of(this,
                         {AppSettingsField::reverbOn, AppSettingsField::reverbRoomSize,
                          AppSettingsField::reverbDamp, AppSettingsField::reverbMix},
                         [this] { refresh(read()); });
    }

    // Only the values change while the panel is open: the controls are updated in place, so a
    // slider being dragged stays under the pointer.
    void refresh(const AppSettings& s) {
        switch_->setChecked(s.reverbOn);
        // Same order as the addSlider() calls: index 0 room size, 1 damping, 2 mix. The loop runs
        // to rows_.size(), so a fourth row needs a fourth value here or the read goes past the
        // array.
        const double values[] = {s.reverbRoomSize, s.reverbDamp, s.reverbMix};
        for (size_t i = 0; i < rows_.size(); ++i) {
            Row& row = rows_[i];
            row.slider->setValue(values[i]);
            row.slider->setEnabled(s.reverbOn);
            row.percent->setText(reverbPercent(values[i]));
            // Changing a copy of the palette keeps the label's other colour roles.
            QPalette labelPalette = row.label->palette();
            labelPalette.setColor(QPalette::WindowText,
                                  s.reverbOn ? CvColors::text() : CvColors::textTertiary());
            row.label->setPalette(labelPalette);
            QPalette percentPalette = row.percent->palette();
            percentPalette.setColor(QPalette::WindowText,
                                    s.reverbOn ? CvColors::textSecondary() : CvColors::textTertiary());
            row.percent->setPalette(percentPalette);
        }
    }

    AppSettingsScope& scope_;
    ReverbSwitch* switch_ = nullptr;
    std::vector<Row> rows_;
};

} // namespace

// The optional<bool> from the modal is ignored, as the settings were already handed over while the
// panel was open. The continuation holds its own copy of the completer, since this function can
// return while the panel is still open.
AsyncResult<Done> showReverbDialog(QWidget* context, AppSettingsScope& settings) {
    AsyncCompleter<Done> closed;
    ModalOptions options;
    options.name = QStringLiteral("ReverbLayer");
    options.frameRadius.reset();
    AppSettingsScope* scope = &settings;
    showModal<bool>(
        context,
        [scope](const ModalReply<bool>& reply) -> QWidget* {
            // One closure serves the title cross, the footer button and the Enter key; it
            // dismisses the modal without a value.
            auto close = [reply] { reply.dismiss(); };
            auto* panel = new ReverbPanel(*scope, close);
            reply.onEnter(close);
            return panel;
        },
        std::move(options))
        .then([closed](const std::optional<bool>&) mutable { closed.complete(Done{}); });
    return closed.result();
}

} // namespace cv
