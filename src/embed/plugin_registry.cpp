/*
 * Keeps the registrars in a list searched by exact name, which preserves the order of first
 * requests and holds each name once.
 */
#include "embed/plugin_registry.h"

namespace cv {

PluginRegistry::Registrar& PluginRegistry::registrarFor(const QString& pluginName) {
    for (const auto& r : registrars_)
        if (r->name() == pluginName) return *r;
    // Each registrar is its own heap object, so references handed out earlier stay valid when the
    // list grows.
    registrars_.append(std::make_shared<Registrar>(pluginName));
    return *registrars_.last();
}

QStringList PluginRegistry::pluginNames() const {
    QStringList names;
    for (const auto& r : registrars_)
        names.append(r->name());
    return names;
}

const PluginRegistry::Registrar* PluginRegistry::find(const QString& pluginName) const {
    for (const auto& r : registrars_)
        if (r->name() == pluginName) return r.get();
    return nullptr;
}

} // namespace cv
