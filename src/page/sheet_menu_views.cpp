/*
 * Builds the widgets that sit above the entries of the sheet's menus: a count row, a panel around
 * such a row with two buttons, and the flat button itself. Typed text passes a digits-only
 * validator, is turned into a count by countFromText and goes to the caller's callback; the
 * widgets keep no count of their own. The count field selects its whole text whenever it gains the
 * focus or is clicked, so typing replaces the number. Confirming and cancelling are plain
 * callbacks, and closing the menu is left to them.
 */
#include "page/sheet_menu_views.h"

#include "i18n/cv_strings.h"
#include "sheet/interaction/sheet_menus.h"
#include "theme/cv_colors.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace cv {

namespace {

// The small dot in front of a count row.
class Dot : public QWidget {
  public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(CvColors::shortcutHint());
        p.drawEllipse(QRectF(1, 1, 4, 4));
    }
};

// Only the bottom edge is drawn, in the accent colour and thicker while focused. The colours are
// read at the call, so the style is made anew at each focus change.
QString fieldStyle(bool focused) {
    const QColor line = focused ? CvColors::accent() : CvColors::sheetChordBorder();
    return QStringLiteral("QLineEdit { background: transparent; border: none; border-bottom: %1px solid %2; "
                          "color: %3; padding: 0px; }")
        .arg(focused ? QStringLiteral("1.4") : QStringLiteral("1"), line.name(QColor::HexArgb),
             CvColors::text().name(QColor::HexArgb));
}

} // namespace

MenuCountField::MenuCountField(const QString& label, int initial, int maxDigits, int maxCount,
                               std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 4);
    row->setSpacing(6);
    row->addWidget(new Dot(this), 0, Qt::AlignVCenter);
    auto* text = new QLabel(label, this);
    text->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(CvColors::text().name(QColor::HexArgb)));
    row->addWidget(text);
    field_->setObjectName(QStringLiteral("MenuCountField"));
    // The pattern matches the empty text as well, so the field can be cleared while typing; that
    // text also goes through countFromText.
    field_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field_));
    field_->setMaxLength(maxDigits);
    field_->setAlignment(Qt::AlignCenter);
    // Room for the digits: 2 digits give 12 + 18 = 30 pixels, 3 digits give 39.
    field_->setFixedWidth(12 + 9 * maxDigits);
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    // Set before textChanged is connected, so the initial count is not reported as a change.
    field_->setText(QString::number(initial));
    field_->setStyleSheet(fieldStyle(false));
    field_->installEventFilter(this);
    row->addWidget(field_);
    row->addStretch(1);
    connect(field_, &QLineEdit::textChanged, this, [maxCount, onChanged](const QString& t) {
        if (onChanged) onChanged(countFromText(t, maxCount));
    });
    // Two turns later the field takes the focus with its text selected, ready to be typed over.
    QPointer<QLineEdit> f = field_;
    // The row is the context of the first timer and the field that of the second, so a menu closed
    // in the meantime cancels the focus change.
    QTimer::singleShot(0, this, [f] {
        QTimer::singleShot(0, f, [f] {
            if (!f) return;
            f->setFocus(Qt::OtherFocusReason);
            f->selectAll();
        });
    });
}

// Watches the field without taking its events: the result is false throughout, so the line edit
// still does its own focus and mouse handling.
bool MenuCountField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::FocusIn) {
            field_->setStyleSheet(fieldStyle(true));
            selectAllLater();
        } else if (event->type() == QEvent::FocusOut) {
            field_->setStyleSheet(fieldStyle(false));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            selectAllLater();
        }
    }
    return false;
}

// The filter runs before the field handles the event, and a click places the cursor and drops the
// selection. Selecting at the next turn of the event loop comes after that; done at once, it would
// be undone.
void MenuCountField::selectAllLater() {
    QPointer<QLineEdit> f = field_;
    QTimer::singleShot(0, this, [f] {
        if (f) f->selectAll();
    });
}

// Made without a parent, so the caller owns the widget until it is placed in another one. The
// field takes two digits, and kMaxBarCount is the limit given to countFromText.
QWidget* makeBarRmkCountHeader(const CvStrings& strings, int initial, std::function<void(int)> onChanged) {
    auto* header =
        new MenuCountField(strings.barOpsTakteLabel(), initial, 2, kMaxBarCount, std::move(onChanged));
    header->setObjectName(QStringLiteral("BarRmkCountHeader"));
    return header;
}

// The confirm callback is copied to both the OK button and the Enter key, so it must not be moved
// into either; the count callback goes to the field alone. The confirm callback gets no count: the
// caller has to keep the last one reported, starting from the initial value, which is never
// reported.
EndInsertRmkPanel::EndInsertRmkPanel(const CvStrings& strings, int initial,
                                     std::function<void(int)> onCountChanged, std::function<void()> onConfirm,
                                     std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), count_(new MenuCountField(strings.barOpsZeilenLabel(), initial, 3, kMaxLineCount,
                                                 std::move(onCountChanged), this)) {
    setObjectName(QStringLiteral("EndInsertRmkPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);
    column->addWidget(count_);
    auto* text = new QLabel(strings.barOpInsertAtEnd(), this);
    text->setContentsMargins(10, 0, 10, 0);
    text->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(CvColors::textSecondary().name(QColor::HexArgb)));
    column->addWidget(text);
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(10, 4, 10, 0);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    auto* cancel = new RmkDialogButton(strings.dialogCancelEscHint(), false, onCancel, this);
    cancel->setObjectName(QStringLiteral("EndInsertCancel"));
    auto* ok = new RmkDialogButton(strings.dialogOkEnterHint(), true, onConfirm, this);
    ok->setObjectName(QStringLiteral("EndInsertOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    // QLineEdit emits returnPressed only for text its validator accepts. The empty text is
    // accepted here, so Enter confirms with an empty field too.
    connect(count_->field(), &QLineEdit::returnPressed, this, [onConfirm] {
        if (onConfirm) onConfirm();
    });
}

RmkDialogButton::RmkDialogButton(const QString& label, bool primary, std::function<void()> onTap,
                                 QWidget* parent)
    : QWidget(parent), label_(label), primary_(primary), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

// Measures with the same 12 pixel font that paintEvent draws with; change both together, or the
// label no longer fits. The 20 leaves 10 pixels on either side of the text.
QSize RmkDialogButton::sizeHint() const {
    QFont f = font();
    f.setPixelSize(12);
    return QSize(QFontMetrics(f).horizontalAdvance(label_) + 20, 24);
}

void RmkDialogButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A secondary button has no fill until the pointer is over it; a primary one always has the
    // accent fill, which gets stronger on hover.
    QColor fill = Qt::transparent;
    if (primary_) {
        fill = CvColors::accent();
        fill.setAlphaF(hovered_ ? 0.32f : 0.22f);
    } else if (hovered_) {
        fill = QColor(0, 0, 0);
        fill.setAlphaF(0.08f);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(CvColors::text());
    p.drawText(rect(), Qt::AlignCenter, label_);
}

void RmkDialogButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void RmkDialogButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

// Nothing happens until the release; accepting the press keeps it from going on to the parent
// widget.
void RmkDialogButton::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

void RmkDialogButton::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // A release outside the button does nothing, so a press can be called off by dragging away.
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

} // namespace cv
