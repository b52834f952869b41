/*
 * Draws a translucent rounded label over its parent while the mode it follows is on. A new mode, a
 * change of that mode and the callback given to CvStrings all lead to refresh(), which fetches the
 * text, sizes the badge to it and shows or hides it; paintEvent() draws from the stored text.
 */
#include "widgets/chord_notes_mode_badge.h"

#include "buses/view_flags.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"

#include <QPainter>

namespace cv {

namespace {
constexpr int kPadX = 10;
constexpr int kPadY = 5;
constexpr double kFontPx = 12;
} // namespace

ChordNotesModeBadge::ChordNotesModeBadge(AppSettingsScope& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("ChordNotesModeBadge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void ChordNotesModeBadge::setMode(ChordNotesMode* mode) {
    // Without this the former mode's changes would still call refresh(). On the first call the
    // connection is empty and disconnect just returns false.
    disconnect(listener_);
    mode_ = mode;
    if (mode) listener_ = connect(mode, &RequestBus::changed, this, [this] { refresh(); });
    refresh();
}

void ChordNotesModeBadge::refresh() {
    text_ = CvStrings::of(settings_, this, [this] { refresh(); }).chordNotesModeBadge();
    // mode_ is a QPointer, so a mode destroyed in the meantime counts as off.
    const bool on = mode_ && mode_->value();
    resize(sizeHint());
    setVisible(on);
    if (on) raise();
    update();
}

QSize ChordNotesModeBadge::sizeHint() const {
    const QFontMetrics m(CvTextStyles::uiFont(kFontPx));
    // The last 2 px are one for the border on each side.
    return {m.horizontalAdvance(text_) + 2 * kPadX + 2, m.height() + 2 * kPadY + 2};
}

void ChordNotesModeBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = CvColors::panelBg();
    fill.setAlphaF(0.92 * fill.alphaF());
    p.setBrush(fill);
    p.setPen(QPen(CvColors::accent(), 1));
    // Half a pixel inwards, so the 1 px pen lies wholly inside the widget instead of being cut at
    // its edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(CvColors::text());
    p.setFont(CvTextStyles::uiFont(kFontPx));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace cv
