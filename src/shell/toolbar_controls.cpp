/*
 * Draws the toolbar's buttons, captions and separators and opens the flyout menus. One button
 * class serves all looks: the look picks size, colours and content, while setters store state and
 * request a repaint, plus a new layout where the size may change. A flyout button turns its
 * choices into menu rows when it is opened and passes the answer to a callback, or to the footer's
 * action. Width measurement and painting use the same fonts and paddings, so a change to one has
 * to be made in the other.
 */
#include "shell/toolbar_controls.h"

#include "theme/kept_store.h"

#include "theme/cv_colors.h"
#include "theme/cv_surface.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"
#include "widgets/popups.h"
#include "widgets/toolbar_glyphs.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace cv {

namespace {

constexpr double kRadius = 5;
// Also the least width of a button, which keeps short labels and small icons square.
constexpr int kHeight = 28;

// A negative weight keeps the weight of the UI font.
QFont fontOf(double px, int weight) {
    QFont f = CvTextStyles::uiFont(px);
    if (weight >= 0) f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

} // namespace

// Shared by the caption's size and its painting, so the text fits its widget.
QFont toolbarCaptionFont() {
    return CvTextStyles::uiFont(10);
}

// Only the flyout and modus looks change the defaults for font and padding. A later setFontSize()
// or setPadding() overrides them.
ToolbarButton::ToolbarButton(TbLook look, QWidget* parent)
    : TapTile([this] { tapped(); }, parent, Press::required), look_(look) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (look_ == TbLook::flyout) {
        fontSize_ = 11;
        padding_ = 9;
    }
    if (look_ == TbLook::modus) {
        fontSize_ = 11;
        weight_ = QFont::Bold;
    }
}

void ToolbarButton::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    updateGeometry();
    update();
}

void ToolbarButton::setFontSize(double px, int weight) {
    fontSize_ = px;
    weight_ = weight;
    updateGeometry();
    update();
}

// The box is both the area handed to the painter and, for the plain button look, the width that
// sizeHint() reckons with. The other looks have a size of their own.
void ToolbarButton::setIcon(TbIconPaint paint, QSizeF box) {
    icon_ = std::move(paint);
    iconBox_ = box;
    updateGeometry();
    update();
}

void ToolbarButton::setPadding(int horizontal) {
    padding_ = horizontal;
    updateGeometry();
}

void ToolbarButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void ToolbarButton::setDisabled(bool disabled) {
    if (disabled_ == disabled) return;
    // The flag is kept for every look, but taps are blocked only for the icon look; the others
    // stay tappable and are not dimmed.
    disabled_ = disabled;
    // Only the icon look has a disabled state.
    setTappable(!(look_ == TbLook::icon && disabled_));
    update();
}

void ToolbarButton::setFlipped(bool flipped) {
    flipped_ = flipped;
    update();
}

void ToolbarButton::setOpacity(double opacity) {
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    update();
}

void ToolbarButton::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
}

void ToolbarButton::setPlaying(bool playing) {
    if (playing_ == playing) return;
    playing_ = playing;
    update();
}

void ToolbarButton::setExpanded(bool expanded) {
    if (expanded_ == expanded) return;
    expanded_ = expanded;
    update();
}

void ToolbarButton::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
}

QSize ToolbarButton::sizeHint() const {
    switch (look_) {
    case TbLook::icon:
    case TbLook::modus:
    case TbLook::density:
        return {kHeight, kHeight};
    case TbLook::play:
        return {44, kHeight};
    case TbLook::flyout:
        // setBoxWidth() fixes minimum and maximum to the same value, so a width of 80 gives 80.
        // With no maximum set, the width is 60 or the minimum if that is larger.
        return {std::max(minimumWidth(), maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : 60), kHeight};
    case TbLook::button:
        break;
    }
    // An icon takes the place of the label here as it does in painting, so the label's width does
    // not count when both are set.
    double content = iconBox_.width();
    if (!icon_) content = QFontMetricsF(fontOf(fontSize_, weight_)).horizontalAdvance(label_);
    // Rounded up so that the text is not cut. With a padding of 8, a label 30.4 wide gives 31 + 16
    // = 47, while an icon 10 wide gives 26 and is raised to 28.
    return {std::max(kHeight, static_cast<int>(std::ceil(content)) + 2 * padding_), kHeight};
}

