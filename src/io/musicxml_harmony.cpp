/*
 * Translates between chord texts such as "F#m7/C#" and MusicXML harmony elements. Reading joins
 * root, suffix and bass into one text and then normalizes it; writing normalizes first and cuts
 * the text into the same three pieces. kindFor sorts a suffix into a kind name when writing and
 * checks a symbol's text when reading, while suffixForKind supplies a suffix where the element's
 * own text is absent or does not fit. No state is kept between calls except constant tables and
 * patterns.
 */
#include "io/musicxml_harmony.h"

#include "model/chord_syntax.h"

#include <QRegularExpression>

namespace cv {

namespace {

// The text content of an element (its text and CDATA children), trimmed.
QString trimmedText(const pugi::xml_node& node) {
    // A parser may split the content into several nodes, so the bytes are joined before they are
    // decoded. Text inside child elements is not collected.
    QByteArray text;
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return QString::fromUtf8(text).trimmed();
}

// "#" for an alter of 1, "b" for -1, nothing for any other value or a text that is no integer.
QString accidentalForAlter(const pugi::xml_node& alter) {
    bool ok = false;
    const int value = trimmedText(alter).toInt(&ok);
    // A missing alter element ends here too: its text is empty and no integer, so the step stays
    // natural.
    if (!ok) return {};
    if (value == 1) return QStringLiteral("#");
    if (value == -1) return QStringLiteral("b");
    return {};
}

// The way back from accidentalForAlter; 0 tells writeStep to leave the alter element out.
int accidAlter(const QString& accidental) {
    if (accidental == QLatin1String("#")) return 1;
    if (accidental == QLatin1String("b")) return -1;
    return 0;
}

// Call this after kind and bass have been appended: the MusicXML schema fixes the order of the
// children and puts offset behind them.
void writeOffset(pugi::xml_node harmony, int offset) {
    if (offset != 0) harmony.append_child("offset").text().set(offset);
}

// "root"/"bass" with their step and, when altered, their alter.
void writeStep(pugi::xml_node harmony, const char* element, const char* stepName, const char* alterName,
               const QString& letter, const QString& accidental) {
    pugi::xml_node node = harmony.append_child(element);
    // The step must come before its alter, again by the order of the schema.
    node.append_child(stepName).text().set(letter.toUtf8().constData());
    if (const int alter = accidAlter(accidental); alter != 0) node.append_child(alterName).text().set(alter);
}

} // namespace

// The order of the tests carries the result, because prefixes overlap: "m7b5", "mmaj7" and "maj7"
// all begin with "m" and must be caught before the minor family.
QString MusicXmlHarmony::kindFor(const QString& s) {
    const auto has = [&s](const char* part) { return s.contains(QLatin1String(part)); };
    const auto starts = [&s](const char* part) { return s.startsWith(QLatin1String(part)); };
    if (starts("sus2")) return QStringLiteral("suspended-second");
    // Searched anywhere in the suffix, so "7sus4" is a suspended fourth and not a dominant.
    if (has("sus4")) return QStringLiteral("suspended-fourth");
    if (starts("m7b5") || starts("m9b5")) return QStringLiteral("half-diminished");
    if (starts("mmaj")) return QStringLiteral("major-minor");
    if (starts("dim")) return has("7") ? QStringLiteral("diminished-seventh") : QStringLiteral("diminished");
    if (starts("aug")) return has("7") ? QStringLiteral("augmented-seventh") : QStringLiteral("augmented");
    // Must return before the extensions are looked at, or the 9 of "add9" would make it a dominant
    // ninth.
    if (starts("add")) return QStringLiteral("major");
    // The extension picks the kind within a family; the first number found wins, largest first.
    const auto byExtension = [&has](const char* family, const char* sixth, const char* seventh,
                                    const char* plain) {
        const QString f = QLatin1String(family);
        // The kind is coarser than the suffix: "7b9" contains a 9 and becomes "dominant-ninth",
        // "maj7#11" becomes "major-11th".
        if (has("13")) return f + QStringLiteral("-13th");
        if (has("11")) return f + QStringLiteral("-11th");
        if (has("9")) return f + QStringLiteral("-ninth");
        if (has("7")) return QString::fromLatin1(seventh);
        if (has("6")) return QString::fromLatin1(sixth);
        return QString::fromLatin1(plain);
    };
    if (starts("maj")) return byExtension("major", "major-sixth", "major-seventh", "major");
    if (starts("m")) return byExtension("minor", "minor-sixth", "minor-seventh", "minor");
    if (s == QLatin1String("5")) return QStringLiteral("power");
    // What is left has no family prefix: "" gives "major", "6" gives "major-sixth", "7" gives
    // "dominant".
    return byExtension("dominant", "major-sixth", "dominant", "major");
}

// Not an exact inverse of kindFor, since several suffixes share a kind: "7b9" becomes
// "dominant-ninth", which comes back as "9". That is why read prefers the text attribute.
QString MusicXmlHarmony::suffixForKind(const QString& kind) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("major"), QString()},
        {QStringLiteral("minor"), QStringLiteral("m")},
        {QStringLiteral("dominant"), QStringLiteral("7")},
        {QStringLiteral("major-seventh"), QStringLiteral("maj7")},
        {QStringLiteral("minor-seventh"), QStringLiteral("m7")},
        {QStringLiteral("diminished"), QStringLiteral("dim")},
        {QStringLiteral("diminished-seventh"), QStringLiteral("dim7")},
        {QStringLiteral("augmented"), QStringLiteral("aug")},
        {QStringLiteral("half-diminished"), QStringLiteral("m7b5")},
        {QStringLiteral("major-minor"), QStringLiteral("mmaj7")},
        {QStringLiteral("major-sixth"), QStringLiteral("6")},
        {QStringLiteral("minor-sixth"), QStringLiteral("m6")},
        {QStringLiteral("dominant-ninth"), QStringLiteral("9")},
        {QStringLiteral("major-ninth"), QStringLiteral("maj9")},
        {QStringLiteral("minor-ninth"), QStringLiteral("m9")},
        {QStringLiteral("dominant-11th"), QStringLiteral("11")},
        {QStringLiteral("major-11th"), QStringLiteral("maj11")},
        {QStringLiteral("minor-11th"), QStringLiteral("m11")},
        {QStringLiteral("dominant-13th"), QStringLiteral("13")},
        {QStringLiteral("major-13th"), QStringLiteral("maj13")},
        {QStringLiteral("minor-13th"), QStringLiteral("m13")},
        {QStringLiteral("suspended-second"), QStringLiteral("sus2")},
        {QStringLiteral("suspended-fourth"), QStringLiteral("sus4")},
        {QStringLiteral("power"), QStringLiteral("5")},
    };
    return table.value(kind);
}

