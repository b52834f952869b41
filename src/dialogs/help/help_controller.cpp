/*
 * Keeps the help mode switch and the regions of each help id, and hands the controller to views.
 * Dead regions are skipped on reading and dropped when their id is next registered or
 * unregistered. A view that asks the scope for the controller leaves a rebuild callback, which
 * runs on each change.
 */
#include "dialogs/help/help_controller.h"

namespace cv {

void HelpController::toggle() {
    active_ = !active_;
    emit changed();
}

void HelpController::deactivate() {
    if (!active_) return;
    active_ = false;
    emit changed();
}

void HelpController::registerArea(const QString& id, const HelpArea& area) {
    if (!area.isAlive()) return;
    auto& areas = areas_[id];
    areas.removeIf([](const HelpArea& a) { return !a.isAlive(); });
    if (!areas.contains(area)) areas.append(area);
}

void HelpController::unregisterArea(const QString& id, const HelpArea& area) {
    auto it = areas_.find(id);
    if (it == areas_.end()) return;
    it->removeIf([&area](const HelpArea& a) { return a == area || !a.isAlive(); });
}

QList<HelpArea> HelpController::areasFor(const QString& id) const {
    QList<HelpArea> alive;
    for (const auto& a : areas_.value(id))
        if (a.isAlive()) alive.append(a);
    return alive;
}

HelpScope::HelpScope(HelpController& controller) : controller_(controller) {
    // The lambda holds its own share of the dependents, so it needs no pointer to the scope.
    connection_ =
        QObject::connect(&controller_, &RequestBus::changed, [deps = dependents_] { deps->rebuildAll(); });
}

HelpScope::~HelpScope() {
    // The connection has no receiver object that would end it.
    QObject::disconnect(connection_);
}

HelpController* HelpScope::maybeOf(const HelpScope* scope, QObject* view, std::function<void()> rebuild) {
    return scope ? &scope->of(view, std::move(rebuild)) : nullptr;
}

HelpController& HelpScope::of(QObject* view, std::function<void()> rebuild) const {
    dependents_->add(view, std::move(rebuild));
    return controller_;
}

} // namespace cv