// Selection outranks hovering for the button and icon looks. The play look works the other way
// round: it is tinted at rest and turns neutral under the pointer.
QColor ToolbarButton::fillColor() const {
    switch (look_) {
    case TbLook::button:
        return selected_ ? CvColors::accentLight() : CvColors::overlay(hovered() ? 0.12 : 0.06);
    case TbLook::icon:
        return selected_ ? CvColors::accentLight() : CvColors::overlay(hovered() && !disabled_ ? 0.12 : 0.06);
    case TbLook::modus: {
        QColor c = CvColors::accent();
        // Scales the alpha the accent already has, so a translucent accent stays in proportion.
        if (hovered()) c.setAlphaF(c.alphaF() * 0.85f);
        return c;
    }
    case TbLook::density:
        return hovered() ? CvColors::accentLight() : QColor(Qt::transparent);
    case TbLook::play:
        return hovered() ? CvColors::overlay(0.14) : CvColors::accentLight();
    case TbLook::flyout:
        return CvColors::overlay(hovered() ? 0.12 : 0.06);
    }
    return Qt::transparent;
}

QColor ToolbarButton::borderColor() const {
    switch (look_) {
    case TbLook::button:
    case TbLook::icon:
        return selected_ ? CvColors::accentBorder() : CvColors::borderMid();
    case TbLook::modus:
        return CvColors::accent();
    case TbLook::density:
        return hovered() ? CvColors::accentBorder() : CvColors::borderMid();
    case TbLook::play:
        return playing_ ? CvColors::accent() : CvColors::accentBorder();
    case TbLook::flyout:
        return highlighted_ ? CvColors::danger() : CvColors::borderMid();
    }
    return CvColors::borderMid();
}

QColor ToolbarButton::foreground() const {
    switch (look_) {
    case TbLook::button:
    case TbLook::icon:
        return selected_ ? CvColors::accent() : CvColors::text();
    case TbLook::modus:
        return Qt::white;
    case TbLook::density:
        return hovered() ? CvColors::accent() : CvColors::text();
    case TbLook::play:
        return playing_ ? CvColors::danger() : CvColors::accent();
    case TbLook::flyout:
        return CvColors::text();
    }
    return CvColors::text();
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double opacity = opacity_;
    // The dimming multiplies with the set opacity: 0.5 on a disabled icon button gives 0.15.
    if (look_ == TbLook::icon && disabled_) opacity *= 0.3;
    p.setOpacity(opacity);
    const QRectF box = QRectF(rect());
    const QColor fg = foreground();

    // The box.
    if (look_ == TbLook::modus) {
        // The outline is drawn centred on its path, so the shape is inset by half the pen width: 1
        // for this pen of 2, and 0.5 for the pen of 1 below. Without the inset the outer half
        // would be clipped at the widget's edge.
        p.setPen(QPen(borderColor(), 2));
        p.setBrush(fillColor());
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    } else {
        p.setPen(QPen(borderColor(), 1));
        p.setBrush(fillColor());
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }

    // The content.
    if (flipped_) {
        // Mirrors top and bottom about the middle: in a button 28 high, y = 4 lands on 28 - 4 =
        // 24. It comes after the box is drawn, so only the content is turned.
        p.translate(0, box.height());
        p.scale(1, -1);
    }
    switch (look_) {
    case TbLook::play: {
        const QRectF glyph(box.center().x() - 9, box.center().y() - 9, 18, 18);
        paintTransportGlyph(p, glyph, playing_, fg);
        return;
    }
    case TbLook::density: {
        const QRectF icon(box.center().x() - 8, box.center().y() - 8, 16, 16);
        paintCvIcon(p, expanded_ ? CvIcon::densityLarge : CvIcon::densitySmall, icon, fg);
        return;
    }
    case TbLook::flyout: {
        p.setFont(fontOf(fontSize_, weight_));
        p.setPen(fg);
        const QRectF text = box.adjusted(padding_, 0, -padding_, 0);
        // Shortened to the room between the paddings, so a long value ends in an ellipsis instead
        // of running to the border.
        const QString shown = QFontMetricsF(p.font()).elidedText(label_, Qt::ElideRight, text.width());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return;
    }
    // The button, icon and modus looks go on to the shared part: the icon if one is set, else the
    // centred label.
    default:
        break;
    }
    if (icon_) {
        const QRectF icon(box.center().x() - iconBox_.width() / 2, box.center().y() - iconBox_.height() / 2,
                          iconBox_.width(), iconBox_.height());
        icon_(p, icon, fg);
        return;
    }
    p.setFont(fontOf(fontSize_, weight_));
    p.setPen(fg);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label_);
}

