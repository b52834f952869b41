/*
 * Answers colour queries from two sources: the scheme and preset held by DisplayValues and, for
 * the functions that take AppSettings, the settings passed in. Scheme colours are looked up at
 * each call through inForce, so no copy here needs refreshing after a change. blendSchemes stands
 * apart: it mixes the two schemes it is given and reads no shared state.
 */
#include "theme/cv_colors.h"

#include "settings/display_values.h"
#include "theme/chord_color_preset.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

int cvColorsBlendChannel(int from, int to, double t) {
    // From 41 to 228 at 0.5 gives 134.5, which rounds to 135. With t within 0 .. 1 the result
    // stays between the two channels.
    return int(std::lround(from + (to - from) * t));
}

QColor cvColorsBlendColor(const QColor& from, const QColor& to, double t) {
    return QColor(
        cvColorsBlendChannel(from.red(), to.red(), t), cvColorsBlendChannel(from.green(), to.green(), t),
        cvColorsBlendChannel(from.blue(), to.blue(), t), cvColorsBlendChannel(from.alpha(), to.alpha(), t));
}

} // namespace

CvScheme blendSchemes(const CvScheme& from, const CvScheme& to, double t) {
    // std::clamp would let NaN through, so it is caught first and yields the target scheme.
    t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    CvScheme s = to;
    // A colour member added to CvScheme must be listed here too, or it takes its target value at
    // once instead of blending.
    for (QColor CvScheme::*c : {&CvScheme::appBg,         &CvScheme::barBg,          &CvScheme::workBg,
                                &CvScheme::songToolbarBg, &CvScheme::menuDropdownBg, &CvScheme::panelBg,
                                &CvScheme::text,          &CvScheme::textSecondary,  &CvScheme::textTertiary,
                                &CvScheme::border,        &CvScheme::borderMid,      &CvScheme::accent,
                                &CvScheme::accentLight,   &CvScheme::accentBorder,   &CvScheme::danger,
                                &CvScheme::dangerLight,   &CvScheme::dangerMuted,    &CvScheme::success,
                                &CvScheme::shortcutHint,  &CvScheme::closeDot,       &CvScheme::overlayBase,
                                &CvScheme::veil,          &CvScheme::sheet,          &CvScheme::sheetEdge})
        s.*c = cvColorsBlendColor(from.*c, to.*c, t);
    s.overlayFactor = from.overlayFactor + (to.overlayFactor - from.overlayFactor) * t;
    return s;
}

const CvScheme& CvColors::inForce() {
    return schemeFor(DisplayValues::activeScheme());
}

QColor CvColors::overlay(double x) {
    const CvScheme& s = active();
    QColor c = s.overlayBase;
    const double opacity = x * s.overlayFactor;
    // The base's own alpha is replaced: x 0.10 with factor 1.55 gives opacity 0.155. NaN ends as
    // fully transparent.
    c.setAlphaF(static_cast<float>(std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QColor CvColors::sheetChord() {
    const auto preset = DisplayValues::chordColorPreset();
    // The fallback fill is not that of any preset, while the fallback border in sheetChordBorder
    // equals the blaugrau one.
    return preset ? chordColorsFor(*preset).fill : argb(0xFFBDC8DA);
}

QColor CvColors::sheetChordBorder() {
    const auto preset = DisplayValues::chordColorPreset();
    return preset ? chordColorsFor(*preset).border : argb(0xFF6E7689);
}

std::optional<QLinearGradient> CvColors::sheetChordGradient(const AppSettings& settings, bool inPrint) {
    if (inPrint) return std::nullopt;
    const ChordColors colors = chordColorsFor(settings.chordColorPreset);
    QLinearGradient g;
    g.setCoordinateMode(QGradient::ObjectMode);
    if (settings.chordColorWithGradient) {
        g.setStart(0.5, 1.0); // bottom centre
        g.setFinalStop(0.5, 0.0);
        // The stops run upwards from the bottom: in a box 50 px high the dark colour fades out
        // over the lowest 20 px.
        g.setStops({{0.0, colors.dark}, {0.4, colors.fill}, {1.0, colors.fill}});
    } else {
        g.setStart(0.5, 0.0);
        g.setFinalStop(0.5, 1.0);
        g.setStops({{0.0, colors.fill}, {1.0, colors.fill}});
    }
    return g;
}

QColor CvColors::sheetChordBorderFor(const AppSettings& settings, bool inPrint) {
    if (inPrint) return QColor(Qt::transparent);
    return chordColorsFor(settings.chordColorPreset).border;
}

QColor CvColors::checkboxFill() {
    return istHell() ? QColor(Qt::transparent) : accent();
}

QPen CvColors::checkboxSide(bool ticked) {
    if (ticked && !istHell()) return QPen(Qt::NoPen);
    QPen pen(borderMid());
    pen.setWidthF(1.0);
    return pen;
}

} // namespace cv
