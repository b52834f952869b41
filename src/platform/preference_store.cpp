/*
 * Turns the variant a backend returns from rawValue into a typed optional, choosing by the type
 * the variant carries and not by what Qt could convert. Text is parsed as a second route. A
 * missing key arrives as an invalid variant, matches no branch and so gives none.
 */
#include "platform/preference_store.h"

#include <cmath>

namespace cv {

namespace {

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

} // namespace

std::optional<bool> PreferenceStore::boolValue(const QString& key) const {
    const QVariant v = rawValue(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isText(v)) {
        const QString t = v.toString();
        if (t == QLatin1String("true")) return true;
        if (t == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

std::optional<int> PreferenceStore::intValue(const QString& key) const {
    const QVariant v = rawValue(key);
    switch (v.typeId()) {
    case QMetaType::Int:
        return v.toInt();
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        // A LongLong of 4294967297 comes out of toInt as 1, which differs from the stored value,
        // so the answer is none.
        const int i = v.toInt(&ok);
        // toInt truncates silently for 64-bit values; only take what fits.
        if (ok && QVariant(i) == v) return i;
        return std::nullopt;
    }
    case QMetaType::QString: {
        bool ok = false;
        // The whole text must be an integer within the range of int: "12.0" gives none.
        const int i = v.toString().toInt(&ok, 10);
        if (ok) return i;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> PreferenceStore::doubleValue(const QString& key) const {
    const QVariant v = rawValue(key);
    double d = 0.0;
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        d = v.toDouble(&ok);
        break;
    case QMetaType::QString:
        d = v.toString().toDouble(&ok);
        break;
    default:
        break;
    }
    // ok is still false for a type without a case, such as a bool, so that ends here together with
    // failed parses.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<QString> PreferenceStore::stringValue(const QString& key) const {
    const QVariant v = rawValue(key);
    if (isText(v)) return v.toString();
    return std::nullopt;
}

} // namespace cv
