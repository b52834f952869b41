/*
 * Builds the two dialogs of a time-signature change and turns their buttons into answers. The
 * first keeps a numerator and a denominator in its panel: the stepper arrows change them, the
 * texts are rewritten after a change, and the apply button answers with the current pair. The
 * second lists bars whose content would overflow and answers yes or no. Neither touches the song;
 * the caller acts on the result. Both share the helpers for labels, panel margins and the button
 * row.
 */
#include "dialogs/time_sig_dialogs.h"

#include "sheet/interaction/sheet_steps.h"
#include "theme/cv_colors.h"
#include "widgets/modal_host.h"
#include "widgets/number_stepper.h"
#include "widgets/small_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace cv {

namespace {

constexpr int kTimeSigPadding = 20;

// Colours the text through the palette, where WindowText is the role QLabel draws with. Wrapping
// is on, so the height of a label depends on the width it is given.
QLabel* label(const QString& text, double size, int weight, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = CvTextStyles::uiFont(size);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    l->setWordWrap(true);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

QVBoxLayout* panelLayout(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(kTimeSigPadding, kTimeSigPadding, kTimeSigPadding, kTimeSigPadding);
    layout->setSpacing(12);
    return layout;
}

// The leading stretch pushes whatever is added later to the right edge. The row is created without
// a parent and passes to the panel's layout through addLayout, so the caller must not delete it.
QHBoxLayout* buttonRow(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    layout->addSpacing(4);
    layout->addLayout(row);
    return row;
}

// The two steppers' state: the signature the dialog would answer.
class TimeSigPanel : public QWidget {
  public:
    // Takes the starting signature as given: the clamp and the denominator steps run on an arrow
    // press, not here. The reply is copied into the button actions, so it stays usable after the
    // constructor returns.
    TimeSigPanel(const CvStrings& s, int barNumber, int num, int den, const ModalReply<TimeSig>& reply)
        : num_(num), den_(den) {
        setObjectName(QStringLiteral("TimeSigDialog"));
        setMaximumWidth(kTimeSigDialogMaxWidth);
        QVBoxLayout* layout = panelLayout(this);
        QLabel* title = label(s.timeSigDialogTitle(barNumber), 15, QFont::DemiBold, CvColors::text(), this);
        title->setObjectName(QStringLiteral("TimeSigDialogTitle"));
        layout->addWidget(title);
        QLabel* hint = label(s.timeSigDialogHint(), 11, QFont::Normal, CvColors::textSecondary(), this);
        hint->setObjectName(QStringLiteral("TimeSigDialogHint"));
        layout->addWidget(hint);

        const NumberStepperLook look{
            .text = {.color = CvColors::text(), .size = 22, .lineHeight = 1.1, .weight = QFont::DemiBold},
            .valueBoxWidth = 30,
            .gap = 4,
            .arrowBox = {18, 18},
            .arrowColor = CvColors::text()};
        // The numerator moves by one and the result goes through the clamp, so a press at a limit
        // sets the same value again. The denominator has no such arithmetic: its next value comes
        // from the up and down functions.
        numStepper_ = new NumberStepper(
            look, [this] { setNum(clampTimeSigNumerator(num_ + 1)); },
            [this] { setNum(clampTimeSigNumerator(num_ - 1)); }, this);
        numStepper_->setObjectName(QStringLiteral("numerator"));
        denStepper_ = new NumberStepper(
            look, [this] { setDen(timeSigDenominatorUp(den_)); },
            [this] { setDen(timeSigDenominatorDown(den_)); }, this);
        denStepper_->setObjectName(QStringLiteral("denominator"));
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addStretch(1);
        row->addWidget(numStepper_);
        row->addWidget(label(QStringLiteral("/"), 22, QFont::DemiBold, CvColors::text(), this));
        row->addWidget(denStepper_);
        row->addStretch(1);
        layout->addLayout(row);

        QHBoxLayout* buttons = buttonRow(layout);
        auto* cancel = new CvDialogButton(
            s.lyricsFlyoutCancel(), [reply] { reply.dismiss(); }, false, this);
        cancel->setObjectName(QStringLiteral("cancel"));
        // Reads the members at the click, so it answers with the last stepped values. Designated
        // initialisers must follow the order of declaration, hence den before num.
        auto* apply = new CvDialogButton(
            s.timeSigApply(), [this, reply] { reply.answer(TimeSig{.den = den_, .num = num_}); }, true, this);
        apply->setObjectName(QStringLiteral("apply"));
        buttons->addWidget(cancel);
        buttons->addWidget(apply);
        show();
    }

  private:
    // Hides QWidget::show inside this class: it writes the two numbers into the steppers and does
    // not make the panel visible. Both steppers must exist, which is why the constructor calls it
    // last.
    void show() {
        numStepper_->setText(QString::number(num_));
        denStepper_->setText(QString::number(den_));
    }
    // Changes go through here and setDen, so that the member and the shown text stay equal.
    void setNum(int n) {
        num_ = n;
        show();
    }
    void setDen(int d) {
        den_ = d;
        show();
    }

    int num_;
    int den_;
    NumberStepper* numStepper_;
    NumberStepper* denStepper_;
};

} // namespace

AsyncResult<std::optional<TimeSig>> showTimeSigDialog(QWidget* context, const CvStrings& strings,
                                                      int barNumber, int num, int den) {
    ModalOptions options;
    options.name = QStringLiteral("TimeSigDialogLayer");
    return showModal<TimeSig>(
        context,
        [strings, barNumber, num, den](const ModalReply<TimeSig>& reply) -> QWidget* {
            return new TimeSigPanel(strings, barNumber, num, den, reply);
        },
        std::move(options));
}

AsyncResult<std::optional<bool>> showTimeSigCutDialog(QWidget* context, const CvStrings& strings,
                                                      const QList<TimeSigOverflow>& overflow) {
    ModalOptions options;
    options.name = QStringLiteral("TimeSigCutDialogLayer");
    // The texts and the list are captured by copy, so the callback does not depend on the caller's
    // references still being valid when it builds the panel.
    return showModal<bool>(
        context,
        [s = strings, overflow](const ModalReply<bool>& reply) -> QWidget* {
            auto* panel = new QWidget;
            panel->setObjectName(QStringLiteral("TimeSigCutDialog"));
            panel->setMaximumWidth(kTimeSigCutDialogMaxWidth);
            QVBoxLayout* layout = panelLayout(panel);
            // 380 less twice the padding of 20 gives 340. Fixing the labels to it gives wrapped
            // text a known width from which to work out its height.
            const int textWidth = kTimeSigCutDialogMaxWidth - 2 * kTimeSigPadding;
            const auto add = [&](QLabel* l, const char* name) {
                l->setObjectName(QLatin1String(name));
                l->setFixedWidth(textWidth);
                layout->addWidget(l);
            };
            add(label(s.timeSigCutTitle(), 15, QFont::DemiBold, CvColors::text(), panel), "TimeSigCutTitle");
            const int count = int(overflow.size());
            add(label(s.timeSigCutBody(count), 13, QFont::Normal, CvColors::text(), panel), "TimeSigCutBody");
            // Both bounds are needed: a short list ends at its own count, a long one at the limit.
            // With 5 bars, 3 get a line and the text below speaks of 2 more; with exactly 3 that
            // last text is left out.
            for (int i = 0; i < count && i < kTimeSigCutListed; ++i) {
                const TimeSigOverflow& o = overflow[i];
                add(label(s.timeSigCutLine(o.bar, o.chords, o.notes), 12, QFont::Normal,
                          CvColors::textSecondary(), panel),
                    "TimeSigCutLine");
            }
            if (count > kTimeSigCutListed)
                add(label(s.timeSigCutMore(count - kTimeSigCutListed), 12, QFont::Normal,
                          CvColors::textSecondary(), panel),
                    "TimeSigCutMore");
            QHBoxLayout* buttons = buttonRow(layout);
            // Cancel answers false, whereas closing the dialog without a button gives none.
            // Callers should treat both as a refusal and test for a true value, not just for the
            // presence of an answer.
            auto* cancel = new CvDialogButton(
                s.lyricsFlyoutCancel(), [reply] { reply.answer(false); }, false, panel);
            cancel->setObjectName(QStringLiteral("cancel"));
            auto* confirm = new CvDialogButton(
                s.timeSigCutConfirm(), [reply] { reply.answer(true); }, true, panel);
            confirm->setObjectName(QStringLiteral("confirm"));
            buttons->addWidget(cancel);
            buttons->addWidget(confirm);
            return panel;
        },
        std::move(options));
}

} // namespace cv
