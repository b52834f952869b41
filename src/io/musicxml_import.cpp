#include "io/musicxml_import.h"

#include "io/musicxml_import_detail.h"
#include "io/xml_reading.h"
#include "model/song_bounds.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace cv {

using namespace musicxml;

namespace {

// An ending as it was closed: its first and last bar and its pass numbers.
struct EndingSpan {
    int first = 0;
    int last = 0;
    QList<int> passes;
};

pugi::xml_node selectPart(const pugi::xml_node& root) {
    pugi::xml_node first;
    for (pugi::xml_node part = root.child("part"); part; part = part.next_sibling("part")) {
        if (!first) first = part;
        if (xml::firstDescendant(part, "harmony")) return part;
    }
    return first;
}

std::optional<QString> firstText(const pugi::xml_node& root, const char* name) {
    const QString t = xml::text(xml::firstDescendant(root, name));
    if (t.isEmpty()) return std::nullopt;
    return t;
}

QString composerOf(const pugi::xml_node& root) {
    const std::vector<pugi::xml_node> creators = xml::descendants(root, "creator");
    for (const pugi::xml_node& c : creators) {
        if (xml::attribute(c, "type") == QStringLiteral("composer")) return xml::text(c);
    }
    return creators.empty() ? QString() : xml::text(creators.front());
}

// Tempos outside what playback and the song dialog offer are limited to that range.
int wholeTempo(double bpm) {
    return static_cast<int>(std::clamp(std::round(bpm), double(kMinTempoBpm), double(kMaxTempoBpm)));
}

std::optional<int> tempoOf(const pugi::xml_node& part) {
    for (const pugi::xml_node& sound : xml::descendants(part, "sound")) {
        if (const auto a = xml::attribute(sound, "tempo")) {
            if (const auto bpm = xml::parseNumber(a->trimmed())) return wholeTempo(*bpm);
        }
    }
    for (const pugi::xml_node& perMinute : xml::descendants(part, "per-minute")) {
        if (const auto bpm = xml::parseNumber(xml::text(perMinute))) return wholeTempo(*bpm);
    }
    return std::nullopt;
}

// The first element of a name in any of the measure's attributes, in document order: a measure
// may split its attributes, e.g. divisions first, then key and time after a direction.
pugi::xml_node firstAttribute(const pugi::xml_node& measure, const char* name) {
    for (pugi::xml_node a = measure.child("attributes"); a; a = a.next_sibling("attributes")) {
        if (const pugi::xml_node found = a.child(name)) return found;
    }
    return {};
}

// Beats or beat type of a time element; values below 1 are no time signature, and more beats
// than the program offers take the most it offers.
std::optional<int> timeValue(const pugi::xml_node& time, const char* name) {
    const auto v = xml::parseInt32(xml::childText(time, name));
    if (!v || *v < 1) return std::nullopt;
    return std::strcmp(name, "beats") == 0 ? boundedTimeSigNumerator(*v) : *v;
}

// Fifths of the key; a value no key signature has counts as C major.
int fifthsOf(const pugi::xml_node& key) {
    const auto v = xml::parseInt(xml::childText(key, "fifths"));
    return v && *v >= -kMaxKeyAccidentals && *v <= kMaxKeyAccidentals ? static_cast<int>(*v) : 0;
}

QString keyNameOf(int fifths) {
    static const char* const names[] = {"Ces-Dur", "Ges-Dur", "Des-Dur", "As-Dur",  "Es-Dur",
                                        "B-Dur",   "F-Dur",   "C-Dur",   "G-Dur",   "D-Dur",
                                        "A-Dur",   "E-Dur",   "H-Dur",   "Fis-Dur", "Cis-Dur"};
    return QString::fromUtf8(names[fifths + 7]);
}

Clef clefOf(const pugi::xml_node& clef) {
    return xml::childText(clef, "sign") == QLatin1String("F") ? Clef::bass : Clef::violin;
}

QList<int> endingNumbers(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[ ,]+"));
    QList<int> numbers;
    for (const QString& piece : text.split(separators)) {
        if (const auto n = xml::parseInt32(piece.trimmed())) numbers.append(*n);
    }
    return numbers;
}

QList<VoltaPairPtr> voltaGroups(const QList<EndingSpan>& endings) {
    auto toEnding = [](const EndingSpan& s) {
        return VoltaEnding::make({.firstBar = s.first, .lastBar = s.last, .passes = s.passes});
    };
    QList<VoltaPairPtr> groups;
    for (qsizetype k = 0; k < endings.size(); ++k) {
        if (endings[k].passes.contains(1) && k + 1 < endings.size()) {
            groups.append(
                VoltaPair::make(QList<VoltaEndingPtr>{toEnding(endings[k]), toEnding(endings[k + 1])}));
            ++k;
        }
    }
    return groups;
}

} // namespace

