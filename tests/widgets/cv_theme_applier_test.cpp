#include "platform/memory_preference_store.h"
#include "settings/display_values.h"
#include "theme/cv_colors.h"
#include "widgets/cv_theme_applier.h"
#include "widgets/small_controls.h"
#include "widgets/widget_test_app.h"

#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

using namespace cv;

namespace {

TEST(CvThemeBinding, SchemeChangeRestylesAnOpenWindowWithoutARestart) {
    MemoryPreferenceStore store;
    AppSettingsController settings(AppSettings{.schemeName = CvSchemeName::dunkel}, store);
    CvThemeBinding binding(*qApp, settings);

    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Tempo");
    auto* button = new CvDialogButton(
        "OK", [] {}, true);
    layout->addWidget(label);
    layout->addWidget(button);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Step {
        CvSchemeName scheme;
        QRgb window;
        QRgb text;
    };
    for (const Step& s : {Step{CvSchemeName::dunkel, 0xFF292A33, 0xFFF0F0F0},
                          Step{CvSchemeName::hell, 0xFFE4E6ED, 0xFF2B2F38},
                          Step{CvSchemeName::hellRuhig, 0xFFE4E6ED, 0xFF2B2F38},
                          Step{CvSchemeName::dunkelRuhig, 0xFF292A33, 0xFFF0F0F0}}) {
        settings.setSchemeName(s.scheme);
        QCoreApplication::processEvents();
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), s.text);
        const QImage shot = window.grab().toImage();
        EXPECT_EQ(shot.pixel(2, 2), s.window) << int(s.scheme);
        EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
        EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QToolTip")));
    }
    // Another setting leaves the applied theme alone.
    const QString sheet = qApp->styleSheet();
    settings.setMetronomeOn(!settings.settings().metronomeOn);
    EXPECT_EQ(qApp->styleSheet(), sheet);
    DisplayValues::setActiveScheme(CvSchemeName::dunkel);
}

} // namespace
