#pragma once
// The runner's platform plug-ins, by name, in the order they were registered. The runner publishes
// each plug-in's service through the registrar of its name; the application library looks the
// services up by the same name. A service is a plain object owned by the runner, which outlives
// the library's views.

#include <QList>
#include <QString>
#include <QStringList>
#include <any>
#include <memory>

namespace cv {

class PluginRegistry {
  public:
    class Registrar {
      public:
        explicit Registrar(QString name) : name_(std::move(name)) {}
        const QString& name() const { return name_; }
        // Publishes the plug-in's service under its name, replacing an earlier one.
        template <typename T> void publish(T* service) { service_ = service; }
        template <typename T> T* service() const {
            const auto* held = std::any_cast<T*>(&service_);
            return held ? *held : nullptr;
        }

      private:
        QString name_;
        std::any service_;
    };

    PluginRegistry() = default;
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // The registrar of a plug-in, created on the first request; the order of first requests is
    // the order of registration.
    Registrar& registrarFor(const QString& pluginName);

    QStringList pluginNames() const;

    // The service a plug-in published as a T; null when no such plug-in or service exists.
    template <typename T> T* service(const QString& pluginName) const {
        const Registrar* r = find(pluginName);
        return r ? r->service<T>() : nullptr;
    }

  private:
    const Registrar* find(const QString& pluginName) const;
    QList<std::shared_ptr<Registrar>> registrars_;
};

// Names of the plug-ins the application library looks up.
namespace plugins {
inline const QString kBookmarks = QStringLiteral("secure_bookmarks");
inline const QString kStandardFolders = QStringLiteral("standard_folders");
inline const QString kPreferences = QStringLiteral("preferences");
inline const QString kUrlOpener = QStringLiteral("url_opener");
} // namespace plugins

} // namespace cv
