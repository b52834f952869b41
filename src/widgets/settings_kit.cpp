/*
 * Builds and paints the controls of a settings view: text labels, section headers,
 * label-and-control rows, buttons, check boxes, radio rows and combo boxes. The painted widgets
 * compute their size hint and their drawing positions from the same text style and the same
 * paddings, so a number changed in one place has to change in the other. The buttons keep their
 * label in the QAbstractButton text and report clicks through a callback, which may be empty.
 * Selection is given at construction here, while hover is tracked by the enter and leave events
 * and only changes colours.
 */
#include "widgets/settings_kit.h"

#include "theme/cv_colors.h"
#include "widgets/text_paint.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace cv {

namespace {

// Rounds up, because a truncated width or height would cut off the last fraction of a pixel of the
// text.
int settingsKitCeil(double v) {
    return static_cast<int>(std::ceil(v));
}

QColor kitWithAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

QLabel* settingsText(const QString& text, const CvTextStyle& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    // QLabel otherwise guesses the format, and a string that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// ---------------------------------------------------------------------------------------------

SettingsSectionHeader::SettingsSectionHeader(const QString& title, bool first, QWidget* parent)
    : QWidget(parent), title_(title), first_(first) {
    // Takes all the width on offer so the line after the title can run to the edge; the height
    // stays at the size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

CvTextStyle SettingsSectionHeader::style() {
    return {.color = CvColors::accent(), .size = 10.5, .weight = QFont::Bold, .letterSpacing = 0.6};
}

QSize SettingsSectionHeader::sizeHint() const {
    // The 24 px are the gap of 8 before the line plus 16 px of line. The height leaves out the 6
    // px top gap for the first header: a line box of 14 gives 26 for the first and 32 for later
    // ones.
    const CvTextStyle s = style();
    return {settingsKitCeil(textWidth(title_.toUpper(), s)) + 24,
            (first_ ? 0 : 6) + settingsKitCeil(s.lineBox()) + 12};
}

void SettingsSectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const CvTextStyle s = style();
    // Measured and drawn in upper case, as in sizeHint; measuring the original spelling would
    // misplace the line.
    const QString text = title_.toUpper();
    const double top = first_ ? 0 : 6;
    paintTextLine(p, text, s, QPointF(0, top));
    const double x = textWidth(text, s) + 8;
    // The half pixel centres the 1 px pen on one pixel row: top 6 and a line box of 13 give
    // floor(12.5) + 0.5 = 12.5.
    const double y = std::floor(top + s.lineBox() / 2) + 0.5;
    // A title that fills the width leaves no room, and the line would otherwise run backwards over
    // the text.
    if (x < width()) {
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.drawLine(QPointF(x, y), QPointF(width(), y));
    }
}

// ---------------------------------------------------------------------------------------------

QWidget* settingsRow(const QString& name, const QString& label, const QString& hint, QWidget* control,
                     QWidget* parent, QWidget* hintView) {
    // The title and hint stack in a left column that takes the spare width, and the control keeps
    // its own width at the top right. The row becomes the parent of the control and of the hint
    // view, and so owns both.
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    QLabel* title =
        settingsText(label, {.color = CvColors::text(), .size = 12, .weight = QFont::Medium}, row);
    title->setObjectName(QStringLiteral("label"));
    title->setWordWrap(true);
    left->addWidget(title);
    // A given hint view wins over the hint text. With neither, nothing is added, so the column
    // gets no empty line.
    if (hintView) {
        hintView->setParent(row);
        left->addWidget(hintView);
    } else if (!hint.isEmpty()) {
        QLabel* hintLabel = settingsText(hint, {.color = CvColors::textSecondary(), .size = 11}, row);
        hintLabel->setObjectName(QStringLiteral("hint"));
        hintLabel->setWordWrap(true);
        left->addWidget(hintLabel);
    }
    // Takes up the spare height when the control is taller than the texts, keeping the title and
    // hint at the top.
    left->addStretch(1);
    h->addLayout(left, 1);
    if (control) {
        control->setParent(row);
        h->addWidget(control, 0, Qt::AlignRight | Qt::AlignTop);
    }
    return row;
}

QLabel* settingsNote(const QString& text, QWidget* parent) {
    QLabel* note =
        settingsText(text, {.color = CvColors::textSecondary(), .size = 11, .lineHeight = 1.4}, parent);
    note->setWordWrap(true);
    return note;
}

// ---------------------------------------------------------------------------------------------

SettingsHoverButton::SettingsHoverButton(Kind kind, const QString& label, std::function<void()> onTap,
                                         bool selected, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), selected_(selected) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, and Tab skips the button.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    if (onTap) connect(this, &QAbstractButton::clicked, this, [f = std::move(onTap)] { f(); });
}

// The size depends on the kind and the weight on kind and selection, but hover changes only the
// colour. The text width, and with it the size hint, therefore stays the same while the pointer
// passes over.
CvTextStyle SettingsHoverButton::labelStyle() const {
    CvTextStyle s{.color = CvColors::text(), .size = 12};
    switch (kind_) {
    case Kind::tab:
        if (selected_) {
            s.color = CvColors::accent();
            s.weight = 600;
        } else {
            s.color = hovered_ ? CvColors::text() : CvColors::textSecondary();
        }
        break;
    case Kind::mini:
        s.color = hovered_ ? CvColors::accent() : CvColors::text();
        break;
    case Kind::flag:
        s.size = 11;
        break;
    case Kind::link:
        s.color = CvColors::accent();
        break;
    case Kind::textAction:
        break;
    }
    return s;
}

QSize SettingsHoverButton::sizeHint() const {
    const CvTextStyle s = labelStyle();
    const double w = textWidth(text(), s);
    switch (kind_) {
    case Kind::tab:
        // Padding on both sides of the text, rounded up once at the end: a 30.2 px label gives 12
        // + 30.2 + 12 = 54.2, so 55 px.
        return {settingsKitCeil(12 + w + 12), settingsKitCeil(8 + s.lineBox() + 8)};
    case Kind::mini:
        return {settingsKitCeil(8 + w + 8), settingsKitCeil(3 + s.lineBox() + 3)};
    case Kind::flag: {
        // Only measured here, so no colour is needed, but the size must match the flag style in
        // paintEvent. The height follows this 14 px text because it is larger than the 11 px
        // label.
        const CvTextStyle flagStyle{.size = 14};
        return {settingsKitCeil(8 + textWidth(flag_, flagStyle) + 5 + w + 8),
                settingsKitCeil(4 + flagStyle.lineBox() + 4)};
    }
    case Kind::textAction:
    case Kind::link:
        return {settingsKitCeil(10 + w + 10), settingsKitCeil(5 + s.lineBox() + 5)};
    }
    return {};
}

void SettingsHoverButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half the width of a 1 px pen, so the outline falls on whole pixels and is not
    // clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const CvTextStyle s = labelStyle();
    const double w = textWidth(text(), s);
    switch (kind_) {
    case Kind::tab: {
        // The bottom 2 px are kept for the underline whether or not it shows, and the label is
        // centred in the rest, so selecting a tab does not move it vertically. At height 32 with a
        // line box of 16 the text starts at (32 - 2 - 16) / 2 = 7.
        p.fillRect(QRectF(0, height() - 2, width(), 2),
                   selected_ ? CvColors::accent() : QColor(Qt::transparent));
        paintTextLine(p, text(), s, QPointF((width() - w) / 2, (height() - 2 - s.lineBox()) / 2));
        // Tab and flag place their own text and return; the other kinds break out to the shared
        // centred label at the end.
        return;
    }
    case Kind::mini:
        p.setPen(QPen(hovered_ ? CvColors::accent() : CvColors::borderMid(), 1));
        p.setBrush(hovered_ ? CvColors::accentLight() : CvColors::menuDropdownBg());
        p.drawRoundedRect(box, 3, 3);
        break;
    case Kind::textAction:
        p.setPen(QPen(hovered_ ? CvColors::accent() : CvColors::borderMid(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 5, 5);
        break;
    case Kind::link:
        if (hovered_) {
            p.setPen(Qt::NoPen);
            p.setBrush(CvColors::overlay(0.06));
            p.drawRoundedRect(box, 5, 5);
        }
        break;
    case Kind::flag: {
        if (selected_) {
            // Half of the 1.4 px pen, so the thicker outline also stays inside the widget.
            const QRectF inner = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
            p.setPen(QPen(CvColors::accentBorder(), 1.4));
            p.setBrush(kitWithAlpha(CvColors::accent(), 0.22));
            p.drawRoundedRect(inner, 5, 5);
        } else {
            p.setPen(QPen(hovered_ ? CvColors::accentBorder() : CvColors::borderMid(), 1));
            p.setBrush(hovered_ ? CvColors::overlay(0.06) : QColor(Qt::transparent));
            p.drawRoundedRect(box, 5, 5);
        }
        const CvTextStyle flagStyle{.color = CvColors::text(), .size = 14};
        const double fw = textWidth(flag_, flagStyle);
        paintTextLine(p, flag_, flagStyle, QPointF(8, (height() - flagStyle.lineBox()) / 2));
        // The label follows the flag at the offsets sizeHint allowed for: a flag 18 px wide puts
        // it at 8 + 18 + 5 = 31.
        paintTextLine(p, text(), s, QPointF(8 + fw + 5, (height() - s.lineBox()) / 2));
        return;
    }
    }
    paintTextLine(p, text(), s, QPointF((width() - w) / 2, (height() - s.lineBox()) / 2));
}

void SettingsHoverButton::enterEvent(QEnterEvent* e) {
    // paintEvent and labelStyle read this flag, so each change needs a repaint.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void SettingsHoverButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

// ---------------------------------------------------------------------------------------------

SettingsCheckBox::SettingsCheckBox(bool checked, std::function<void(bool)> onToggled, QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    // Set before the callback is connected, so the initial state is not reported as a toggle by
    // the user.
    setChecked(checked);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the box but a click does not focus it, so the focus frame is for keyboard users.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    if (onToggled)
        connect(this, &QAbstractButton::toggled, this, [f = std::move(onToggled)](bool on) { f(on); });
}

void SettingsCheckBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 16-pixel box sits in the middle of whatever room the box was given.
    const QRectF box =
        QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool ticked = isChecked();
    p.setPen(CvColors::checkboxSide(ticked));
    p.setBrush(ticked ? CvColors::checkboxFill() : QColor(Qt::transparent));
    p.drawRoundedRect(box, 2, 2);
    // The frame follows the widget's edge rather than the 16 px box, so it stands clear of the box
    // only when the widget is larger than that.
    if (hasFocus()) {
        p.setPen(QPen(CvColors::accent(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    if (!ticked) return;
    QPainterPath tick;
    // The points are offsets from the inset box, so the tick moves with it. In a widget of exactly
    // 16 px the box spans 0.5 to 15.5 and the tick runs (4, 8.5), (7, 11.5), (12.5, 4.5).
    tick.moveTo(box.left() + 3.5, box.center().y() + 0.5);
    tick.lineTo(box.left() + 6.5, box.bottom() - 4);
    tick.lineTo(box.right() - 3, box.top() + 4);
    p.setPen(QPen(CvColors::text(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// ---------------------------------------------------------------------------------------------

namespace {
CvTextStyle radioLabelStyle() {
    return {.color = CvColors::text(), .size = 12};
}
} // namespace

SettingsRadioRow::SettingsRadioRow(const QString& label, bool selected, std::function<void()> onTap,
                                   QWidget* parent)
    : QAbstractButton(parent), selected_(selected) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    if (onTap) connect(this, &QAbstractButton::clicked, this, [f = std::move(onTap)] { f(); });
}

QSize SettingsRadioRow::sizeHint() const {
    const CvTextStyle s = radioLabelStyle();
    // A 14 px circle and a gap of 6 put the label at x 20, the value paintEvent uses. A 40.3 px
    // label gives 60.3, so 61 px; the height never drops below the circle's 14.
    return {settingsKitCeil(14 + 6 + textWidth(text(), s)), std::max(14, settingsKitCeil(s.lineBox()))};
}

void SettingsRadioRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An x of 7 is the circle's outer radius, so it touches the left edge without being cut.
    const QPointF centre(7, height() / 2.0);
    if (selected_) {
        p.setPen(QPen(CvColors::accent(), 2));
        p.setBrush(Qt::NoBrush);
        // Radius 6 plus half of the 2 px pen reaches 7, as does the unselected ring with 6.5 plus
        // 0.5, so the circle keeps its outer size when the selection changes.
        p.drawEllipse(centre, 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(CvColors::accent());
        p.drawEllipse(centre, 3, 3);
    } else {
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, 6.5, 6.5);
    }
    const CvTextStyle s = radioLabelStyle();
    paintTextLine(p, text(), s, QPointF(20, (height() - s.lineBox()) / 2));
}

// ---------------------------------------------------------------------------------------------

QString noteInputSchemeName(NoteInputScheme scheme) {
    // Without a default case the compiler can warn when a new scheme has no name. The first case
    // and any value outside the enum end at the final return.
    switch (scheme) {
    case NoteInputScheme::corvantis:
        break;
    case NoteInputScheme::museScore:
        return QStringLiteral("MuseScore");
    case NoteInputScheme::dorico:
        return QStringLiteral("Dorico");
    }
    return QStringLiteral("Corvantis");
}

QComboBox* settingsComboBox(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setFont(CvTextStyles::uiFont(12));
    // The width follows the entries, including those added after this function returns.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setFocusPolicy(Qt::StrongFocus);
    QPalette palette = combo->palette();
    // Which of these roles fills the field, the button or the list depends on the Qt style, so all
    // three get the same background, and the text roles below are set to match.
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
        palette.setColor(role, CvColors::menuDropdownBg());
    palette.setColor(QPalette::Text, CvColors::text());
    palette.setColor(QPalette::WindowText, CvColors::text());
    palette.setColor(QPalette::ButtonText, CvColors::text());
    palette.setColor(QPalette::PlaceholderText, CvColors::textSecondary());
    combo->setPalette(palette);
    return combo;
}

} // namespace cv
