#pragma once
// The four colour schemes: a dark and a light base scheme, and a variant of each whose window bars
// (menu bar, toolbar, tabs, status bar) sit close to the window background.

#include "settings/app_settings.h"

#include <QColor>

namespace cv {

// 0xAARRGGBB as a colour.
constexpr QColor argb(unsigned v) {
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), int(v >> 24));
}

// A colour at an opacity, held in 8 bits at the nearest step (0.10 gives 0x1A).
constexpr QColor withOpacity(unsigned rgb, double opacity) {
    return argb((rgb & 0xFFFFFFu) | (unsigned(opacity * 255.0 + 0.5) << 24));
}

struct CvScheme {
    const char* name; // the scheme's own label
    bool istHell;     // a light scheme
    QColor appBg;     // window background, scaffold and canvas
    QColor barBg;     // background of the window's bars
    QColor workBg;    // workspace around the sheet
    QColor songToolbarBg;
    QColor menuDropdownBg; // menus and drop-down lists
    QColor panelBg;        // dialogs, panels and tooltips
    QColor text;
    QColor textSecondary; // secondary text and icons
    QColor textTertiary;  // faint and disabled text
    QColor border;        // thin borders and dividers
    QColor borderMid;     // menus, tooltips, checkboxes, fields
    QColor accent;        // selection, current choice, primary action
    QColor accentLight;
    QColor accentBorder;
    QColor danger;
    QColor dangerLight;
    QColor dangerMuted; // error mark of the status pill
    QColor success;
    QColor shortcutHint;
    QColor closeDot; // close row of popup menus
    QColor overlayBase;
    double overlayFactor;
    QColor veil;      // barrier behind modal dialogs
    QColor sheet;     // paper of the sheet, background of sheet menus
    QColor sheetEdge; // edge line of the sheet

    constexpr CvScheme copyWith(QColor newBarBg, const char* newName) const {
        CvScheme s = *this;
        s.barBg = newBarBg;
        s.name = newName;
        return s;
    }
};

inline constexpr CvScheme kCvSchemeDunkel{
    .name = "dunkel",
    .istHell = false,
    .appBg = argb(0xFF292A33),
    .barBg = argb(0xFF505870),
    .workBg = argb(0xFF454750),
    .songToolbarBg = argb(0xFF30323C),
    .menuDropdownBg = argb(0xFF343641),
    .panelBg = argb(0xFF444858),
    .text = argb(0xFFF0F0F0),
    .textSecondary = argb(0xFFB0B8CC),
    .textTertiary = argb(0xFF9AAAC0),
    .border = withOpacity(0xFFFFFF, 0.10),
    .borderMid = withOpacity(0xFFFFFF, 0.18),
    .accent = argb(0xFF64A2FF),
    .accentLight = withOpacity(0x64A2FF, 0.16),
    .accentBorder = withOpacity(0x64A2FF, 0.45),
    .danger = argb(0xFFE05050),
    .dangerLight = withOpacity(0xE05050, 0.15),
    .dangerMuted = argb(0xFFC0696B),
    .success = argb(0xFF3FAA6E),
    .shortcutHint = argb(0xFFE6BE5B),
    .closeDot = argb(0xFFE8913C),
    .overlayBase = argb(0xFFFFFFFF),
    .overlayFactor = 1.0,
    .veil = argb(0x8A000000),
    .sheet = argb(0xFFF5F5F5),
    .sheetEdge = argb(0x00000000),
};

inline constexpr CvScheme kCvSchemeHell{
    .name = "hell",
    .istHell = true,
    .appBg = argb(0xFFE4E6ED),
    .barBg = argb(0xFFC9CFDE),
    .workBg = argb(0xFFC4C9D6),
    .songToolbarBg = argb(0xFFEDEEF3),
    .menuDropdownBg = argb(0xFFF7F8FB),
    .panelBg = argb(0xFFE9EBF1),
    .text = argb(0xFF2B2F38),
    .textSecondary = argb(0xFF565C6B),
    .textTertiary = argb(0xFF6B7280),
    .border = withOpacity(0x000000, 0.15),
    .borderMid = withOpacity(0x000000, 0.28),
    .accent = argb(0xFF2F6FD0),
    .accentLight = withOpacity(0x2F6FD0, 0.12),
    .accentBorder = withOpacity(0x2F6FD0, 0.45),
    .danger = argb(0xFFC63A3A),
    .dangerLight = withOpacity(0xC63A3A, 0.12),
    .dangerMuted = argb(0xFFA85B5D),
    .success = argb(0xFF2A7F52),
    .shortcutHint = argb(0xFF8A6413),
    .closeDot = argb(0xFFC56E14),
    .overlayBase = argb(0xFF000000),
    .overlayFactor = 1.55,
    .veil = argb(0x52000000),
    .sheet = argb(0xFFFFFFFF),
    .sheetEdge = argb(0xFFB0A797),
};

inline constexpr CvScheme kCvSchemeDunkelRuhig = kCvSchemeDunkel.copyWith(argb(0xFF313644), "dunkel-ruhig");
inline constexpr CvScheme kCvSchemeHellRuhig = kCvSchemeHell.copyWith(argb(0xFFE6E8F0), "hell-ruhig");

// Every colour of `from` moved `t` (0 .. 1) of the way to `to`, channel by channel; names and
// flags are those of `to`.
CvScheme blendSchemes(const CvScheme& from, const CvScheme& to, double t);

constexpr const CvScheme& schemeFor(CvSchemeName name) {
    switch (name) {
    case CvSchemeName::dunkel:
        return kCvSchemeDunkel;
    case CvSchemeName::dunkelRuhig:
        return kCvSchemeDunkelRuhig;
    case CvSchemeName::hellRuhig:
        return kCvSchemeHellRuhig;
    case CvSchemeName::hell:
        break;
    }
    return kCvSchemeHell;
}

} // namespace cv
