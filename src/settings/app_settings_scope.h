#pragma once
// The context object through which views reach the preferences. The application root creates one
// over the controller and hands it to every view it builds; a view that reads the settings through
// of() is rebuilt after a later change of a field it reads.

#include "settings/app_settings_controller.h"
#include "settings/view_registry.h"

#include <QObject>
#include <cstddef>
#include <functional>

namespace cv {

class AppSettingsScope : public QObject {
    Q_OBJECT
  public:
    explicit AppSettingsScope(AppSettingsController& controller, QObject* parent = nullptr);

    // The settings in force. Registers `view`: `rebuild` runs after every change of one of the
    // `reads` fields until the view is destroyed; reading again replaces the earlier fields and
    // rebuild of the same view (one rebuild per change).
    const AppSettings& of(QObject* view, AppSettingsFields reads, std::function<void()> rebuild);
    // For a view that reads any field.
    const AppSettings& of(QObject* view, std::function<void()> rebuild) {
        return of(view, AppSettingsFields::all(), std::move(rebuild));
    }

    // Makes this scope the one `root` and everything under it find through nearest(), for views
    // that are handed no scope (the close row of a popup opened over them). Ends with either.
    void provideTo(QObject* root);
    // The scope provided to `object` or its nearest ancestor, or a scope that is a direct child of
    // one of them; none when the chain holds neither.
    static AppSettingsScope* nearest(const QObject* object);

    // The controller, for event handlers that call setters; registers nothing.
    AppSettingsController& controllerOf() const { return controller_; }

    int dependentCount() const { return dependents_.liveCount(); }
    // Registrations visited so far: n views reading costs work in proportion to n.
    std::size_t registrationWork() const { return dependents_.work(); }

  private:
    void rebuildDependents(AppSettingsFields changed);

    struct Dependent {
        AppSettingsFields reads;
        std::function<void()> rebuild;
    };
    AppSettingsController& controller_;
    ViewRegistry<Dependent> dependents_; // in the order views first read the settings
};

} // namespace cv
