#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

#include "support/process_values.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cv;

TEST(AppSettingsScope, ViewsThatReadAreRebuiltOncePerChangeWithTheNewValue) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings::defaults(), store);
    AppSettingsScope scope(controller);

    QObject view;
    std::vector<AppLanguage> built;
    std::function<void()> build = [&] { built.push_back(scope.of(&view, build).language); };
    build(); // first build reads and registers
    build(); // a second read registers nothing more
    ASSERT_EQ(built.size(), 2u);

    controller.setLanguage(AppLanguage::en);
    controller.setLanguage(AppLanguage::en); // equal value: no rebuild
    controller.setLanguage(AppLanguage::es);
    EXPECT_EQ(built,
              (std::vector<AppLanguage>{AppLanguage::de, AppLanguage::de, AppLanguage::en, AppLanguage::es}));
    EXPECT_EQ(scope.dependentCount(), 1);
}

TEST(AppSettingsScope, ControllerOfRegistersNothingAndDestroyedViewsAreDropped) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings::defaults(), store);
    AppSettingsScope scope(controller);

    int rebuilds = 0;
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    scope.of(first.get(), [&] {
        ++rebuilds;
        second.reset(); // a rebuild may tear down another view
    });
    scope.of(second.get(), [&] { ADD_FAILURE() << "a destroyed view must not be rebuilt"; });
    EXPECT_EQ(scope.dependentCount(), 2);

    scope.controllerOf().setMetronomeOn(true);
    EXPECT_EQ(&scope.controllerOf(), &controller);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(scope.dependentCount(), 1);

    first.reset();
    EXPECT_EQ(scope.dependentCount(), 0);
    controller.setMetronomeOn(false);
    EXPECT_EQ(rebuilds, 1);
}

// Zoom is a view transform: a view that does not read the zoom fields is not rebuilt by a zoom step.
TEST(AppSettingsScope, ViewsAreRebuiltOnlyWhenAFieldTheyReadChanged) {
    using F = AppSettingsField;
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings::defaults(), store);
    AppSettingsScope scope(controller);

    QObject bars;
    QObject zoomView;
    int barBuilds = 0;
    int zoomBuilds = 0;
    scope.of(&bars, {F::noteStyle, F::schemeName, F::chordColorPreset}, [&] { ++barBuilds; });
    scope.of(&zoomView, {F::zoomLevel, F::zoomFitMode}, [&] { ++zoomBuilds; });

    for (int step = 1; step <= 5; ++step)
        controller.setZoomState(false, 1.0 + step / 4.0);
    controller.setZoomState(true, 2.5);
    EXPECT_EQ(barBuilds, 0);
    EXPECT_EQ(zoomBuilds, 6);

    controller.setSchemeName(CvSchemeName::dunkelRuhig);
    EXPECT_EQ(barBuilds, 1);
    EXPECT_EQ(zoomBuilds, 6);
    controller.resetToDefaults(); // zoom and scheme at once: each view once
    EXPECT_EQ(barBuilds, 2);
    EXPECT_EQ(zoomBuilds, 7);
}

// A page of many bars registers each bar view: the work of a registration must not grow with the
// views registered before it, while views come, read again and go.
TEST(AppSettingsScope, RegisteringViewsCostsWorkInProportionToTheirNumber) {
    const test::ProcessValuesGuard guard;
    MemoryPreferenceStore store;
    AppSettingsController controller(AppSettings::defaults(), store);
    for (const int n : {1000, 20000}) {
        AppSettingsScope scope(controller);
        std::vector<std::unique_ptr<QObject>> views;
        std::vector<int> rebuilt;
        std::size_t registrations = 0;
        for (int i = 0; i < n; ++i) {
            views.push_back(std::make_unique<QObject>());
            for (int read = 0; read < 2; ++read, ++registrations)
                scope.of(views.back().get(), {AppSettingsField::metronomeOn},
                         [&rebuilt, i] { rebuilt.push_back(i); });
            if (i % 3 == 2) views[std::size_t(i - 1)].reset(); // a view goes while others come
        }
        EXPECT_LE(scope.registrationWork(), 3 * registrations) << n << " views";
        ASSERT_EQ(scope.dependentCount(), n - n / 3);

        controller.setMetronomeOn(!controller.settings().metronomeOn);
        ASSERT_EQ(int(rebuilt.size()), n - n / 3);
        // Once each, in the order the views first read, the destroyed ones left out.
        std::vector<int> expected;
        for (int i = 0; i < n; ++i)
            if (i % 3 != 1 || i == n - 1) expected.push_back(i);
        EXPECT_EQ(rebuilt, expected);
    }
}