void ToolbarButton::tapped() {
    if (onTap_) onTap_();
}

// ---------------------------------------------------------------------------------------------

QString FlyoutButton::footerValue() {
    // The leading null character keeps the footer's value apart from a choice that reads "footer".
    return QString(QChar(0)) + QStringLiteral("footer");
}

FlyoutButton::FlyoutButton(int width, QWidget* parent) : ToolbarButton(TbLook::flyout, parent) {
    // The width is fixed on the widget itself, where sizeHint() of the base class reads it back.
    setBoxWidth(width);
}

void FlyoutButton::setBoxWidth(int width) {
    setFixedWidth(width);
}

// Hints are looked up by the text of the choice; a choice without one gets a row without a hint. A
// menu that is already open keeps its rows.
void FlyoutButton::setChoices(const QStringList& choices, QMap<QString, QString> hints) {
    choices_ = choices;
    hints_ = std::move(hints);
}

// Without a label open() adds neither the footer row nor its divider, even if an action is set.
void FlyoutButton::setFooter(std::optional<QString> label, std::function<void()> action) {
    footerLabel_ = std::move(label);
    footerAction_ = std::move(action);
}

// Builds the rows afresh at each opening, so they show the choices and hints set last.
void FlyoutButton::open() {
    if (!isVisible() || !window()) return;
    std::vector<CvMenuEntry<QString>> rows;
    for (const QString& choice : choices_) {
        CvMenuEntry<QString> row{.value = choice, .label = choice};
        if (hints_.contains(choice)) row.shortcut = hints_.value(choice);
        rows.push_back(row);
    }
    if (footerLabel_) {
        rows.push_back(CvMenuEntry<QString>::divider());
        rows.push_back({.value = footerValue(), .label = *footerLabel_});
    }
    // The menu is placed in window coordinates, its left edge on the button's and its top 4 px
    // below it.
    const QPointF anchor = mapTo(window(), QPointF(0, height() + 4));
    // The answer arrives later, and the button may be gone by then; the guarded pointer turns that
    // case into no action. A menu closed without a choice changes nothing either.
    QPointer<FlyoutButton> self(this);
    CvPopupMenu::show<QString>(this, rows, anchor, CvSurface::chrome(),
                               {.width = static_cast<double>(width())})
        .then(this, [self](const std::optional<QString>& value) {
            if (self && value) self->choose(*value);
        });
}

void FlyoutButton::choose(const QString& value) {
    // The footer is not a choice: its action runs alone, without onSelect_ and without clearing
    // the focus.
    if (value == footerValue()) {
        if (footerAction_) footerAction_();
        return;
    }
    if (onSelect_) onSelect_(value);
    // The list had the keys; after the choice no view keeps them.
    QTimer::singleShot(0, [] {
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    });
}

