/*
 * Checks the help mode switch and the region lists behind it without opening a window. A signal
 * spy or a rebuild callback counts what each call sets off, while widgets and graphics items are
 * registered under string ids, registered again, destroyed and removed. Turning the mode on or off
 * must notify; changing the regions must not. Each test builds its own controller, so no state
 * carries over.
 */
#include "dialogs/help/help_controller.h"
#include "support/gui_app.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QSignalSpy>
#include <QWidget>

using namespace cv;

namespace {

// Being a QObject as well as an item, it can be watched for destruction, as a widget can.
class AreaItem : public QGraphicsObject {
  public:
    QRectF boundingRect() const override { return {0, 0, 10, 10}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

} // namespace

TEST(HelpController, OnlyChangesOfTheModeNotify) {
    HelpController help;
    QSignalSpy notified(&help, &RequestBus::changed);
    help.deactivate();
    EXPECT_EQ(notified.count(), 0) << "deactivating while off";
    help.toggle();
    EXPECT_TRUE(help.active());
    help.toggle();
    EXPECT_FALSE(help.active());
    EXPECT_EQ(notified.count(), 2);
    // Two more real changes: on by toggle, off by deactivate, so the count goes from 2 to 4.
    help.toggle();
    help.deactivate();
    EXPECT_EQ(notified.count(), 4);

    QWidget a;
    AreaItem item;
    help.registerArea(QStringLiteral("sheet.balken"), &a);
    help.registerArea(QStringLiteral("sheet.balken"), &item);
    help.unregisterArea(QStringLiteral("sheet.balken"), &item);
    help.unregisterArea(QStringLiteral("nowhere"), &a);
    EXPECT_EQ(notified.count(), 4) << "registering notifies nobody";
}

TEST(HelpController, RegionsAreKeptPerIdInRegistrationOrder) {
    HelpController help;
    QWidget a, b;
    auto c = std::make_unique<QWidget>();
    QGraphicsScene scene;
    auto* row = new AreaItem;
    // The scene owns the item now; deleting it later also takes it out of the scene.
    scene.addItem(row);
    const QString bars = QStringLiteral("sheet.balken");
    help.registerArea(bars, &b);
    help.registerArea(bars, row);
    help.registerArea(bars, &a);
    // Registering again keeps the first place: b, row, a, b, c, row reads back as b, row, a, c.
    help.registerArea(bars, &b);
    help.registerArea(bars, c.get());
    help.registerArea(bars, row);
    help.registerArea(QStringLiteral("tt"), &a);
    EXPECT_EQ(help.areasFor(bars), (QList<HelpArea>{&b, row, &a, c.get()}));
    EXPECT_EQ(help.areasFor(bars)[1].item(), row);
    EXPECT_EQ(help.areasFor(bars)[1].widget(), nullptr);
    EXPECT_EQ(help.areasFor(bars)[0].widget(), &b);

    c.reset();
    delete row;
    EXPECT_EQ(help.areasFor(bars), (QList<HelpArea>{&b, &a})) << "gone widgets and items drop out";

    help.unregisterArea(bars, &b);
    help.unregisterArea(bars, &a);
    EXPECT_TRUE(help.areasFor(bars).isEmpty());
    EXPECT_TRUE(help.areasFor(QStringLiteral("never")).isEmpty());
    EXPECT_EQ(help.areasFor(QStringLiteral("tt")), QList<HelpArea>{&a});
}

TEST(HelpScope, ReadersAreRebuiltOnModeChangesOnly) {
    HelpController help;
    HelpScope scope(help);
    QObject view;
    int rebuilds = 0;
    EXPECT_EQ(HelpScope::maybeOf(&scope, &view, [&] { ++rebuilds; }), &help);
    // Without a scope there is nothing to follow, so this callback adds nothing and one toggle
    // gives one rebuild.
    EXPECT_EQ(HelpScope::maybeOf(nullptr, &view, [&] { ++rebuilds; }), nullptr);
    QWidget region;
    help.registerArea(QStringLiteral("st"), &region);
    help.unregisterArea(QStringLiteral("st"), &region);
    EXPECT_EQ(rebuilds, 0);
    help.toggle();
    EXPECT_EQ(rebuilds, 1);
}
