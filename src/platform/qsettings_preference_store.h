#pragma once
// The preference store of the desktop: QSettings (an INI file on Linux, the user defaults on macOS).

#include "platform/preference_store.h"

#include <QSettings>
#include <memory>

namespace cv {

class QSettingsPreferenceStore final : public PreferenceStore {
  public:
    // The application's own store, at the platform's user location for "Corvantis"/"Corvantis Pro".
    QSettingsPreferenceStore();
    // A store in an INI file of its own (tests, portable set-ups).
    explicit QSettingsPreferenceStore(const QString& iniFilePath);
    ~QSettingsPreferenceStore() override;

    QVariant rawValue(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;

    // Writes pending changes now; QSettings otherwise writes them from the event loop. Failures are
    // logged and swallowed: the values in memory stay in force.
    void sync();

  private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace cv
