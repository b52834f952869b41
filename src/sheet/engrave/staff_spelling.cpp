/*
 * Decides on which staff step a pitch is written and which accidental stands beside it, using the
 * chord sounding at its beat and, in key-based mode, the key signature. Spelling walks the entries
 * in order; the first tone of a chord becomes its base and takes in the later ones, whose steps
 * are kept as offsets from it. Heads a second apart are then marked for displacement. Key-based
 * mode ends with a pass over the whole bar that removes accidentals already in force, so it can
 * run only once all heads are spelt.
 */
#include "sheet/engrave/staff_spelling.h"

#include "model/beat_tolerance.h"
#include "model/chord_tones.h"
#include "model/pitch.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

// Pitch classes of the natural notes in the order a key signature alters them; a key with n sharps
// or flats uses the first n.
constexpr int kSharpOrder[] = {5, 0, 7, 2, 9, 4, 11};
constexpr int kFlatOrder[] = {11, 4, 9, 2, 7, 0, 5};

int pitchClass(int midi) {
    // The second modulo keeps negative input in range: -1 gives 11.
    return ((midi % 12) + 12) % 12;
}

bool chordable(const Note& n) {
    return !n.isRest && n.pitchMidi.has_value() && !n.tupletRatio.has_value();
}

} // namespace

// Two sharps alter pitch classes 5 and 0, so those answer a sharp and the rest nothing. Counts
// outside 0 to 7 are clamped to stay within the tables.
AccidentalGlyph keySignatureGlyphFor(int naturalPitch, int sharps, int flats) {
    const int pc = pitchClass(naturalPitch);
    for (int i = 0; i < std::clamp(sharps, 0, 7); ++i) {
        if (kSharpOrder[i] == pc) return kSharpGlyph;
    }
    for (int i = 0; i < std::clamp(flats, 0, 7); ++i) {
        if (kFlatOrder[i] == pc) return kFlatGlyph;
    }
    return std::nullopt;
}

const ChordBar* StaffSpeller::chordAt(double beat, bool skipNoChord) const {
    for (const ChordBar& c : m_in.chordBars) {
        // Both ends are shifted early by the tolerance, so a note a hair before a boundary belongs
        // to the block that begins there. The first matching block wins.
        if (c.startBeat - kBeatEps <= beat && beat < c.startBeat + c.lengthBeats - kBeatEps) {
            if (skipNoChord && c.isNoChord()) continue;
            return &c;
        }
    }
    return nullptr;
}

std::optional<QList<int>> StaffSpeller::tonesForChordAt(double beat) const {
    const ChordBar* c = chordAt(beat, true);
    if (!c) return std::nullopt;
    return ChordTones::tones(c->chord);
}

// No-chord blocks count here, unlike in the tone lookup; a beat without any block prefers flats.
bool StaffSpeller::preferFlatForChordAt(double beat) const {
    const ChordBar* c = chordAt(beat, false);
    return c ? ChordTones::preferFlat(c->chord) : true;
}

// Chord tones and the key's flats matter only in key-based mode; otherwise the flat preference
// alone decides.
StaffPosition StaffSpeller::positionWith(int pitch, const std::optional<QList<int>>& tones,
                                         bool preferFlat) const {
    if (m_in.mode == AccidentalDisplayMode::keyBased) {
        return keyAwareStaffPosition(pitch, tones, preferFlat, m_in.flats, m_in.clefStepOffset);
    }
    return staffPositionForChordTone(pitch, preferFlat, m_in.clefStepOffset);
}

StaffPosition StaffSpeller::positionAt(int pitch, double beat) const {
    return positionWith(pitch, tonesForChordAt(beat), preferFlatForChordAt(beat));
}

int StaffSpeller::renderedStepOf(int k) const {
    if (k < 0 || k >= m_in.entries.size()) return -1;
    const Note& n = m_in.entries[k].note;
    if (!n.pitchMidi) return -1;
    // A forced accidental is taken off the pitch first: 61 with a forced sharp is placed where 60
    // stands.
    if (n.forcedAcc) return staffStepFromMidi(*n.pitchMidi - *n.forcedAcc, m_in.clefStepOffset);
    return positionAt(*n.pitchMidi, n.startBeat).step;
}

