#pragma once
// Keeps the preferences between runs: one "cv." key per stored field in the platform's preference
// store. Both operations are synchronous; load runs once before the first frame, save after changes.

#include "platform/preference_store.h"
#include "settings/app_settings.h"

#include <QStringList>

namespace cv {

class AppSettingsStore {
  public:
    AppSettingsStore() = delete;

    // Never fails: a missing key, a value of another type, an unknown name or a buffer size or backup
    // interval outside its list takes the default. The count-in is kept within 0 .. 2 bars; other
    // numbers are taken as stored, unclamped.
    static AppSettings load(const PreferenceStore& store);

    // Writes every stored key from `settings`. The seven optional path, bookmark and dialog-position
    // keys are removed when unset; "cv.showLyrics" and "cv.startView" are written only when set and
    // never removed, so an earlier choice survives a reset.
    // With `written`, what the store holds already, only the keys whose field differs are written.
    static void save(PreferenceStore& store, const AppSettings& settings,
                     const AppSettings* written = nullptr);

    // Whether going from `from` to `to` unsets a field whose key save leaves in place: the store
    // must be written with `from` first, or the choice it keeps across a reset would be lost.
    static bool unsetsKeptKey(const AppSettings& from, const AppSettings& to);

    // Every key that load reads and save writes, in table order.
    static QStringList keys();
};

} // namespace cv
