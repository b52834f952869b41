#pragma once
// Help mode (on or off) and the registry of the screen regions that can explain themselves, keyed by
// help id. One controller exists, owned by the application shell; views reach it through HelpScope.
// Only a change of the mode notifies: registering and unregistering notify nobody.

#include "buses/request_bus.h"
#include "buses/view_dependents.h"
#include "dialogs/help/help_area.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace cv {

class HelpController : public RequestBus {
    Q_OBJECT
  public:
    using RequestBus::RequestBus;

    bool active() const { return active_; }
    void toggle();
    void deactivate();

    // One id may be registered by many regions; a region registered twice under an id counts once.
    void registerArea(const QString& id, const HelpArea& area);
    // An emptied set stays in the map.
    void unregisterArea(const QString& id, const HelpArea& area);
    // The registered regions of the id that still exist, in registration order.
    QList<HelpArea> areasFor(const QString& id) const;
    // Every id ever registered, emptied ones included.
    QStringList ids() const { return areas_.keys(); }

  private:
    bool active_ = false;
    QHash<QString, QList<HelpArea>> areas_;
};

// Publishes the one controller to the views below the shell. A view that reads it through of() is
// rebuilt whenever the controller notifies.
class HelpScope {
  public:
    explicit HelpScope(HelpController& controller);
    HelpScope(const HelpScope&) = delete;
    HelpScope& operator=(const HelpScope&) = delete;
    ~HelpScope();

    // The controller above the view, or null without a scope.
    static HelpController* maybeOf(const HelpScope* scope, QObject* view, std::function<void()> rebuild);
    // The same for views that require the scope.
    HelpController& of(QObject* view, std::function<void()> rebuild) const;

  private:
    HelpController& controller_;
    std::shared_ptr<ViewDependents> dependents_ = std::make_shared<ViewDependents>();
    QMetaObject::Connection connection_;
};

} // namespace cv
