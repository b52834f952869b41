/*
 * Holds the help mode's on/off flag and, per id, weak pointers to the views registered for it.
 * Switching the flag emits changed, which HelpScope passes on to the rebuild callbacks that views
 * left through of().
 */
#include "shell/help_controller.h"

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

void HelpController::registerArea(const QString& id, QWidget* view) {
    auto& views = areas_[id];
    // Registering the same view twice under an id keeps one entry.
    for (const auto& v : views)
        if (v == view) return;
    views.append(QPointer<QWidget>(view));
}

void HelpController::unregisterArea(const QString& id, QWidget* view) {
    auto it = areas_.find(id);
    if (it == areas_.end()) return;
    it->removeIf([view](const QPointer<QWidget>& v) { return v == view || v.isNull(); });
}

QList<QWidget*> HelpController::areasFor(const QString& id) const {
    QList<QWidget*> views;
    // Views destroyed without signing off read as null here and are skipped.
    for (const auto& v : areas_.value(id))
        if (v) views.append(v.data());
    return views;
}

HelpScope::HelpScope(HelpController& controller) : controller_(controller) {
    connection_ =
        QObject::connect(&controller_, &RequestBus::changed, [deps = dependents_] { deps->rebuildAll(); });
}

HelpScope::~HelpScope() {
    // The connection has no receiver object that would end it, so it is cut by hand.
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