std::optional<QString> MusicXmlHarmony::read(const pugi::xml_node& harmony) {
    const pugi::xml_node kind = harmony.child("kind");
    if (!kind) return std::nullopt;
    const QString kindName = trimmedText(kind);
    // Tested before the root, because a "none" element may carry a placeholder root that would
    // otherwise be read as a real chord.
    if (kindName == QLatin1String("none")) return ChordSyntax::noChord;

    const pugi::xml_node root = harmony.child("root");
    const QString rootLetter = trimmedText(root.child("root-step"));
    if (rootLetter.isEmpty()) return std::nullopt;
    const QString rootAccidental = accidentalForAlter(root.child("root-alter"));

    const pugi::xml_attribute textAttr = kind.attribute("text");
    const QString attrText = QString::fromUtf8(textAttr.value());
    // The written text wins over the kind, as it keeps alterations that the kind name cannot
    // express.
    QString suffix = !attrText.isEmpty() ? attrText : suffixForKind(kindName);
    // With symbols, the text only follows the kind's symbol (a half-diminished "7" prints as "ø7"):
    // the kind decides the quality, and the text is kept only where it names that same kind.
    const bool symbols =
        QString::fromUtf8(kind.attribute("use-symbols").value()).trimmed() == QLatin1String("yes");
    // Example: kind "half-diminished" with the text "7". kindFor("7") is "dominant", which
    // differs, so the suffix becomes "m7b5". With kind "dominant" the same text is kept.
    if (symbols && !attrText.isEmpty() && kindFor(attrText) != kindName) suffix = suffixForKind(kindName);

    QString bassPart;
    const pugi::xml_node bass = harmony.child("bass");
    // Without a bass step the part stays empty and no slash is added.
    if (const QString bassLetter = trimmedText(bass.child("bass-step")); !bassLetter.isEmpty()) {
        bassPart = QLatin1Char('/') + bassLetter + accidentalForAlter(bass.child("bass-alter"));
    }

    const QString raw = rootLetter + rootAccidental + suffix + bassPart;
    const QString normalized = ChordSyntax::normalize(raw);
    // A text that is no valid chord even after normalizing is handed back as it was put together,
    // so the caller still sees what the file said.
    return ChordSyntax::isValid(normalized) ? normalized : raw;
}

