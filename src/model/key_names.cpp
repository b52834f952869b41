/*
 * Translates stored German key names for display and splits them into tonic and mode. The
 * translating functions go through lookUpTonic, which capitalizes the tonic and searches one fixed
 * table; what it cannot find is handed back as it came. splitGermanKeyName works on the text alone
 * and does not consult the table.
 */
#include "model/key_names.h"

#include <QHash>

namespace cv {

namespace {

// Built on the first call and shared afterwards. Keys start with a capital, so lookups have to go
// through capitalized. German B and H map to Bb and B, so translating a name twice would turn H
// into Bb.
const QHash<QString, QString>& tonicTable() {
    static const QHash<QString, QString> table{
        {QStringLiteral("Ces"), QStringLiteral("Cb")}, {QStringLiteral("C"), QStringLiteral("C")},
        {QStringLiteral("Cis"), QStringLiteral("C#")}, {QStringLiteral("Des"), QStringLiteral("Db")},
        {QStringLiteral("D"), QStringLiteral("D")},    {QStringLiteral("Dis"), QStringLiteral("D#")},
        {QStringLiteral("Es"), QStringLiteral("Eb")},  {QStringLiteral("E"), QStringLiteral("E")},
        {QStringLiteral("Eis"), QStringLiteral("E#")}, {QStringLiteral("Fes"), QStringLiteral("Fb")},
        {QStringLiteral("F"), QStringLiteral("F")},    {QStringLiteral("Fis"), QStringLiteral("F#")},
        {QStringLiteral("Ges"), QStringLiteral("Gb")}, {QStringLiteral("G"), QStringLiteral("G")},
        {QStringLiteral("Gis"), QStringLiteral("G#")}, {QStringLiteral("As"), QStringLiteral("Ab")},
        {QStringLiteral("A"), QStringLiteral("A")},    {QStringLiteral("Ais"), QStringLiteral("A#")},
        {QStringLiteral("B"), QStringLiteral("Bb")},   {QStringLiteral("H"), QStringLiteral("B")},
        {QStringLiteral("His"), QStringLiteral("B#")},
    };
    return table;
}

// Changes the first letter only: "fis" becomes "Fis", while "FIS" stays and is not found in the
// table.
QString capitalized(const QString& t) {
    if (t.isEmpty()) return t;
    QString out = t;
    out[0] = out[0].toUpper();
    return out;
}

std::optional<QString> lookUpTonic(const QString& germanTonic) {
    const auto it = tonicTable().constFind(capitalized(germanTonic));
    if (it == tonicTable().constEnd()) return std::nullopt;
    return *it;
}

} // namespace

QString internationalTonic(const QString& germanTonic) {
    if (germanTonic.isEmpty()) return germanTonic;
    return lookUpTonic(germanTonic).value_or(germanTonic);
}

// Without a dash the whole text is taken as the tonic, so "fis" gives "F#". Otherwise rest keeps
// the dash, and "fis-Moll" is joined from "F#" and "-Moll".
QString internationalKeyName(const QString& germanKeyName) {
    const qsizetype dash = germanKeyName.indexOf(QLatin1Char('-'));
    const QString tonic = dash < 0 ? germanKeyName : germanKeyName.left(dash);
    const QString rest = dash < 0 ? QString() : germanKeyName.mid(dash);
    const std::optional<QString> international = lookUpTonic(tonic);
    return international ? *international + rest : germanKeyName;
}

QString keyDisplayName(const QString& germanKeyName, bool international) {
    return international ? internationalKeyName(germanKeyName) : germanKeyName;
}

std::optional<GermanKeyName> splitGermanKeyName(const QString& germanKeyName) {
    const qsizetype dash = germanKeyName.indexOf(QLatin1Char('-'));
    // Rejects both a missing dash (-1) and one at the very start (0), which would leave an empty
    // tonic.
    if (dash < 1) return std::nullopt;
    const QString mode = germanKeyName.mid(dash + 1).toLower();
    const QString tonic = germanKeyName.left(dash);
    if (mode == QLatin1String("dur")) return GermanKeyName{false, tonic};
    if (mode == QLatin1String("moll")) return GermanKeyName{true, tonic};
    return std::nullopt;
}

} // namespace cv
