/*
 * Builds the card for one step of the tour out of small widgets that mostly paint themselves. The
 * constructor lays everything out once for the given step and index, so showing another step means
 * building another card. The buttons know nothing of the tour and just call their copy of a
 * callback from TutorialCardActions. Height follows from width: WrappedText reports the height its
 * text needs, the layout adds these up, and the constructor sizes the card from the sum. The
 * start-up switch is the one part that writes a setting, and it then shows what the settings hold.
 */
#include "dialogs/tour/tutorial_card.h"

#include "dialogs/tour/tutorial_steps.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"
#include "widgets/cv_logo.h"
#include "widgets/settings_kit.h"
#include "widgets/text_paint.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace cv {

namespace {

constexpr int kRadius = 4;

QString cardColour(const QColor& c) {
    // HexArgb writes the alpha as well, so a translucent theme colour stays translucent in the
    // style sheet.
    return QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb));
}

QLabel* smallLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(CvTextStyles::uiFont(11));
    label->setStyleSheet(cardColour(CvColors::textTertiary()));
    return label;
}

// Text wrapped to the width it is given, in the line boxes of its style.
class WrappedText : public QWidget {
  public:
    WrappedText(QString text, CvTextStyle style, const QString& name, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
        setObjectName(name);
        // The height-for-width flag lets the column layout ask for the height at the width it
        // really gives, instead of relying on sizeHint.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(text_);
    }
    const QString& text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    // Rounded up, because a height cut to whole pixels could clip the bottom of the last line.
    int heightForWidth(int w) const override { return qCeil(layoutText(text_, style_, w).height); }
    QSize sizeHint() const override { return {TutorialCard::kWidth, heightForWidth(TutorialCard::kWidth)}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Laid out again at the current width with the same call as heightForWidth, so the painted
        // line breaks match the height the layout reserved.
        paintTextBlock(p, layoutText(text_, style_, width()), style_, QPointF(0, 0), width());
    }

  private:
    QString text_;
    CvTextStyle style_;
};

