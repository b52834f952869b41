#pragma once
// A preference store held in memory: the stand-in for tests, keeping values with their types.

#include "platform/preference_store.h"

#include <QMap>

namespace cv {

class MemoryPreferenceStore final : public PreferenceStore {
  public:
    QVariant rawValue(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override { return values_.contains(key); }

    QStringList keys() const { return values_.keys(); }
    // Writes and removals since construction, so tests can tell "nothing was stored".
    int writeCount() const { return writeCount_; }

  private:
    QMap<QString, QVariant> values_;
    int writeCount_ = 0;
};

} // namespace cv
