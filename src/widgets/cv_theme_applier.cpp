#include "widgets/cv_theme_applier.h"

#include "settings/display_values.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace cv {

namespace {

// Fusion, with the tooltip delay of the theme.
class CvStyle : public QProxyStyle {
  public:
    CvStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int tooltipDelayMs = 500;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return tooltipDelayMs;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QString tooltipStyleSheet(const CvTheme& theme) {
    const CvTooltipLook& t = theme.tooltip;
    QStringList families;
    for (const QString& f : theme.font.families())
        families << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral(
               "QToolTip { color: %1; background-color: %2; border: 1px solid %3; border-radius: %4px;"
               " padding: %5px %6px %7px %8px; font-family: %9; font-size: %10px; }")
        .arg(rgba(t.text.color), rgba(t.background), rgba(t.border))
        .arg(t.radius)
        .arg(t.padding.top())
        .arg(t.padding.right())
        .arg(t.padding.bottom())
        .arg(t.padding.left())
        .arg(families.join(QStringLiteral(", ")))
        .arg(t.text.size);
}

void applyCvTheme(QApplication& app, const CvTheme& theme) {
    auto* style = dynamic_cast<CvStyle*>(app.style());
    if (!style) {
        style = new CvStyle;
        app.setStyle(style); // the application owns it
    }
    style->tooltipDelayMs = theme.tooltip.delayMs;
    app.setPalette(theme.palette());
    app.setFont(theme.font);
    app.setStyleSheet(tooltipStyleSheet(theme));
    // Views that paint from the active colours rather than the palette repaint too.
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}

CvThemeBinding::CvThemeBinding(QApplication& app, AppSettingsController& settings, QObject* parent)
    : QObject(parent), app_(app), settings_(settings) {
    apply();
    connect(&settings_, &AppSettingsController::changed, this, [this] {
        if (applied_ != DisplayValues::activeScheme()) apply();
    });
}

void CvThemeBinding::apply() {
    applied_ = DisplayValues::activeScheme();
    applyCvTheme(app_, CvTheme::forActiveScheme());
}

} // namespace cv
