/*
 * Tests the help mode's switch and its register of widgets per topic id, then the scope through
 * which views follow the switch. Only a real change of mode notifies, while registering areas
 * stays silent.
 */
#include "shell/help_controller.h"
#include "support/gui_app.h"

#include <QSignalSpy>

using namespace cv;

TEST(HelpController, OnlyChangesOfTheModeNotify) {
    HelpController help;
    QSignalSpy notified(&help, &RequestBus::changed);
    help.deactivate();
    EXPECT_EQ(notified.count(), 0) << "deactivating while off";
    help.toggle();
    EXPECT_TRUE(help.active());
    help.toggle();
    EXPECT_FALSE(help.active());
    // Two toggles give two notifications; the idle deactivate() before them added none.
    EXPECT_EQ(notified.count(), 2);
    help.toggle();
    help.deactivate();
    EXPECT_EQ(notified.count(), 4);

    QWidget a, b;
    help.registerArea(QStringLiteral("sheet.balken"), &a);
    help.unregisterArea(QStringLiteral("nowhere"), &a);
    EXPECT_EQ(notified.count(), 4) << "registering notifies nobody";
}

TEST(HelpController, RegionsAreKeptPerIdInRegistrationOrder) {
    HelpController help;
    QWidget a, b;
    // Held by pointer so that it can be destroyed while still registered.
    auto c = std::make_unique<QWidget>();
    help.registerArea(QStringLiteral("sheet.balken"), &b);
    help.registerArea(QStringLiteral("sheet.balken"), &a);
    // Registering the same widget again neither doubles it nor moves it: b stays first.
    help.registerArea(QStringLiteral("sheet.balken"), &b);
    help.registerArea(QStringLiteral("sheet.balken"), c.get());
    help.registerArea(QStringLiteral("tt"), &a);
    EXPECT_EQ(help.areasFor(QStringLiteral("sheet.balken")), (QList<QWidget*>{&b, &a, c.get()}));
    c.reset();
    EXPECT_EQ(help.areasFor(QStringLiteral("sheet.balken")), (QList<QWidget*>{&b, &a}))
        << "gone views drop out";

    help.unregisterArea(QStringLiteral("sheet.balken"), &b);
    help.unregisterArea(QStringLiteral("sheet.balken"), &a);
    EXPECT_TRUE(help.areasFor(QStringLiteral("sheet.balken")).isEmpty());
    EXPECT_TRUE(help.areasFor(QStringLiteral("never")).isEmpty());
    EXPECT_EQ(help.areasFor(QStringLiteral("tt")), QList<QWidget*>{&a});
}

TEST(HelpScope, ReadersAreRebuiltOnModeChangesOnly) {
    HelpController help;
    HelpScope scope(help);
    QObject view;
    int rebuilds = 0;
    EXPECT_EQ(HelpScope::maybeOf(&scope, &view, [&] { ++rebuilds; }), &help);
    // Without a scope there is no controller and no subscription. Both callbacks raise the same
    // counter, so the single rebuild after toggle() shows that this one was never connected.
    EXPECT_EQ(HelpScope::maybeOf(nullptr, &view, [&] { ++rebuilds; }), nullptr);
    QWidget region;
    help.registerArea(QStringLiteral("st"), &region);
    EXPECT_EQ(rebuilds, 0);
    help.toggle();
    EXPECT_EQ(rebuilds, 1);
}
