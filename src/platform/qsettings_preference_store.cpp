/*
 * Passes the store's calls straight to one QSettings object, owned from construction to
 * destruction. Reads see a change at once, while the stored copy may follow later; the destructor
 * syncs one last time.
 */
#include "platform/qsettings_preference_store.h"

#include <QtDebug>

namespace cv {

QSettingsPreferenceStore::QSettingsPreferenceStore()
    : settings_(std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Corvantis"),
                                            QStringLiteral("Corvantis Pro"))) {}

QSettingsPreferenceStore::QSettingsPreferenceStore(const QString& iniFilePath)
    : settings_(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

QSettingsPreferenceStore::~QSettingsPreferenceStore() {
    sync();
}

QVariant QSettingsPreferenceStore::rawValue(const QString& key) const {
    return settings_->value(key);
}

void QSettingsPreferenceStore::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
}

void QSettingsPreferenceStore::remove(const QString& key) {
    // QSettings also removes the keys grouped below this one: removing "a" takes "a/b" with it.
    settings_->remove(key);
}

bool QSettingsPreferenceStore::contains(const QString& key) const {
    return settings_->contains(key);
}

void QSettingsPreferenceStore::sync() {
    settings_->sync();
    // Asked only after sync(), because QSettings delays its writes and a failure shows once they
    // have been tried.
    if (settings_->status() == QSettings::AccessError) {
        qWarning().noquote() << "[Preferences] could not write" << settings_->fileName();
    } else if (settings_->status() == QSettings::FormatError) {
        qWarning().noquote() << "[Preferences] could not read" << settings_->fileName();
    }
}

} // namespace cv