StaffPosition StaffSpeller::posOfCont(int pitch, const QString& continuationChord) const {
    const bool preferFlat = ChordTones::preferFlat(continuationChord);
    if (m_in.mode == AccidentalDisplayMode::keyBased) {
        return keyAwareStaffPosition(pitch, ChordTones::tones(continuationChord), preferFlat, m_in.flats,
                                     m_in.clefStepOffset);
    }
    return staffPositionForChordTone(pitch, preferFlat, m_in.clefStepOffset);
}

std::optional<bool> StaffSpeller::isDiatonicNote(const Note& note,
                                                 const std::optional<QList<int>>& keyScale) const {
    if (note.isRest || !note.pitchMidi) return std::nullopt;
    const int pc = pitchClass(*note.pitchMidi);
    // A given key scale settles the answer without looking at the chord. An empty result means
    // there is nothing to judge by, which differs from false.
    if (keyScale) return keyScale->contains(pc);
    const ChordBar* c = chordAt(note.startBeat, false);
    if (!c || c->isNoChord()) return std::nullopt;
    const std::optional<QList<int>> tones = ChordTones::tones(c->chord);
    if (!tones) return std::nullopt;
    return tones->contains(pc);
}

StaffSpelling StaffSpeller::spell() const {
    StaffSpelling s;
    const QList<ResolvedEntry>& entries = m_in.entries;

    // Without a five-line staff no steps or accidentals are stored; later notes at the same onset
    // are only marked as members, so that the first stands for them all.
    if (!m_in.modeB) {
        // Rhythm on one line: one glyph per onset.
        for (int k = 0; k < entries.size(); ++k) {
            const Note& n = entries[k].note;
            if (!chordable(n)) continue;
            for (int e = 0; e < k; ++e) {
                if (chordable(entries[e].note) && entries[e].note.startBeat == n.startBeat) {
                    s.chordMembers.insert(k);
                    break;
                }
            }
        }
        return s;
    }

    for (int k = 0; k < entries.size(); ++k) {
        const Note& n = entries[k].note;
        // Tones already taken in by an earlier base must be skipped, or they would be spelt again
        // as bases of their own.
        if (s.chordMembers.contains(k) || n.isRest || !n.pitchMidi) continue;
        const double start = n.startBeat;
        const bool preferFlat = preferFlatForChordAt(start);
        // Looked up once for the base and reused for the members, so a chord is spelt under one
        // harmony.
        const std::optional<QList<int>> tones = tonesForChordAt(start);
        const StaffPosition pos = positionWith(*n.pitchMidi, tones, preferFlat);
        if (n.forcedAcc) {
            const int f = *n.forcedAcc;
            s.stepOf[k] = staffStepFromMidi(*n.pitchMidi - f, m_in.clefStepOffset);
            s.accidentalOf[k] = f > 0   ? AccidentalGlyph(kSharpGlyph)
                                : f < 0 ? AccidentalGlyph(kFlatGlyph)
                                        : std::nullopt;
        } else {
            s.stepOf[k] = pos.step;
            s.accidentalOf[k] = pos.glyph;
        }
        if (n.tupletRatio) continue; // triplet members are spelt one by one

        QList<int> members;
        for (int m = k + 1; m < entries.size(); ++m) {
            const Note& o = entries[m].note;
            // The length has to match as well as the start; a tone of another length at the same
            // beat stays an entry of its own.
            if (chordable(o) && std::abs(o.startBeat - start) < kBeatEps &&
                std::abs(o.lengthBeats - n.lengthBeats) < kBeatEps) {
                members << m;
            }
        }
        if (members.isEmpty()) continue;

        QList<int> offsets;
        QList<AccidentalGlyph> glyphs;
        for (int m : members) {
            const StaffPosition mp = positionWith(*entries[m].note.pitchMidi, tones, preferFlat);
            offsets << mp.step - pos.step;
            glyphs << mp.glyph;
            s.chordMembers.insert(m);
        }
        s.chordStepsOf[k] = offsets;
        s.chordAccidentalsOf[k] = glyphs;

        // Seconds: in a run of neighbouring steps every second head moves across the stem.
        struct Head {
            int offset;
            int member; // -1 for the base
        };
        QList<Head> heads{{0, -1}};
        for (int i = 0; i < offsets.size(); ++i)
            heads << Head{offsets[i], i};
        // The base is listed first and the sort is stable, so it stays ahead of a member on the
        // same step.
        std::stable_sort(heads.begin(), heads.end(),
                         [](const Head& a, const Head& b) { return a.offset < b.offset; });
        bool baseDisplaced = false;
        QList<bool> memberDisplaced(offsets.size(), false);
        bool any = false;
        bool flag = false;
        for (int i = 0; i < heads.size(); ++i) {
            // Offsets 0, 1, 2 move only the middle head; 0, 1, 3, 4 move the second and fourth,
            // because the gap of 2 starts a new run. A shared step also ends a run.
            if (i > 0 && heads[i].offset - heads[i - 1].offset == 1) {
                flag = !flag;
                if (flag) {
                    any = true;
                    if (heads[i].member < 0)
                        baseDisplaced = true;
                    else
                        memberDisplaced[heads[i].member] = true;
                }
            } else {
                flag = false;
            }
        }
        // Chords without a displaced head get no entry in these maps.
        if (any) {
            s.baseDisplacedOf[k] = baseDisplaced;
            s.chordDisplacedOf[k] = memberDisplaced;
        }
    }

    if (m_in.mode == AccidentalDisplayMode::keyBased) applyKeyMemory(s);
    return s;
}

