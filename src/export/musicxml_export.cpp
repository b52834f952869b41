#include "export/musicxml_export.h"

#include "io/musicxml_harmony.h"
#include "model/bar_rules.h"
#include "model/chord_syntax.h"
#include "model/multi_rest.h"
#include "model/number_format.h"
#include "model/song_bounds.h"
#include "model/song_geometry.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <pugixml.hpp>
#include <string>

namespace cv {

namespace {

// A written note value: beats, dots and the MusicXML type.
struct NotePart {
    double beats;
    int dots;
    const char* type;
};

// Largest first: the whole note, then every shorter type of the schema, each dotted and plain.
constexpr std::array<NotePart, 21> kNoteParts = {{
    {4.0, 0, "whole"},         {3.0, 1, "half"},         {2.0, 0, "half"},        {1.5, 1, "quarter"},
    {1.0, 0, "quarter"},       {0.75, 1, "eighth"},      {0.5, 0, "eighth"},      {0.375, 1, "16th"},
    {0.25, 0, "16th"},         {0.1875, 1, "32nd"},      {0.125, 0, "32nd"},      {0.09375, 1, "64th"},
    {0.0625, 0, "64th"},       {0.046875, 1, "128th"},   {0.03125, 0, "128th"},   {0.0234375, 1, "256th"},
    {0.015625, 0, "256th"},    {0.01171875, 1, "512th"}, {0.0078125, 0, "512th"}, {0.005859375, 1, "1024th"},
    {0.00390625, 0, "1024th"},
}};

// Divisions per quarter note: 12 when they hold every position and length of the song, else the
// least multiple of 12 that does. Beat values are read as fractions with denominators up to
// kMaxDivisions; a song whose values need more (a damaged file) is written with 720,720
// divisions (every denominator up to 16 divides it) and rounded, bar by bar, so bars stay full.
constexpr std::int64_t kBaseDivisions = 12;
constexpr std::int64_t kMaxDivisions = std::int64_t{1} << 20;
constexpr std::int64_t kFallbackDivisions = 720720;
constexpr double kFractionTolerance = 1e-9;
// Tuplets up to this many notes get a time modification; longer ones only their exact duration.
constexpr std::int64_t kMaxTupletNotes = 63;

// The denominator of a beat value as a fraction in lowest terms, found by continued fractions;
// none when no fraction with a denominator up to kMaxDivisions is within the tolerance.
std::optional<std::int64_t> denominatorOf(double value) {
    const double v = std::abs(value);
    if (!std::isfinite(v) || v > 1e12) return std::nullopt;
    double x = v;
    std::int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    for (int i = 0; i < 64; ++i) {
        const double a = std::floor(x);
        if (i > 0 && a > static_cast<double>(kMaxDivisions)) return std::nullopt;
        const auto ai = static_cast<std::int64_t>(a);
        const std::int64_t p = ai * p1 + p0;
        const std::int64_t q = ai * q1 + q0;
        if (q > kMaxDivisions) return std::nullopt;
        if (std::abs(v - static_cast<double>(p) / static_cast<double>(q)) <= kFractionTolerance) return q;
        const double fraction = x - a;
        if (fraction <= 0.0) return std::nullopt;
        x = 1.0 / fraction;
        p0 = p1, q0 = q1, p1 = p, q1 = q;
    }
    return std::nullopt;
}

std::int64_t divisionsFor(const QList<double>& values) {
    std::int64_t d = kBaseDivisions;
    for (const double v : values) {
        const std::optional<std::int64_t> q = denominatorOf(v);
        if (!q) return kFallbackDivisions;
        const std::int64_t g = std::gcd(d, *q);
        if (d / g > kMaxDivisions / *q) return kFallbackDivisions;
        d = d / g * *q;
    }
    return d;
}

bool isPowerOfTwo(std::int64_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

struct Spelling {
    char step;
    int alter;
};

constexpr std::array<Spelling, 12> kSharpSpelling = {{{'C', 0},
                                                      {'C', 1},
                                                      {'D', 0},
                                                      {'D', 1},
                                                      {'E', 0},
                                                      {'F', 0},
                                                      {'F', 1},
                                                      {'G', 0},
                                                      {'G', 1},
                                                      {'A', 0},
                                                      {'A', 1},
                                                      {'B', 0}}};
constexpr std::array<Spelling, 12> kFlatSpelling = {{{'C', 0},
                                                     {'D', -1},
                                                     {'D', 0},
                                                     {'E', -1},
                                                     {'E', 0},
                                                     {'F', 0},
                                                     {'G', -1},
                                                     {'G', 0},
                                                     {'A', -1},
                                                     {'A', 0},
                                                     {'B', -1},
                                                     {'B', 0}}};

bool isNaturalClass(int pc) {
    return kSharpSpelling[static_cast<std::size_t>(mod12(pc))].alter == 0;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

void addText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

void addText(pugi::xml_node parent, const char* name, int value) {
    parent.append_child(name).text().set(value);
}

// The note type of one triplet note: the value it stands in for, two thirds of it per three.
const char* tupletBaseType(double length) {
    const double y = length * 3.0 / 2.0;
    if (std::abs(y - 2.0) <= 0.02) return "half";
    if (std::abs(y - 1.0) <= 0.02) return "quarter";
    if (std::abs(y - 0.5) <= 0.02) return "eighth";
    if (std::abs(y - 0.25) <= 0.02) return "16th";
    return "eighth";
}

const char* rightBarStyle(Barline b) {
    switch (b) {
    case Barline::doubleBarline:
        return "light-light";
    case Barline::finalDouble:
        return "light-heavy";
    case Barline::finalThin:
        return "regular";
    case Barline::repeatEnd:
    case Barline::repeatBoth:
        return "light-heavy";
    case Barline::normal:
    case Barline::repeatStart:
        return nullptr;
    }
    return nullptr;
}

struct JumpText {
    const char* words;
    const char* attribute;
    const char* value;
};

JumpText jumpText(JumpInstruction j) {
    switch (j) {
    case JumpInstruction::dc:
        return {"D.C.", "dacapo", "yes"};
    case JumpInstruction::dcAlFine:
        return {"D.C. al Fine", "dacapo", "yes"};
    case JumpInstruction::dcAlCoda:
        return {"D.C. al Coda", "dacapo", "yes"};
    case JumpInstruction::ds:
        return {"D.S.", "dalsegno", "1"};
    case JumpInstruction::dsAlFine:
        return {"D.S. al Fine", "dalsegno", "1"};
    case JumpInstruction::dsAlCoda:
        return {"D.S. al Coda", "dalsegno", "1"};
    case JumpInstruction::toCoda:
        return {"To Coda", "tocoda", "1"};
    }
    return {"D.C.", "dacapo", "yes"};
}

// One written part of a note: its duration, its note value and the time modification it is
// written under (none when actual is 0).
struct WrittenPart {
    std::int64_t duration = 0;
    const NotePart* value = nullptr;
    std::int64_t actual = 0;
    std::int64_t normal = 0;
};

// What one note element shows besides its duration.
struct NoteElement {
    const Note* note = nullptr; // pitch, rest flag and forced accidental
    std::int64_t duration = 0;
    const char* type = "quarter";
    int dots = 0;
    bool tieStop = false;
    bool tieStart = false;
    std::int64_t actual = 0; // time modification, none when 0
    std::int64_t normal = 0;
    const char* tupletType = nullptr;
    QString lyric;
};

// A note or rest as the measure writes it: from start to end in divisions from the bar start.
struct Placed {
    Note note;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// What one written bar holds, worked out once before the divisions are chosen.
struct BarPlan {
    double length = 0.0;
    QList<ChordBar> chords;
    QList<Note> notes; // sorted, cut at the bar end, without the rests in the gaps
};

// U+FFFE and U+FFFF are no XML characters either (a song file may still hold them): they are left
// out too. Their UTF-8 forms cannot occur inside any other character's bytes.
void dropNonCharacters(std::string& xml) {
    if (xml.find("\xEF\xBF") == std::string::npos) return;
    std::string kept;
    kept.reserve(xml.size());
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < xml.size() &&
            (xml[i + 2] == '\xBE' || xml[i + 2] == '\xBF')) {
            i += 2;
            continue;
        }
        kept += xml[i];
    }
    xml = std::move(kept);
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

class Builder {
  public:
    explicit Builder(const Song& song) : song_(song) {}

    QString encode() {
        pugi::xml_node decl = doc_.append_child(pugi::node_declaration);
        decl.append_attribute("version").set_value("1.0");
        decl.append_attribute("encoding").set_value("UTF-8");
        pugi::xml_node score = doc_.append_child("score-partwise");
        score.append_attribute("version").set_value("4.0");

        const QString title = song_.title.trimmed();
        const QString composer = song_.composer.trimmed();
        if (!title.isEmpty()) addText(score.append_child("work"), "work-title", utf8(title));
        pugi::xml_node identification = score.append_child("identification");
        if (!composer.isEmpty()) {
            pugi::xml_node creator = identification.append_child("creator");
            creator.append_attribute("type").set_value("composer");
            creator.text().set(utf8(composer).c_str());
        }
        addText(identification.append_child("encoding"), "software",
                std::string("Corvantis Pro " CV_APP_VERSION));
        pugi::xml_node scorePart = score.append_child("part-list").append_child("score-part");
        scorePart.append_attribute("id").set_value("P1");
        addText(scorePart, "part-name", title.isEmpty() ? std::string("Lead Sheet") : utf8(title));
        pugi::xml_node part = score.append_child("part");
        part.append_attribute("id").set_value("P1");
        planBars();
        buildMeasures(part);

        StringWriter writer;
        // Control characters other than tab and line breaks cannot appear in XML 1.0: leave them out.
        doc_.save(writer, "  ", pugi::format_indent | pugi::format_skip_control_chars, pugi::encoding_utf8);
        dropNonCharacters(writer.out);
        return QString::fromStdString(writer.out);
    }

  private:
    // After this step every written bar has its plan and the divisions hold all its values.
    void planBars() {
        QList<double> values;
        const auto keep = [&](double v, double length) {
            if (v >= 0.0 && v <= length) values.append(v);
        };
        for (int i = 0; i < song_.bars.size(); ++i) {
            const Bar& bar = *song_.bars.at(i);
            if (bar.hidden) continue;
            BarPlan plan;
            plan.length = barLengthInBeatsAt(song_, i);
            // A one-bar repeat is written out with the chords it repeats.
            plan.chords = bar.repeatPrevBar ? soundingChordsAt(song_, i) : bar.chordBars;
            plan.notes = soundingNotes(bar.notes, plan.chords, plan.length);
            values.append(plan.length);
            for (const ChordBar& c : plan.chords)
                keep(c.startBeat, plan.length);
            for (const Note& n : plan.notes) {
                keep(n.startBeat, plan.length);
                keep(n.startBeat + n.lengthBeats, plan.length);
            }
            plans_.insert(i, std::move(plan));
        }
        if (plans_.isEmpty()) values.append(barLengthInBeatsAt(song_, 0));
        divisions_ = divisionsFor(values);
    }

    // A beat value in divisions, rounded half away from zero (exact for every planned value).
    std::int64_t toDivisions(double beats) const {
        return truncToInt(std::round(beats * static_cast<double>(divisions_)));
    }

    void buildMeasures(pugi::xml_node part) {
        const QList<BarPtr>& bars = song_.bars;
        int written = 0;
        std::optional<int> previous;
        TimeSig lastTime;
        for (int i = 0; i < bars.size(); ++i) {
            const Bar& bar = *bars.at(i);
            if (bar.hidden) continue;
            ++written;
            pugi::xml_node measure = part.append_child("measure");
            measure.append_attribute("number").set_value(written);
            const std::optional<int> restLength = multiRestLengthIn(bars, i);
            const TimeSig time = timeSigAt(song_, i);
            if (written == 1) {
                buildAttributes(measure, time, restLength);
                buildTempo(measure);
            } else if (showsTimeSigAt(song_, i) || time != lastTime) {
                // A hidden bar's time signature is not written, but the bars after it still
                // need the one in force.
                pugi::xml_node attributes = measure.append_child("attributes");
                buildTime(attributes, time);
                buildMeasureStyle(attributes, restLength);
            } else if (restLength) {
                buildMeasureStyle(measure.append_child("attributes"), restLength);
            }
            lastTime = time;
            buildBarContent(measure, i, previous);
            previous = i;
        }
        if (written == 0) {
            pugi::xml_node measure = part.append_child("measure");
            measure.append_attribute("number").set_value("1");
            buildAttributes(measure, timeSigAt(song_, 0), std::nullopt);
            buildTempo(measure);
            buildMeasureRest(measure, barLengthInBeatsAt(song_, 0));
        }
    }

    void buildAttributes(pugi::xml_node measure, TimeSig time, std::optional<int> restLength) {
        pugi::xml_node attributes = measure.append_child("attributes");
        addText(attributes, "divisions", static_cast<int>(divisions_));
        addText(attributes.append_child("key"), "fifths",
                song_.keySigSharps >= 1 ? song_.keySigSharps : -song_.keySigFlats);
        buildTime(attributes, time);
        pugi::xml_node clef = attributes.append_child("clef");
        const bool bass = song_.clef == Clef::bass;
        addText(clef, "sign", std::string(bass ? "F" : "G"));
        addText(clef, "line", bass ? 4 : 2);
        buildMeasureStyle(attributes, restLength);
    }

    static void buildTime(pugi::xml_node attributes, TimeSig time) {
        pugi::xml_node t = attributes.append_child("time");
        addText(t, "beats", time.num);
        addText(t, "beat-type", time.den);
    }

    static void buildMeasureStyle(pugi::xml_node attributes, std::optional<int> restLength) {
        if (!restLength || *restLength <= 1) return;
        addText(attributes.append_child("measure-style"), "multiple-rest", *restLength);
    }

    void buildTempo(pugi::xml_node measure) {
        const int tempo = effectiveTempoBpm(song_);
        pugi::xml_node direction = measure.append_child("direction");
        direction.append_attribute("placement").set_value("above");
        pugi::xml_node metronome = direction.append_child("direction-type").append_child("metronome");
        addText(metronome, "beat-unit", std::string("quarter"));
        addText(metronome, "per-minute", tempo);
        direction.append_child("sound").append_attribute("tempo").set_value(tempo);
    }

    void buildMeasureRest(pugi::xml_node measure, double length) const {
        pugi::xml_node note = measure.append_child("note");
        note.append_child("rest").append_attribute("measure").set_value("yes");
        addText(note, "duration", static_cast<int>(std::max<std::int64_t>(1, toDivisions(length))));
        addText(note, "voice", 1);
    }

    static pugi::xml_node direction(pugi::xml_node measure, const char* placement) {
        pugi::xml_node d = measure.append_child("direction");
        d.append_attribute("placement").set_value(placement);
        return d;
    }

    void buildBarContent(pugi::xml_node measure, int i, std::optional<int> previous) {
        const Bar& bar = *song_.bars.at(i);
        const BarPlan& plan = plans_[i];

        buildLeftBarline(measure, i, previous);
        if (bar.sectionLabel && !bar.sectionLabel->isEmpty()) {
            addText(direction(measure, "above").append_child("direction-type"), "rehearsal",
                    utf8(*bar.sectionLabel));
        }
        if (bar.segnoMarker) {
            pugi::xml_node d = direction(measure, "above");
            d.append_child("direction-type").append_child("segno");
            d.append_child("sound").append_attribute("segno").set_value("1");
        }
        if (bar.codaMarker) {
            pugi::xml_node d = direction(measure, "above");
            d.append_child("direction-type").append_child("coda");
            d.append_child("sound").append_attribute("coda").set_value("1");
        }

        for (const ChordBar& chord : plan.chords) {
            if (chord.chord.isEmpty() || chord.chord == ChordSyntax::slash) continue;
            MusicXmlHarmony::write(measure, chord.chord, static_cast<int>(toDivisions(chord.startBeat)));
        }

        const QList<Placed> placed = place(plan.notes, plan.length);
        if (placed.isEmpty()) {
            buildMeasureRest(measure, plan.length);
            tieIn_ = false;
        } else {
            QString lyric = bar.lyrics.trimmed();
            for (const Placed& p : placed) {
                QString noteLyric;
                if (!p.note.isRest && !lyric.isEmpty()) noteLyric = std::exchange(lyric, QString());
                tieIn_ = emitNote(measure, p, tieIn_, noteLyric);
            }
        }

        if (bar.fineMarker) {
            pugi::xml_node d = direction(measure, "below");
            addText(d.append_child("direction-type"), "words", std::string("Fine"));
            d.append_child("sound").append_attribute("fine").set_value("yes");
        }
        if (bar.jumpInstruction) {
            const JumpText j = jumpText(*bar.jumpInstruction);
            pugi::xml_node d = direction(measure, "below");
            addText(d.append_child("direction-type"), "words", std::string(j.words));
            d.append_child("sound").append_attribute(j.attribute).set_value(j.value);
        }
        buildRightBarline(measure, i);
    }

    // The bracket number of an ending: its passes, else its place in its group. Passes below 1
    // cannot be written as an ending number and are left out.
    static QString endingNumber(const VoltaPair& group, qsizetype position) {
        QStringList passes;
        for (const int p : group.endings.at(position)->passes) {
            if (p >= 1) passes.append(QString::number(p));
        }
        return passes.isEmpty() ? QString::number(position + 1) : passes.join(QLatin1Char(','));
    }

    void buildLeftBarline(pugi::xml_node measure, int i, std::optional<int> previous) {
        const Bar& bar = *song_.bars.at(i);
        const bool forward =
            bar.leadingRepeat || (previous && opensRepeat(song_.bars.at(*previous)->endBarline));
        std::optional<QString> endingStart;
        for (const VoltaPairPtr& group : song_.voltaPairs) {
            for (qsizetype k = 0; k < group->endings.size() && !endingStart; ++k) {
                if (group->endings.at(k)->firstBar == i) endingStart = endingNumber(*group, k);
            }
            if (endingStart) break;
        }
        if (!forward && !endingStart) return;
        pugi::xml_node barline = measure.append_child("barline");
        barline.append_attribute("location").set_value("left");
        if (forward) addText(barline, "bar-style", std::string("heavy-light"));
        if (endingStart) {
            pugi::xml_node ending = barline.append_child("ending");
            ending.append_attribute("number").set_value(utf8(*endingStart).c_str());
            ending.append_attribute("type").set_value("start");
        }
        if (forward) barline.append_child("repeat").append_attribute("direction").set_value("forward");
    }

    void buildRightBarline(pugi::xml_node measure, int i) {
        const Bar& bar = *song_.bars.at(i);
        const bool backward = closesRepeat(bar.endBarline);
        std::optional<QString> stopNumber;
        const char* stopType = "stop";
        for (const VoltaPairPtr& group : song_.voltaPairs) {
            for (qsizetype k = 0; k < group->endings.size() && !stopNumber; ++k) {
                if (group->endings.at(k)->lastBar != i) continue;
                stopNumber = endingNumber(*group, k);
                stopType = k == group->endings.size() - 1 ? "discontinue" : "stop";
            }
            if (stopNumber) break;
        }
        const char* style = rightBarStyle(bar.endBarline);
        if (!backward && !stopNumber && !style) return;
        pugi::xml_node barline = measure.append_child("barline");
        barline.append_attribute("location").set_value("right");
        if (style) addText(barline, "bar-style", std::string(style));
        if (stopNumber) {
            pugi::xml_node ending = barline.append_child("ending");
            ending.append_attribute("number").set_value(utf8(*stopNumber).c_str());
            ending.append_attribute("type").set_value(stopType);
        }
        if (backward) barline.append_child("repeat").append_attribute("direction").set_value("backward");
    }

    // The notes that sound in the bar: its own notes, else one slash note (or rest) per chord
    // block; sorted and cut at the bar end. The rests in the gaps come when they are placed.
    static QList<Note> soundingNotes(const QList<Note>& notes, const QList<ChordBar>& chords, double length) {
        QList<Note> out;
        if (!notes.isEmpty()) {
            QList<Note> sorted = notes;
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const Note& a, const Note& b) { return a.startBeat < b.startBeat; });
            for (const Note& n : sorted) {
                if (n.startBeat >= length - 0.0001) continue;
                Note cut = n;
                cut.lengthBeats = std::min(n.lengthBeats, length - n.startBeat);
                out.append(cut);
            }
        } else {
            for (const ChordBar& c : chords) {
                // A block that starts at or after the bar's end (a shortened bar) has no room left.
                if (c.chord.isEmpty() || c.startBeat >= length - 0.0001) continue;
                const bool rest = c.chord.toUpper() == ChordSyntax::noChord || c.chord == ChordSyntax::slash;
                out.append(Note{.startBeat = c.startBeat,
                                .lengthBeats = std::min(c.lengthBeats, length - c.startBeat),
                                .isRest = rest});
            }
        }
        return out;
    }

    // The notes on the bar's time line in divisions, with rests in every gap and up to the bar
    // end, so that the durations add up to the bar exactly. A note without length (a grace note
    // of an imported file) takes no time and is left out; one that overlaps the note before it
    // starts where that one ends.
    QList<Placed> place(const QList<Note>& notes, double length) const {
        QList<Placed> out;
        const std::int64_t barEnd = toDivisions(length);
        std::int64_t cursor = 0;
        const auto restTo = [&](std::int64_t to) {
            if (to > cursor) out.append({.note = Note{.isRest = true}, .start = cursor, .end = to});
        };
        for (const Note& n : notes) {
            const std::int64_t start = std::max(toDivisions(n.startBeat), cursor);
            const std::int64_t end = std::min(toDivisions(n.startBeat + n.lengthBeats), barEnd);
            if (end <= start) continue;
            restTo(start);
            out.append({.note = n, .start = start, .end = end});
            cursor = end;
        }
        restTo(barEnd);
        return out;
    }

    // The written parts of a stretch of divisions. A length that whole note values can hold is
    // split into tied values, largest first. Any other length (a quintuplet note, a rest after
    // one) is cut at the beats it crosses, and each piece that is no such length is written under
    // the time modification its fraction needs (a fifth of a beat: 5 in the time of 4).
    QList<WrittenPart> writtenParts(std::int64_t start, std::int64_t end) const {
        if (isPowerOfTwo(fractionDenominator(end - start))) return pieceParts(end - start);
        const std::int64_t firstBeat = (start + divisions_ - 1) / divisions_ * divisions_;
        const std::int64_t lastBeat = end / divisions_ * divisions_;
        QList<std::int64_t> cuts{start};
        if (firstBeat > start && firstBeat < end) cuts.append(firstBeat);
        if (lastBeat > cuts.last() && lastBeat < end) cuts.append(lastBeat);
        cuts.append(end);
        QList<WrittenPart> parts;
        for (qsizetype k = 1; k < cuts.size(); ++k)
            parts.append(pieceParts(cuts[k] - cuts[k - 1]));
        return parts;
    }

    // The denominator of a length in divisions as a fraction of a beat in lowest terms.
    std::int64_t fractionDenominator(std::int64_t length) const {
        return divisions_ / std::gcd(length, divisions_);
    }

    QList<WrittenPart> pieceParts(std::int64_t length) const {
        std::int64_t odd = fractionDenominator(length);
        while (odd % 2 == 0)
            odd /= 2;
        std::int64_t actual = 0, normal = 0;
        if (odd > 1 && odd <= kMaxTupletNotes) {
            actual = odd;
            normal = 1;
            while (normal * 2 < odd)
                normal *= 2;
            // 3 in the time of 2 is how the song's own triplets are written, and reading it back
            // makes a triplet with its own bracket numbering: other lengths in thirds take the
            // same ratio as 6 in the time of 4.
            if (actual == 3) actual = 6, normal = 4;
        }
        // Divisions per written beat, and the length in written beats.
        const double scale =
            static_cast<double>(divisions_) * (actual ? double(normal) / double(actual) : 1.0);
        double remaining = static_cast<double>(length) / scale;
        QList<WrittenPart> parts;
        double written = 0.0;
        std::int64_t used = 0;
        while (remaining > kFractionTolerance) {
            const auto row =
                std::find_if(kNoteParts.begin(), kNoteParts.end(), [remaining](const NotePart& p) {
                    return p.beats <= remaining + kFractionTolerance;
                });
            if (row == kNoteParts.end()) break;
            written += row->beats;
            remaining -= row->beats;
            const std::int64_t boundary = std::min<std::int64_t>(std::llround(written * scale), length);
            if (boundary > used)
                parts.append(
                    {.duration = boundary - used, .value = &*row, .actual = actual, .normal = normal});
            used = std::max(used, boundary);
        }
        // What no note value holds (below the shortest) goes to the last part.
        if (parts.isEmpty()) {
            parts.append(
                {.duration = length, .value = &kNoteParts.back(), .actual = actual, .normal = normal});
        } else {
            parts.last().duration += length - used;
        }
        return parts;
    }

    // Writes one placed note (several tied note elements when its length needs them) and returns
    // whether the next note is tied to it.
    bool emitNote(pugi::xml_node measure, const Placed& placed, bool tieIn, const QString& lyric) {
        const Note& note = placed.note;
        const bool pitched = !note.isRest && note.pitchMidi.has_value();
        const bool tiedOn = note.bowToNext == BowToNext::tie;
        if (note.tupletRatio) {
            const int index = note.tupletIndex.value_or(-1);
            const std::int64_t duration = placed.end - placed.start;
            writeNote(measure, {.note = &note,
                                .duration = duration,
                                .type = tupletBaseType(static_cast<double>(duration) /
                                                       static_cast<double>(divisions_)),
                                .tieStop = pitched && tieIn,
                                .tieStart = pitched && tiedOn,
                                .actual = 3,
                                .normal = 2,
                                .tupletType = index == 0   ? "start"
                                              : index == 2 ? "stop"
                                                           : nullptr,
                                .lyric = lyric});
        } else {
            const QList<WrittenPart> parts = writtenParts(placed.start, placed.end);
            for (qsizetype k = 0; k < parts.size(); ++k) {
                const WrittenPart& part = parts.at(k);
                writeNote(measure, {.note = &note,
                                    .duration = part.duration,
                                    .type = part.value->type,
                                    .dots = part.value->dots,
                                    .tieStop = pitched && (k > 0 || tieIn),
                                    .tieStart = pitched && (k < parts.size() - 1 || tiedOn),
                                    .actual = part.actual,
                                    .normal = part.normal,
                                    .lyric = k == 0 ? lyric : QString()});
            }
        }
        return pitched && tiedOn;
    }

    void writeNote(pugi::xml_node measure, const NoteElement& e) {
        const Note& n = *e.note;
        pugi::xml_node note = measure.append_child("note");
        const char* accidental = nullptr;
        const bool slash = !n.isRest && !n.pitchMidi;
        if (n.isRest) {
            note.append_child("rest");
        } else if (slash) {
            pugi::xml_node unpitched = note.append_child("unpitched");
            addText(unpitched, "display-step", std::string("B"));
            addText(unpitched, "display-octave", 4);
        } else {
            accidental = writePitch(note.append_child("pitch"), *n.pitchMidi, n.forcedAcc);
        }
        addText(note, "duration", static_cast<int>(e.duration));
        if (e.tieStop) note.append_child("tie").append_attribute("type").set_value("stop");
        if (e.tieStart) note.append_child("tie").append_attribute("type").set_value("start");
        addText(note, "voice", 1);
        addText(note, "type", std::string(e.type));
        for (int d = 0; d < e.dots; ++d)
            note.append_child("dot");
        if (accidental) addText(note, "accidental", std::string(accidental));
        if (e.actual > 0) {
            pugi::xml_node mod = note.append_child("time-modification");
            addText(mod, "actual-notes", static_cast<int>(e.actual));
            addText(mod, "normal-notes", static_cast<int>(e.normal));
        }
        if (slash) addText(note, "notehead", std::string("slash"));
        if (e.tieStop || e.tieStart || e.tupletType) {
            pugi::xml_node notations = note.append_child("notations");
            if (e.tieStop) notations.append_child("tied").append_attribute("type").set_value("stop");
            if (e.tieStart) notations.append_child("tied").append_attribute("type").set_value("start");
            if (e.tupletType)
                notations.append_child("tuplet").append_attribute("type").set_value(e.tupletType);
        }
        if (!e.lyric.isEmpty()) {
            pugi::xml_node lyric = note.append_child("lyric");
            lyric.append_attribute("number").set_value("1");
            addText(lyric, "syllabic", std::string("single"));
            addText(lyric, "text", utf8(e.lyric));
        }
    }

    // Step, alter and octave of a pitch; returns the accidental to show, if any. A forced
    // accidental spells the pitch as that accidental on the natural below or above it; one that
    // does not lead to a natural (the pitch moved since it was set) cannot be shown and is ignored.
    const char* writePitch(pugi::xml_node pitch, int midi, std::optional<int> forcedAcc) {
        char step = 'C';
        int alter = 0;
        int base = midi;
        const bool forced =
            forcedAcc && *forcedAcc >= -1 && *forcedAcc <= 1 && isNaturalClass(midi - *forcedAcc);
        if (forced) {
            base = midi - *forcedAcc;
            step = kSharpSpelling[static_cast<std::size_t>(mod12(base))].step;
            alter = *forcedAcc;
        } else {
            const auto& table = song_.keySigFlats > 0 ? kFlatSpelling : kSharpSpelling;
            const Spelling s = table[static_cast<std::size_t>(mod12(midi))];
            step = s.step;
            alter = s.alter;
        }
        // MusicXML knows octaves 0 to 9 only; pitches beyond them keep their letter.
        const int octave = std::clamp(base / 12 - 1, 0, 9);
        addText(pitch, "step", std::string(1, step));
        if (alter != 0) addText(pitch, "alter", alter);
        addText(pitch, "octave", octave);
        if (alter == 1) return "sharp";
        if (alter == -1) return "flat";
        if (forced && *forcedAcc == 0) return "natural";
        return nullptr;
    }

    const Song& song_;
    pugi::xml_document doc_;
    QHash<int, BarPlan> plans_; // by bar index, written bars only
    std::int64_t divisions_ = kBaseDivisions;
    bool tieIn_ = false;
};

} // namespace

QString MusicXmlExport::encode(const Song& song) {
    return Builder(song).encode();
}

} // namespace cv