// Back and Next: an outlined button, the accent border when primary or hovered.
class NavButton : public QAbstractButton {
  public:
    // onTap must hold a callable: it is called without a test, and an empty std::function throws
    // when called.
    NavButton(const QString& label, bool primary, std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent), primary_(primary) {
        setText(label);
        setFocusPolicy(Qt::NoFocus); // the keys stay with the tour
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        connect(this, &QAbstractButton::clicked, this, [f = std::move(onTap)] { f(); });
    }
    // The text width is rounded up before the padding is added on both sides: a text 31.2 wide
    // gives 32 + 20 = 52 pixels.
    QSize sizeHint() const override { return {qCeil(textWidth(text(), style())) + 2 * kPad, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hovered = underMouse();
        const double width = hovered ? 1.4 : 1.0;
        p.setPen(QPen(primary_ || hovered ? CvColors::accent() : CvColors::accentBorder(), width));
        p.setBrush(hovered ? QBrush(CvColors::accentLight()) : Qt::NoBrush);
        // The pen straddles the outline, so the rectangle shrinks by half the pen width (0.7 when
        // hovered, 0.5 otherwise) to keep the whole stroke inside the widget.
        const double inset = width / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
        const CvTextStyle s = style();
        paintTextLine(p, text(), s, QPointF(kPad, (height() - s.lineBox()) / 2));
    }
    void enterEvent(QEnterEvent* e) override {
        // The border and fill depend on underMouse(), so entering and leaving must each ask for a
        // repaint.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }

  private:
    static constexpr int kPad = 10;
    static CvTextStyle style() { return {.color = CvColors::text(), .size = 12}; }
    bool primary_;
};

class CloseButton : public QAbstractButton {
  public:
    CloseButton(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("TutorialClose"));
        // Takes no focus, as with NavButton, so a click on it does not draw the arrow keys, Return
        // and Escape away from the tour.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedSize(20, 20);
        connect(this, &QAbstractButton::clicked, this, [f = std::move(onTap)] { f(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintCvIcon(p, CvIcon::close, QRectF(3, 3, 14, 14),
                    underMouse() ? CvColors::text() : CvColors::textTertiary());
    }
    void enterEvent(QEnterEvent* e) override {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        update();
        QAbstractButton::leaveEvent(e);
    }
};

// The shipped logo in a bordered tile.
class LogoTile : public QWidget {
  public:
    explicit LogoTile(QWidget* parent) : QWidget(parent), image_(corvantisIcon()) {
        setObjectName(QStringLiteral("TutorialLogo"));
        setFixedSize(36, 36);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Without an image the tile still shows its border.
        if (!image_.isNull()) {
            // The rounded clip is meant for the image alone; without the restore it would also cut
            // the border drawn below, which lies outside the inner rectangle.
            p.save();
            QPainterPath clip;
            clip.addRoundedRect(inner, 5, 5);
            p.setClipPath(clip);
            p.drawImage(inner, image_);
            p.restore();
        }
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

  private:
    QImage image_;
};

// The start-up switch. It shows the setting as it stands, and a click on the box or anywhere on
// its row stores the opposite at once.
class AtStartToggle : public QWidget {
  public:
    AtStartToggle(AppSettingsScope& settings, const QString& label, QWidget* parent)
        : QWidget(parent), settings_(settings) {
        setObjectName(QStringLiteral("TutorialAtStart"));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* cell = new QWidget(this);
        cell->setFixedSize(20, 20);
        // The initial false is only a placeholder; follow() at the end of the constructor sets the
        // box to the stored value.
        box_ = new SettingsCheckBox(false, {}, cell);
        box_->setObjectName(QStringLiteral("TutorialAtStartBox"));
        box_->setFocusPolicy(Qt::NoFocus);
        box_->move(1, 1);
        // Listens to clicked, not toggled: setChecked in follow() does not emit clicked, so
        // showing a value can never flip the setting.
        connect(box_, &QAbstractButton::clicked, this, [this] { flip(); });
        row->addWidget(cell);
        row->addWidget(smallLabel(label, QStringLiteral("TutorialAtStartLabel"), this), 1);
        follow();
    }

  protected:
    // Accepting the press keeps it from passing on to the card and the layer behind it; the switch
    // acts on release.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A press that is dragged off the row and released there changes nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) flip();
    }

  private:
    void follow() {
        // Each read passes follow() along again as the callback, so a change of this field made
        // elsewhere can bring the box up to date too.
        const bool on =
            settings_.of(this, {AppSettingsField::tutorialAtStart}, [this] { follow(); }).tutorialAtStart;
        // setChecked would emit toggled; the blocker keeps this purely a display update.
        const QSignalBlocker quiet(box_);
        box_->setChecked(on);
    }
    void flip() {
        AppSettingsController& c = settings_.controllerOf();
        // The new value is the opposite of the stored setting, not of the box. A click on the box
        // has already toggled it, while a click on the row has not, and both must give the same
        // result.
        c.setTutorialAtStart(!c.settings().tutorialAtStart);
        follow(); // the box's own click toggled it already; the setting decides
    }

    AppSettingsScope& settings_;
    QAbstractButton* box_;
};

} // namespace

// Creates the children from top to bottom: header, logo on the intro step, title, paragraphs,
// navigation, switch. All of them are children of the card and go with it.
TutorialCard::TutorialCard(AppSettingsScope& settings, const TutorialStep& step, int index, int count,
                           TutorialCardActions actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TutorialCard"));
    setFixedWidth(kWidth);
    const CvStrings t = CvStrings::of(settings);
    auto* column = new QVBoxLayout(this);
    // With the fixed width of 340, the side margins of 16 and 10 leave 314 pixels for the texts to
    // wrap in.
    column->setContentsMargins(16, 10, 10, 10);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* word = smallLabel(QStringLiteral("Tutorial"), QStringLiteral("TutorialWord"), this);
    QFont wordFont = CvTextStyles::uiFont(11);
    wordFont.setWeight(QFont::DemiBold);
    wordFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    // Replaces the plain font from smallLabel; the label's style sheet sets only the colour, so
    // this font takes effect.
    word->setFont(wordFont);
    header->addWidget(word, 1);
    // The index counts from 0 and the display from 1: index 0 of 12 reads "1 / 12".
    header->addWidget(smallLabel(QStringLiteral("%1 / %2").arg(index + 1).arg(count),
                                 QStringLiteral("TutorialCounter"), this));
    header->addSpacing(6);
    header->addWidget(new CloseButton(actions.close, this));
    column->addLayout(header);
    column->addSpacing(6);

    if (step.intro) {
        column->addWidget(new LogoTile(this));
        column->addSpacing(10);
    }
    // A step without a title function still gets a title widget, with empty text.
    column->addWidget(new WrappedText(step.title ? step.title(t) : QString(),
                                      {.color = CvColors::text(), .size = 14, .weight = QFont::DemiBold},
                                      QStringLiteral("TutorialTitle"), this));
    column->addSpacing(4);
    // Each blank line in the body starts a new widget, so "a\n\nb" gives two paragraphs with a 6
    // pixel gap between them. A step without a body function gives none.
    const QStringList paragraphs = step.body ? step.body(t).split(QStringLiteral("\n\n")) : QStringList();
    for (int i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) column->addSpacing(6);
        column->addWidget(new WrappedText(paragraphs[i],
                                          {.color = CvColors::textSecondary(), .size = 12, .lineHeight = 1.4},
                                          QStringLiteral("TutorialParagraph"), this));
    }
    column->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    if (index > 0) {
        auto* back = new NavButton(t.tutorialBack(), false, actions.back, this);
        back->setObjectName(QStringLiteral("TutorialBack"));
        buttons->addWidget(back);
    }
    // The stretch keeps the forward button at the right edge even on the first step, which has no
    // Back.
    buttons->addStretch(1);
    // Only the label changes on the last step (index 11 of 12); the same next callback runs, and
    // the receiver decides that the tour ends.
    auto* forward =
        new NavButton(index + 1 >= count ? t.tutorialDone() : t.tutorialNext(), true, actions.next, this);
    forward->setObjectName(QStringLiteral("TutorialNext"));
    buttons->addWidget(forward);
    column->addLayout(buttons);
    column->addSpacing(6);
    column->addWidget(new AtStartToggle(settings, t.tutorialAtStartLabel(), this));

    // Sized here rather than on first show, so the owner can use the card's size to place it
    // straight away. The title's WrappedText is there on every step and gives the layout a height
    // for width; without such a child, heightForWidth would return -1.
    resize(kWidth, heightForWidth(kWidth));
}

void TutorialCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(CvColors::menuDropdownBg());
    // Moved in by half a pixel so that the one pixel border falls on whole pixels and is not cut
    // off at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

} // namespace cv
