// One MusicXML measure to one bar: chord symbols, the melody line, lyrics, barlines and marks.
#include "io/musicxml_harmony.h"
#include "io/musicxml_import.h"
#include "io/musicxml_import_detail.h"
#include "io/xml_reading.h"

#include "model/number_format.h"
#include "model/song_bounds.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace cv::musicxml {

namespace {

// A chord symbol and the beat it starts on, counted from the measure start. An offset can put that
// beat before or past the bar; parseMeasure clamps it only when it turns the marks into chord
// bars.
struct HarmonyMark {
    QString chord;
    double start = 0.0;
};

// Positions and lengths in one measure stay within this many bar lengths (and at least 1024
// beats): absurd durations then still give a song whose numbers every later step can handle.
constexpr double kMaxMeasureSpan = 4.0;
// With 4 beats to the bar the factor gives only 16, so this floor sets the limit; the factor takes
// over for bars longer than 256 beats.
constexpr double kMinMeasureLimit = 1024.0;

bool hasChild(const pugi::xml_node& node, const char* name) {
    return static_cast<bool>(node.child(name));
}

// A negative duration counts 0, like a missing one: time never runs backwards inside a note.
double durBeats(const pugi::xml_node& element, int64_t divisions) {
    // Keeps the division below from dividing by zero. A duration of 6 at 4 divisions per quarter
    // note gives 1.5 beats.
    if (divisions < 1) return 0.0;
    const auto duration = xml::parseInt(xml::childText(element, "duration"));
    return duration && *duration > 0 ? static_cast<double>(*duration) / static_cast<double>(divisions) : 0.0;
}

bool tieStart(const pugi::xml_node& note) {
    // A note in the middle of a tie chain holds two tie elements, a stop and a start, so looking
    // at the first one alone would not do.
    for (pugi::xml_node tie = note.child("tie"); tie; tie = tie.next_sibling("tie")) {
        if (std::strcmp(tie.attribute("type").value(), "start") == 0) return true;
    }
    return false;
}

// Compares the whole text, case included, so "D.C. al Fine" is not taken for "D.C." and "d.c."
// gives nothing.
std::optional<JumpInstruction> jumpFromLabel(const QString& text) {
    static const std::pair<const char*, JumpInstruction> table[] = {
        {"D.C.", JumpInstruction::dc},
        {"D.C. al Fine", JumpInstruction::dcAlFine},
        {"D.C. al Coda", JumpInstruction::dcAlCoda},
        {"D.S.", JumpInstruction::ds},
        {"D.S. al Fine", JumpInstruction::dsAlFine},
        {"D.S. al Coda", JumpInstruction::dsAlCoda},
        {"To Coda", JumpInstruction::toCoda}};
    for (const auto& [label, jump] : table) {
        if (text == QLatin1String(label)) return jump;
    }
    return std::nullopt;
}

// dacapo is a yes/no value, while tocoda and dalsegno hold a label name, so their presence alone
// counts. A sound gives no "al Fine" or "al Coda" form; those come from the words, through
// jumpFromLabel.
std::optional<JumpInstruction> jumpFromSound(const pugi::xml_node& sound) {
    if (std::strcmp(sound.attribute("dacapo").value(), "yes") == 0) return JumpInstruction::dc;
    if (sound.attribute("tocoda")) return JumpInstruction::toCoda;
    if (sound.attribute("dalsegno")) return JumpInstruction::ds;
    return std::nullopt;
}

using ChordGroups = std::unordered_map<pugi::xml_node_struct*, std::vector<pugi::xml_node>>;

// Each note without "chord" and the "chord" notes after it; single notes are no group.
ChordGroups chordGroups(const pugi::xml_node& measure) {
    // Keyed by the node behind the head note, which lets parseMeasure find the group again from
    // the note it stands at. Voices and staves are not told apart here; parseMeasure filters the
    // heads before it looks them up.
    ChordGroups groups;
    pugi::xml_node head;
    for (pugi::xml_node note = measure.child("note"); note; note = note.next_sibling("note")) {
        if (!hasChild(note, "chord")) {
            head = note;
            groups[note.internal_object()].push_back(note);
        } else if (head) {
            // A chord note ahead of the first head has nothing to join and is left out.
            groups[head.internal_object()].push_back(note);
        }
    }
    // After this a hit in the map means two or more notes, so single notes take the plain path in
    // parseMeasure.
    std::erase_if(groups, [](const auto& entry) { return entry.second.size() < 2; });
    return groups;
}

} // namespace