// After this, every head shows an accidental only where it differs from what the key signature or an
// earlier head on the same staff step of the bar put in force.
void StaffSpeller::applyKeyMemory(StaffSpelling& s) const {
    // One head, with the entry and member index needed to write its result back.
    struct Item {
        double beat;
        int step;
        AccidentalGlyph glyph;
        int entry;
        int member; // -1 for the entry itself
    };
    QList<Item> items;
    for (auto it = s.stepOf.cbegin(); it != s.stepOf.cend(); ++it) {
        const int k = it.key();
        const double beat = m_in.entries[k].note.startBeat;
        items << Item{beat, it.value(), s.accidentalOf.value(k), k, -1};
        const QList<int> offsets = s.chordStepsOf.value(k);
        const QList<AccidentalGlyph> glyphs = s.chordAccidentalsOf.value(k);
        for (int i = 0; i < offsets.size(); ++i)
            items << Item{beat, it.value() + offsets[i], glyphs[i], k, i};
    }
    // Reading order decides which head shows the sign and which ones rely on it: by beat, then
    // from the lowest step up.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.beat != b.beat) return a.beat < b.beat;
        return a.step < b.step;
    });

    // Keyed by staff step, so an accidental does not carry over to the same note in another
    // octave.
    QMap<int, AccidentalGlyph> inForce;
    for (const Item& item : items) {
        const AccidentalGlyph key =
            keySignatureGlyphFor(midiFromStaffStep(item.step, m_in.clefStepOffset), m_in.sharps, m_in.flats);
        // A stored empty glyph means a natural is in force, so presence is tested rather than the
        // value; falling back to the key there would bring its sign back.
        const AccidentalGlyph current = inForce.contains(item.step) ? inForce.value(item.step) : key;
        AccidentalGlyph shown;
        // With a sharp from the key on this step, a head without a glyph shows a natural and puts
        // that in force. The next such head shows nothing, and a sharp one after it shows its
        // sharp again.
        if (item.glyph != current) {
            shown = item.glyph ? item.glyph : AccidentalGlyph(kNaturalGlyph);
            inForce[item.step] = item.glyph;
        }
        // The sign to print replaces the full spelling, so afterwards an empty value can also mean
        // that the alteration is already in force.
        if (item.member < 0)
            s.accidentalOf[item.entry] = shown;
        else
            s.chordAccidentalsOf[item.entry][item.member] = shown;
    }
}

} // namespace cv