void MusicXmlHarmony::write(pugi::xml_node measure, const QString& chord, int offsetDivisions) {
    const QString text = ChordSyntax::normalize(chord);
    // The product token is a chord text without tones: it has no harmony to write.
    if (text.isEmpty() || text == ChordSyntax::productToken) return;

    // Must come before the root pattern, which "N.C." does not match; it would then write nothing.
    if (text == ChordSyntax::noChord) {
        pugi::xml_node harmony = measure.append_child("harmony");
        // MusicXML requires a root before the kind; for "none" it has no meaning, so it is a C
        // shown as nothing.
        pugi::xml_node step = harmony.append_child("root").append_child("root-step");
        step.append_attribute("text").set_value("");
        step.text().set("C");
        pugi::xml_node kind = harmony.append_child("kind");
        // This text is for display; read recognises the case by the kind "none" alone.
        kind.append_attribute("text").set_value("N.C.");
        kind.text().set("none");
        writeOffset(harmony, offsetDivisions);
        return;
    }

    // The root pattern is open at the end, because the suffix follows; the bass pattern is
    // anchored at both ends, so that only a complete note name after the slash counts as a bass.
    static const QRegularExpression rootPattern(QStringLiteral("^([A-G])([#b]?)"));
    static const QRegularExpression bassPattern(QStringLiteral("^([A-G])([#b]?)$"));
    const QRegularExpressionMatch rootMatch = rootPattern.match(text);
    // Nothing has been appended so far, so the measure stays unchanged.
    if (!rootMatch.hasMatch()) return;

    const QString rest = text.mid(rootMatch.capturedLength(0));
    QString suffix = rest;
    QRegularExpressionMatch bassMatch;
    // The last slash decides. In "C6/9" the piece after it is "9", no note, so the suffix stays
    // "6/9"; in "C6/9/E" it is "E", which becomes the bass and leaves "6/9" as the suffix.
    if (const qsizetype slash = rest.lastIndexOf(QLatin1Char('/')); slash >= 0) {
        bassMatch = bassPattern.match(rest.mid(slash + 1));
        if (bassMatch.hasMatch()) suffix = rest.left(slash);
    }

    pugi::xml_node harmony = measure.append_child("harmony");
    // For "F#m7/C#" this writes step F with alter 1; below follow the kind "minor-seventh" with
    // the text "m7" and a bass of step C with alter 1.
    writeStep(harmony, "root", "root-step", "root-alter", rootMatch.captured(1), rootMatch.captured(2));
    pugi::xml_node kind = harmony.append_child("kind");
    // A plain major chord gets no text attribute; read then takes the suffix from the kind
    // "major", which is empty again.
    if (!suffix.isEmpty()) kind.append_attribute("text").set_value(suffix.toUtf8().constData());
    kind.text().set(kindFor(suffix).toUtf8().constData());
    // An unset match counts as no match, so a chord without a slash writes no bass. The bass has
    // to follow the kind.
    if (bassMatch.hasMatch()) {
        writeStep(harmony, "bass", "bass-step", "bass-alter", bassMatch.captured(1), bassMatch.captured(2));
    }
    writeOffset(harmony, offsetDivisions);
}

} // namespace cv
