#pragma once
// The platform's key-value preference store. Reads are typed: a missing key and a value that
// cannot be read as the asked type both give none, so a damaged store never breaks a reader.

#include <QString>
#include <QVariant>
#include <optional>

namespace cv {

class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    // The stored value as kept by the backend; an invalid QVariant when the key is missing.
    virtual QVariant rawValue(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;

    // Some backends keep only text (an INI file), so each reader also accepts the exact text form
    // the backend wrote: "true"/"false", a whole decimal number, a finite real.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<int> intValue(const QString& key) const;
    // Non-finite reals are not taken: a hand-edited "nan" must not reach sizes or zoom.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
};

} // namespace cv