std::optional<QString> melodyStaff(const std::vector<pugi::xml_node>& measures) {
    // Compared as numbers so that staff 10 does not come before staff 2; a staff text that is no
    // integer is passed over.
    std::optional<int64_t> smallest;
    for (const pugi::xml_node& measure : measures) {
        for (pugi::xml_node note = measure.child("note"); note; note = note.next_sibling("note")) {
            const auto staff = xml::parseInt(xml::childText(note, "staff"));
            if (staff && (!smallest || *staff < *smallest)) smallest = staff;
        }
    }
    if (!smallest) return std::nullopt;
    return QString::number(*smallest);
}

int pitchToMidi(const pugi::xml_node& pitch) {
    static constexpr int stepValues[] = {9, 11, 0, 2, 4, 5, 7}; // A to G
    const QString step = xml::childText(pitch, "step").toUpper();
    int stepValue = 0;
    if (step.size() == 1 && step[0] >= QLatin1Char('A') && step[0] <= QLatin1Char('G')) {
        // The table gives semitones above C. A step other than A to G keeps the 0 of C.
        stepValue = stepValues[step[0].unicode() - 'A'];
    }
    // Bounded before the arithmetic so that no file can overflow it.
    const int64_t alter =
        std::clamp<int64_t>(xml::parseInt(xml::childText(pitch, "alter")).value_or(0), -1000, 1000);
    // A missing octave and an unreadable one both count as 4, the octave of middle C.
    const auto octaveText =
        pitch.child("octave") ? xml::parseInt(xml::childText(pitch, "octave")) : std::optional<int64_t>(4);
    const int64_t octave = std::clamp<int64_t>(octaveText.value_or(4), -1000, 1000);
    // Middle C is (4 + 1) * 12 + 0 = 60, the B flat below it (3 + 1) * 12 + 11 - 1 = 58. A
    // fractional alter such as 0.5 is no integer and has become 0 by now.
    return midiPitchInRange((octave + 1) * 12 + stepValue + alter);
}

