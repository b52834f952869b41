/*
 * Reads the colours of the active scheme into a plain value and spreads that value over Qt's
 * palette. forActiveScheme() takes a snapshot, while palette() uses the snapshot's fields for some
 * colours and asks CvColors for the others at the time of the call. Both therefore belong under
 * the same scheme: a theme kept across a switch would mix old text and window colours with new
 * panels and borders.
 */
#include "theme/cv_theme.h"

#include "theme/cv_colors.h"
#include "theme/cv_scheme.h"

namespace cv {

CvTheme CvTheme::forActiveScheme() {
    const bool light = CvColors::istHell();
    CvTheme t;
    t.dark = !light;
    t.font = CvTextStyles::uiFont(13);
    t.textColor = CvColors::text();
    t.windowBackground = CvColors::appBg();
    // The designators must stay in the order in which CvColorRoles declares its members, as C++20
    // demands.
    t.roles = {
        .primary = CvColors::accent(),
        .onPrimary = Qt::white,
        .secondary = CvColors::accent(),
        .onSecondary = Qt::black,
        .error = CvColors::danger(),
        .onError = light ? QColor(Qt::white) : QColor(Qt::black),
        .surface = CvColors::appBg(),
        .onSurface = CvColors::text(),
        .background = light ? QColor(Qt::white) : argb(0xFF121212),
        .onBackground = light ? QColor(Qt::black) : QColor(Qt::white),
    };
    t.iconColor = CvColors::textSecondary();
    t.tooltip = {.padding = QMargins(9, 4, 9, 4),
                 .background = CvColors::panelBg(),
                 .border = CvColors::borderMid(),
                 .radius = 4,
                 .text = {.color = CvColors::text(), .size = 10},
                 .delayMs = 500};
    return t;
}

QPalette CvTheme::palette() const {
    QPalette p;
    const QColor faint = CvColors::textTertiary();
    // QPalette keeps its colours per group, so all three are filled. Inactive gets the same
    // colours as Active, which keeps controls from changing when their window loses the focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = g == QPalette::Disabled;
        const QColor text = disabled ? faint : textColor;
        p.setColor(g, QPalette::Window, windowBackground);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, roles.surface);
        p.setColor(g, QPalette::AlternateBase, CvColors::panelBg());
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Button, CvColors::panelBg());
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::BrightText, roles.error);
        p.setColor(g, QPalette::Highlight, disabled ? CvColors::accentLight() : roles.primary);
        p.setColor(g, QPalette::HighlightedText, roles.onPrimary);
        p.setColor(g, QPalette::ToolTipBase, tooltip.background);
        p.setColor(g, QPalette::ToolTipText, tooltip.text.color);
        p.setColor(g, QPalette::PlaceholderText, faint);
        p.setColor(g, QPalette::Link, roles.primary);
        p.setColor(g, QPalette::LinkVisited, roles.primary);
        // Frames and bevels of Qt's styles.
        p.setColor(g, QPalette::Light, CvColors::overlay(0.14));
        p.setColor(g, QPalette::Midlight, CvColors::overlay(0.08));
        p.setColor(g, QPalette::Mid, CvColors::borderMid());
        p.setColor(g, QPalette::Dark, CvColors::border());
        // Black at alpha 110 of 255, about 43 %, in light and dark schemes alike.
        p.setColor(g, QPalette::Shadow, QColor(0, 0, 0, 110));
    }
    return p;
}

} // namespace cv
