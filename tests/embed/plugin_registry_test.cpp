/*
 * Tests a registry that hands out one registrar per name, lists the names in the order of
 * registration, and returns a published service only when both the name and the requested type
 * match.
 */
#include "embed/plugin_registry.h"

#include <gtest/gtest.h>

using namespace cv;

namespace {
// Two unrelated types, so that a lookup under the right name but with the wrong type differs from
// a hit.
struct Preferences {
    virtual ~Preferences() = default;
    int value = 7;
};
struct Folders {};
} // namespace

TEST(PluginRegistry, KeepsTheOrderOfRegistrationAndFindsServicesByNameAndType) {
    PluginRegistry registry;
    Preferences preferences;
    Folders folders;
    registry.registrarFor(QStringLiteral("preferences")).publish<Preferences>(&preferences);
    registry.registrarFor(QStringLiteral("folders")).publish<Folders>(&folders);
    registry.registrarFor(QStringLiteral("bluetooth")); // registered, offers nothing
    EXPECT_EQ(&registry.registrarFor(QStringLiteral("preferences")).name(),
              &registry.registrarFor(QStringLiteral("preferences")).name())
        << "one registrar per name";

    // The repeated lookups of "preferences" just above must not add a second entry or move the
    // first.
    EXPECT_EQ(registry.pluginNames(), (QStringList{QStringLiteral("preferences"), QStringLiteral("folders"),
                                                   QStringLiteral("bluetooth")}));
    ASSERT_EQ(registry.service<Preferences>(QStringLiteral("preferences")), &preferences);
    EXPECT_EQ(registry.service<Folders>(QStringLiteral("folders")), &folders);
    EXPECT_EQ(registry.service<Folders>(QStringLiteral("preferences")), nullptr)
        << "a service of another type";
    // A name without a service and a name never registered both give null.
    EXPECT_EQ(registry.service<Preferences>(QStringLiteral("bluetooth")), nullptr);
    EXPECT_EQ(registry.service<Preferences>(QStringLiteral("missing")), nullptr);
}