// One pass over the children in document order moves a beat position along and gathers notes and
// chord marks; later passes read barlines, directions and lyrics. Order matters in the first pass:
// divisions, position and the latest chord symbol apply as they stand when an element is reached.
ParsedMeasure parseMeasure(const pugi::xml_node& measure, int64_t& divisions,
                           const std::optional<QString>& staff, double barLength) {
    const double limit = std::max(kMinMeasureLimit, barLength * kMaxMeasureSpan);
    const ChordGroups groups = chordGroups(measure);
    double position = 0.0;
    int tupletCounter = 0;
    QList<HarmonyMark> harmonies;
    QList<Note> notes;

    // After this loop the notes and harmony marks of the melody voice are collected.
    for (pugi::xml_node el = measure.first_child(); el; el = el.next_sibling()) {
        if (el.type() != pugi::node_element) continue;
        const char* name = el.name();
        if (std::strcmp(name, "attributes") == 0) {
            // A value below 1 or an unreadable one leaves the former divisions in force, since
            // beats are found by dividing by them.
            if (const auto d = xml::parseInt(xml::childText(el, "divisions")); d && *d >= 1) divisions = *d;
        } else if (std::strcmp(name, "backup") == 0) {
            // Going back further than the measure start ends at 0, so no note gets a negative
            // start.
            position = std::max(0.0, position - durBeats(el, divisions));
        } else if (std::strcmp(name, "forward") == 0) {
            position = std::min(limit, position + durBeats(el, divisions));
        } else if (std::strcmp(name, "harmony") == 0) {
            const std::optional<QString> chord = MusicXmlHarmony::read(el);
            // Without chord text no mark is set, so the chord before it lasts on.
            if (!chord || chord->isEmpty()) continue;
            // The offset counts in divisions and may be negative: at position 2 with 4 divisions,
            // an offset of -2 puts the chord on beat 1.5.
            const auto offset = xml::parseNumber(xml::childText(el, "offset"));
            harmonies.append(
                {*chord, offset ? *offset / static_cast<double>(divisions) + position : position});
        } else if (std::strcmp(name, "note") == 0) {
            // A note without a voice counts as voice 1. Notes of other voices are passed over
            // before the position moves, so they take no time here.
            if (el.child("voice") && xml::childText(el, "voice") != QLatin1String("1")) continue;
            if (staff && el.child("staff") && xml::childText(el, "staff") != *staff) continue;
            // Sounds together with its head, whose length has already moved the position; the head
            // reads it through its group.
            if (hasChild(el, "chord")) continue;

            const double length = std::min(durBeats(el, divisions), limit);
            const bool isRest = hasChild(el, "rest");
            const bool unpitched = hasChild(el, "unpitched");
            std::optional<int> pitch;
            if (!isRest && !unpitched && el.child("pitch")) pitch = pitchToMidi(el.child("pitch"));

            std::optional<int> tupletRatio, tupletIndex;
            const auto actual = xml::parseInt(xml::childText(el.child("time-modification"), "actual-notes"));
            // Only threes are kept as tuplets. The index runs 0, 1, 2; a start mark sets it to 0
            // for this note, a stop mark for the next, so a triplet of a quarter and an eighth
            // gets 0 and 1. This runs before notes are left out, so a hidden note still uses up
            // its index.
            if (el.child("time-modification") && actual == 3) {
                bool starts = false, stops = false;
                const pugi::xml_node notations = el.child("notations");
                for (pugi::xml_node t = notations.child("tuplet"); t; t = t.next_sibling("tuplet")) {
                    starts = starts || std::strcmp(t.attribute("type").value(), "start") == 0;
                    stops = stops || std::strcmp(t.attribute("type").value(), "stop") == 0;
                }
                if (starts) tupletCounter = 0;
                tupletRatio = 3;
                tupletIndex = tupletCounter;
                tupletCounter = stops ? 0 : (tupletCounter + 1) % 3;
            }
            bool tie = tieStart(el);

            // Such a note gives no melody but still takes its time below, so that later notes keep
            // their place.
            const bool notTaken = unpitched || hasChild(el, "cue") ||
                                  xml::childText(el, "notehead").toLower() == QLatin1String("slash") ||
                                  std::strcmp(el.attribute("print-object").value(), "no") == 0;
            if (!notTaken) {
                if (const auto group = groups.find(el.internal_object()); group != groups.end()) {
                    QList<int> pitches;
                    std::optional<pugi::xml_node> top;
                    int topPitch = 0;
                    bool anyTie = false;
                    for (const pugi::xml_node& member : group->second) {
                        // A tie stop counts as much as a start: a held chord is kept even if it
                        // spells out the symbol.
                        anyTie = anyTie || hasChild(member, "tie");
                        if (!member.child("pitch")) continue;
                        const int p = pitchToMidi(member.child("pitch"));
                        pitches.append(p);
                        // Strictly higher, so of two equal pitches the earlier note stays on top.
                        if (!top || p > topPitch) top = member, topPitch = p;
                    }
                    // The latest symbol read in this measure; none is taken over from the measure
                    // before.
                    const std::optional<QString> current =
                        harmonies.isEmpty() ? std::nullopt : std::optional<QString>(harmonies.back().chord);
                    if (!top || (!anyTie && MusicXmlImport::istAkkordAusschrift(pitches, current))) {
                        // The continue skips the advance at the end of this branch, so it is made
                        // here; without it the following notes would start too early.
                        position = std::min(limit, position + length);
                        continue;
                    }
                    // The highest pitch is the melody: C4, E4 and G4 give 67. The tie must then
                    // come from that same note, not from the head.
                    pitch = isRest ? std::nullopt : std::optional<int>(topPitch);
                    tie = tieStart(*top);
                }
                // At the limit no time is left and the note is dropped; one that begins before it
                // is cut to fit.
                if (position < limit) {
                    notes.append({.startBeat = position,
                                  .lengthBeats = std::min(length, limit - position),
                                  .isRest = isRest,
                                  .pitchMidi = pitch,
                                  .bowToNext = tie ? BowToNext::tie : BowToNext::none,
                                  .tupletRatio = tupletRatio,
                                  .tupletIndex = tupletIndex});
                }
            }
            position = std::min(limit, position + length);
        }
    }

    // After this step each chord symbol lasts until the next one or the bar end.
    QList<ChordBar> chordBars;
    // Offsets can put marks out of time order. Equal starts keep their document order, so the last
    // of them wins: those before it get length 0 and fall out below.
    std::stable_sort(harmonies.begin(), harmonies.end(),
                     [](const HarmonyMark& a, const HarmonyMark& b) { return a.start < b.start; });
    for (qsizetype k = 0; k < harmonies.size(); ++k) {
        // In a 4-beat bar, marks at 0 and 2.5 give 0 to 2.5 and 2.5 to 4. A mark at or past the
        // bar end is clamped to length 0, and beats before the first mark get no chord bar.
        const double start = std::clamp(harmonies[k].start, 0.0, barLength);
        const double end =
            k + 1 < harmonies.size() ? std::clamp(harmonies[k + 1].start, 0.0, barLength) : barLength;
        if (end - start > 0.001) {
            chordBars.append({.startBeat = start, .lengthBeats = end - start, .chord = harmonies[k].chord});
        }
    }

    ParsedMeasure result;
    Barline endBarline = Barline::normal;
    for (pugi::xml_node barline = measure.child("barline"); barline;
         barline = barline.next_sibling("barline")) {
        // MusicXML takes a barline without a location as the right one.
        const QString location = xml::attribute(barline, "location").value_or(QStringLiteral("right"));
        const QString style = xml::childText(barline, "bar-style");
        const QString direction = xml::attribute(barline.child("repeat"), "direction").value_or(QString());
        // Endings are gathered from either side, in document order, before the location is looked
        // at.
        if (const pugi::xml_node ending = barline.child("ending")) {
            result.endings.append({xml::attribute(ending, "number").value_or(QString()),
                                   xml::attribute(ending, "type").value_or(QString())});
        }
        if (location == QLatin1String("left")) {
            if (direction == QLatin1String("forward")) result.forwardRepeat = true;
        } else if (direction == QLatin1String("backward")) {
            // Tested before the style, because a backward repeat is usually drawn light-heavy and
            // would otherwise read as a final double bar.
            endBarline = Barline::repeatEnd;
        } else if (style == QLatin1String("light-light")) {
            endBarline = Barline::doubleBarline;
        } else if (style == QLatin1String("light-heavy")) {
            endBarline = Barline::finalDouble;
        } else if (style == QLatin1String("regular")) {
            endBarline = Barline::normal;
        }
    }

    bool fine = false, segno = false, coda = false;
    std::optional<JumpInstruction> jump;
    std::optional<QString> sectionLabel;
    for (pugi::xml_node direction = measure.child("direction"); direction;
         direction = direction.next_sibling("direction")) {
        if (const pugi::xml_node type = direction.child("direction-type")) {
            // An empty label keeps the one before; of several the last counts.
            if (const QString label = xml::childText(type, "rehearsal"); !label.isEmpty())
                sectionLabel = label;
            if (type.child("segno")) segno = true;
            if (type.child("coda")) coda = true;
            if (const pugi::xml_node words = type.child("words")) {
                const QString text = xml::text(words);
                if (text.compare(QLatin1String("fine"), Qt::CaseInsensitive) == 0) fine = true;
                // The first jump found stays. Words are read ahead of the sound in the same
                // direction, so "D.C. al Fine" wins over the plain dc that dacapo would give.
                if (!jump) jump = jumpFromLabel(text);
            }
        }
        if (const pugi::xml_node sound = direction.child("sound")) {
            if (std::strcmp(sound.attribute("fine").value(), "yes") == 0) fine = true;
            if (!jump) jump = jumpFromSound(sound);
        }
    }

    QStringList lyrics;
    // Searches the whole measure, so syllables of notes that the melody leaves out are taken too.
    for (const pugi::xml_node& lyric : xml::descendants(measure, "lyric")) {
        if (const QString t = xml::childText(lyric, "text"); !t.isEmpty()) lyrics.append(t);
    }

    // Rests alone are no melody: such a bar gets an empty note list. Rests beside a pitched note
    // stay.
    const bool hasPitchedNote =
        std::any_of(notes.begin(), notes.end(), [](const Note& n) { return !n.isRest && n.pitchMidi; });
    result.bar = Bar::make({.chordBars = chordBars,
                            .notes = hasPitchedNote ? notes : QList<Note>(),
                            .lyrics = lyrics.join(QLatin1Char(' ')),
                            .endBarline = endBarline,
                            .fineMarker = fine,
                            .segnoMarker = segno,
                            .codaMarker = coda,
                            .jumpInstruction = jump,
                            .sectionLabel = sectionLabel});
    return result;
}

} // namespace cv::musicxml
