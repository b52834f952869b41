#include "settings/app_settings_scope.h"

#include <QPointer>

namespace cv {

namespace {

// A child of the root a scope was provided to; it forgets the scope when the scope goes first.
class ProvidedSettingsScope final : public QObject {
  public:
    ProvidedSettingsScope(AppSettingsScope* scope, QObject* root) : QObject(root), scope(scope) {}
    QPointer<AppSettingsScope> scope;
};

} // namespace

AppSettingsScope::AppSettingsScope(AppSettingsController& controller, QObject* parent)
    : QObject(parent), controller_(controller) {
    connect(&controller_, &AppSettingsController::changed, this, &AppSettingsScope::rebuildDependents);
}

const AppSettings& AppSettingsScope::of(QObject* view, AppSettingsFields reads,
                                        std::function<void()> rebuild) {
    if (view) dependents_.entryOf(view) = Dependent{reads, std::move(rebuild)};
    return controller_.settings();
}

void AppSettingsScope::provideTo(QObject* root) {
    if (!root) return;
    auto* link = new ProvidedSettingsScope(this, root);
    // Gone with the scope, so the root's chain never names a scope that ended.
    connect(this, &QObject::destroyed, link, &QObject::deleteLater);
}

AppSettingsScope* AppSettingsScope::nearest(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        for (QObject* child : o->children()) {
            if (auto* link = dynamic_cast<ProvidedSettingsScope*>(child); link && link->scope)
                return link->scope;
            if (auto* scope = qobject_cast<AppSettingsScope*>(child)) return scope;
        }
    }
    return nullptr;
}

void AppSettingsScope::rebuildDependents(AppSettingsFields changed) {
    // A rebuild may read the settings again or destroy other views: work on a snapshot and skip
    // views that are gone by their turn.
    const auto snapshot = dependents_.all();
    for (const auto& d : snapshot) {
        if (d.view && d.entry.rebuild && d.entry.reads.intersects(changed)) d.entry.rebuild();
    }
}

} // namespace cv