// ---------------------------------------------------------------------------------------------

ToolbarCaption::ToolbarCaption(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarCaption::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QSize ToolbarCaption::sizeHint() const {
    const QFontMetricsF m(toolbarCaptionFont());
    // Both sides are rounded up, so fractional text sizes are not cut off.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text_))), static_cast<int>(std::ceil(m.height()))};
}

void ToolbarCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(toolbarCaptionFont());
    p.setPen(CvColors::textTertiary());
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text_);
}

// Stacks the caption over the control, both centred. The item becomes the parent of `child` and so
// deletes it with itself.
ToolbarItem::ToolbarItem(const QString& caption, QWidget* child, const QString& tooltip, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    caption_ = new ToolbarCaption(caption, this);
    column->addWidget(caption_, 0, Qt::AlignHCenter);
    child->setParent(this);
    // An empty tooltip leaves one that the child already has in place.
    if (!tooltip.isEmpty()) child->setToolTip(tooltip);
    column->addWidget(child, 0, Qt::AlignHCenter);
}

void ToolbarItem::setCaption(const QString& caption) {
    caption_->setText(caption);
}

QString ToolbarItem::caption() const {
    return caption_->text();
}

namespace {

class Separator : public QWidget {
  public:
    Separator(bool isShort, QWidget* parent) : QWidget(parent), short_(isShort) {
        // The margins are part of the fixed width: the short line takes 1 + 12 = 13 px by 28, the
        // long one 1 + 16 = 17 px by 34. Painting uses the same margins to put the line in the
        // middle.
        const int margin = isShort ? 6 : 8;
        setFixedSize(1 + 2 * margin, isShort ? 28 : 34);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int margin = short_ ? 6 : 8;
        p.fillRect(QRect(margin, 0, 1, height()), CvColors::borderMid());
    }

  private:
    bool short_;
};

} // namespace

QWidget* toolbarSeparator(bool isShort, QWidget* parent) {
    auto* sep = new Separator(isShort, parent);
    // The object names tell the two kinds apart from outside, since the class is local to this
    // file.
    sep->setObjectName(isShort ? QStringLiteral("TbSepShort") : QStringLiteral("TbSep"));
    return sep;
}

QWidget* toolbarGap(int width, QWidget* parent) {
    auto* gap = new QWidget(parent);
    // Takes up width only; a height of 1 keeps it from affecting the height of the row.
    gap->setFixedSize(width, 1);
    return gap;
}

// Gives the box width at which the widest of the labels fits a flyout button without being
// shortened.
int flyoutWidthFor(const QStringList& labels, double px) {
    // The toolbar asks again at every refresh (each tab switch and new tab) for the same few lists;
    // measuring them was a tenth of a new tab.
    const QFont font = CvTextStyles::uiFont(px);
    // Font and labels together make the key, so the same list in another size is measured anew.
    // The line breaks keep the lists "ab", "c" and "a", "bc" apart.
    const QString key = font.key() + QChar(u'\n') + labels.join(QChar(u'\n'));
    // Each thread has its own store, so no lock is needed.
    thread_local KeptStore<QString, int> measured(kept_bounds::kMeasureBytes);
    if (const int* hit = measured.find(key)) return *hit;
    const QFontMetricsF m(font);
    double widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, m.horizontalAdvance(label));
    // The 18 matches the flyout's padding of 9 on both sides, and 3 more are added. A widest label
    // of 41.2 gives 42 + 21 = 63. If the flyout's padding changes, this sum has to follow. An
    // empty list gives 21.
    const int width = static_cast<int>(std::ceil(widest)) + 18 + 3;
    // The entry is charged with the cost of its key plus a fixed share, so long lists use up more
    // of the store's bound.
    measured.keep(key, width, keptCostOf(key) + kKeptEntryBytes);
    return width;
}

} // namespace cv
