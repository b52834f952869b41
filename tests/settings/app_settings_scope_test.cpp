#include "platform/memory_preference_store.h"
#include "settings/app_settings_scope.h"

#include <gtest/gtest.h>

#include <memory>

using namespace cv;

TEST(AppSettingsScope, ViewsThatReadAreRebuiltOncePerChangeWithTheNewValue) {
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