namespace musicxml {

ParsedScore parseScore(const std::vector<pugi::xml_node>& measures) {
    const std::optional<QString> staff = melodyStaff(measures);
    int beats = 4;
    int beatType = 4;
    int64_t divisions = 1;
    ParsedScore score;
    QList<bool> forwardRepeats;
    QMap<int, int> openEndings;
    QList<EndingSpan> finished;

    for (int i = 0; i < static_cast<int>(measures.size()); ++i) {
        const auto multiRest =
            xml::parseInt32(xml::childText(firstAttribute(measures[i], "measure-style"), "multiple-rest"));
        score.multiRestCounts.append(multiRest && *multiRest >= 2 ? multiRest : std::nullopt);
        // A bar has one time signature: the measure's, wherever in the measure it stands.
        const pugi::xml_node time = firstAttribute(measures[i], "time");
        bool timeChanged = false;
        if (const auto b = timeValue(time, "beats"); b && *b != beats) beats = *b, timeChanged = true;
        if (const auto t = timeValue(time, "beat-type"); t && *t != beatType)
            beatType = *t, timeChanged = true;

        // Divisions apply where they stand, also in the middle of a measure.
        ParsedMeasure parsed = parseMeasure(measures[i], divisions, staff, beats * 4.0 / beatType);
        BarPtr bar = parsed.bar;
        if (timeChanged && i != 0)
            bar = bar->copyWith({.timeSigDenominator = beatType, .timeSigNumerator = beats});
        score.bars.append(bar);
        forwardRepeats.append(parsed.forwardRepeat);

        for (const EndingMark& mark : parsed.endings) {
            const QList<int> numbers = endingNumbers(mark.number);
            if (numbers.isEmpty()) continue;
            const int key = numbers.front();
            if (mark.type == QLatin1String("start")) {
                openEndings.insert(key, i);
            } else if (mark.type == QLatin1String("stop") || mark.type == QLatin1String("discontinue")) {
                // A stop without a start makes a one-bar ending.
                const int first = openEndings.contains(key) ? openEndings.take(key) : i;
                finished.append({.first = first, .last = i, .passes = numbers});
            }
        }
    }
    // After this step a forward repeat sits on the end barline of the bar before it.
    for (int j = 1; j < forwardRepeats.size(); ++j) {
        if (!forwardRepeats[j]) continue;
        const BarPtr& before = score.bars[j - 1];
        const Barline barline =
            before->endBarline == Barline::repeatEnd ? Barline::repeatBoth : Barline::repeatStart;
        score.bars[j - 1] = before->copyWith({.endBarline = barline});
    }
    if (!forwardRepeats.isEmpty() && forwardRepeats.front()) {
        score.bars[0] = score.bars[0]->copyWith({.leadingRepeat = true});
    }
    score.voltaPairs = voltaGroups(finished);
    return score;
}

} // namespace musicxml

SongPtr MusicXmlImport::decode(const QString& text) {
    pugi::xml_document doc;
    if (const auto error = xml::parse(text.toUtf8(), doc)) {
        throw SongFormatError(QStringLiteral("Ungültige MusicXML-Datei (kein XML): ") + *error);
    }
    const pugi::xml_node root = xml::rootElement(doc);
    const QString rootName = xml::localName(root);
    if (rootName != QLatin1String("score-partwise")) {
        throw SongFormatError(QStringLiteral("Nicht unterstützt: erwartet <score-partwise>, gefunden <") +
                              rootName + QStringLiteral("> (score-timewise wird nicht gelesen)."));
    }
    const pugi::xml_node part = selectPart(root);
    if (!part) throw SongFormatError(QStringLiteral("MusicXML ohne <part>: nichts zu lesen."));

    std::vector<pugi::xml_node> measures;
    for (pugi::xml_node m = part.child("measure"); m; m = m.next_sibling("measure"))
        measures.push_back(m);
    // The header takes key, time and clef from the first measure that has attributes.
    pugi::xml_node firstMeasure;
    for (const pugi::xml_node& m : measures) {
        if (m.child("attributes")) {
            firstMeasure = m;
            break;
        }
    }
    const pugi::xml_node firstTime = firstAttribute(firstMeasure, "time");

    ParsedScore score = parseScore(measures);
    const int fifths = fifthsOf(firstAttribute(firstMeasure, "key"));
    const SongPtr song = Song::make({
        .title =
            firstText(root, "work-title").value_or(firstText(root, "movement-title").value_or(QString())),
        .composer = composerOf(root),
        .tempoBpm = tempoOf(part).value_or(120),
        .timeSigNumerator = timeValue(firstTime, "beats").value_or(4),
        .timeSigDenominator = timeValue(firstTime, "beat-type").value_or(4),
        .keySigSharps = std::max(fifths, 0),
        .keySigFlats = std::max(-fifths, 0),
        .keyName = keyNameOf(fifths),
        .clef = clefOf(firstAttribute(firstMeasure, "clef")),
        .bars = score.bars,
        .voltaPairs = score.voltaPairs,
    });
    return applyMultiRests(ohneAkkordAusschrift(song), score.multiRestCounts);
}

} // namespace cv
