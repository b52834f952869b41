#include "export/midi_export.h"

#include "model/chord_tones.h"
#include "model/song_bounds.h"
#include "model/song_geometry.h"

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr int kChordChannel = 0;
constexpr int kMelodyChannel = 1;
constexpr int kChordVelocity = 85;
constexpr int kMelodyVelocity = 105;
constexpr int kChordBassBase = 48;
constexpr int kChordToneBase = 60;
// The largest delta time a variable-length quantity of four bytes holds; absolute ticks are kept
// within it so that no delta can exceed it.
constexpr qint64 kMaxTick = 0x0FFFFFFF;

struct Ev {
    qint64 tick = 0;
    bool on = false;
    int channel = 0;
    int key = 0;
    int velocity = 0;
};

struct MelodyNote {
    double onBeat = 0.0;
    double offBeat = 0.0;
    int key = 0;
    bool tied = false;
};

// A song beat in ticks, rounded half away from zero and kept within what the file can hold.
qint64 ticksOf(double beat) {
    const double t = std::round(beat * MidiExport::ticksPerQuarter);
    if (!(t > 0.0)) return 0; // also NaN
    return t >= static_cast<double>(kMaxTick) ? kMaxTick : static_cast<qint64>(t);
}

bool isMidiKey(int key) {
    return key >= 0 && key <= 127;
}

// One note as an on and an off event. A key outside the MIDI range cannot be written (the low
// bits would sound another note), and a note without length would leave its note-on hanging,
// because offs sort before ons at equal ticks: both are left out.
void addNote(QList<Ev>& events, qint64 onTick, qint64 offTick, int channel, int key, int velocity) {
    if (!isMidiKey(key) || offTick <= onTick) return;
    events.append({.tick = onTick, .on = true, .channel = channel, .key = key, .velocity = velocity});
    events.append({.tick = offTick, .on = false, .channel = channel, .key = key, .velocity = 0});
}

void writeVarLen(QByteArray& out, quint32 value) {
    quint8 groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<quint8>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.append(static_cast<char>(groups[--n] | 0x80));
    out.append(static_cast<char>(groups[0]));
}

void writeU16(QByteArray& out, quint16 value) {
    out.append(static_cast<char>((value >> 8) & 0xFF));
    out.append(static_cast<char>(value & 0xFF));
}

void writeU32(QByteArray& out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

// How often a positive integer can be halved while it is greater than 1 (4 gives 2, 8 gives 3).
int log2Of(int value) {
    int n = 0;
    while (value > 1) {
        value /= 2;
        ++n;
    }
    return n;
}

// The track name in Latin-1, one byte per character. A character outside Latin-1 has no byte of
// its own; its low byte would be another letter, so it becomes "?" (one per character, also for
// characters made of two UTF-16 code units).
QByteArray latin1(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            out.append(static_cast<char>(c.unicode()));
            continue;
        }
        out.append('?');
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    }
    return out;
}

void addChordEvents(const Song& song, QList<Ev>& events) {
    for (int i = 0; i < song.bars.size(); ++i) {
        const double barStart = barStartBeat(song, i);
        for (const ChordBar& chord : soundingChordsAt(song, i)) {
            const std::optional<QList<int>> tones = ChordTones::tones(chord.chord);
            if (!tones || tones->isEmpty()) continue;
            const qint64 onTick = ticksOf(chord.startBeat + barStart);
            const qint64 offTick = ticksOf(chord.startBeat + barStart + chord.lengthBeats);
            if (const std::optional<int> bass = ChordTones::bass(chord.chord)) {
                addNote(events, onTick, offTick, kChordChannel, *bass + kChordBassBase, kChordVelocity);
            }
            for (const int tone : *tones) {
                addNote(events, onTick, offTick, kChordChannel, tone + kChordToneBase, kChordVelocity);
            }
        }
    }
}

void addMelodyEvents(const Song& song, QList<Ev>& events) {
    QList<MelodyNote> notes;
    for (int i = 0; i < song.bars.size(); ++i) {
        const double barStart = barStartBeat(song, i);
        for (const Note& n : song.bars.at(i)->notes) {
            if (n.isRest || !n.pitchMidi) continue;
            const double on = n.startBeat + barStart;
            notes.append({.onBeat = on,
                          .offBeat = on + n.lengthBeats,
                          .key = *n.pitchMidi,
                          .tied = n.bowToNext == BowToNext::tie});
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const MelodyNote& a, const MelodyNote& b) { return a.onBeat < b.onBeat; });

    // Tied neighbours of the same key that join end to start sound as one note.
    for (qsizetype first = 0; first < notes.size();) {
        qsizetype last = first;
        while (notes.at(last).tied && last + 1 < notes.size() &&
               notes.at(last + 1).key == notes.at(last).key &&
               std::abs(notes.at(last + 1).onBeat - notes.at(last).offBeat) < 0.000001) {
            ++last;
        }
        addNote(events, ticksOf(notes.at(first).onBeat), ticksOf(notes.at(last).offBeat), kMelodyChannel,
                notes.at(first).key, kMelodyVelocity);
        first = last + 1;
    }
}

QByteArray trackBytes(const Song& song, const QList<Ev>& events) {
    QByteArray t;
    const QByteArray name = latin1(song.title.isEmpty() ? QStringLiteral("Corvantis") : song.title);
    writeVarLen(t, 0);
    t.append("\xFF\x03", 2);
    writeVarLen(t, static_cast<quint32>(name.size()));
    t.append(name);

    // 20 .. 400 bpm give 150,000 .. 3,000,000 microseconds, well within the event's three bytes.
    const qint64 micros = std::llround(60'000'000.0 / effectiveTempoBpm(song));
    writeVarLen(t, 0);
    t.append("\xFF\x51\x03", 3);
    t.append(static_cast<char>((micros >> 16) & 0xFF));
    t.append(static_cast<char>((micros >> 8) & 0xFF));
    t.append(static_cast<char>(micros & 0xFF));

    writeVarLen(t, 0);
    t.append("\xFF\x58\x04", 3);
    t.append(static_cast<char>(song.timeSigNumerator & 0xFF));
    t.append(static_cast<char>(log2Of(song.timeSigDenominator)));
    t.append("\x18\x08", 2);

    writeVarLen(t, 0);
    t.append("\xC0\x00", 2);
    writeVarLen(t, 0);
    t.append("\xC1\x00", 2);

    qint64 previous = 0;
    for (const Ev& e : events) {
        writeVarLen(t, static_cast<quint32>(std::max<qint64>(0, e.tick - previous)));
        previous = std::max(previous, e.tick);
        t.append(static_cast<char>((e.on ? 0x90 : 0x80) + e.channel));
        t.append(static_cast<char>(e.key & 0x7F));
        t.append(static_cast<char>(e.velocity & 0x7F));
    }

    writeVarLen(t, 0);
    t.append("\xFF\x2F\x00", 3);
    return t;
}

} // namespace

QByteArray MidiExport::encode(const Song& song) {
    QList<Ev> events;
    addChordEvents(song, events);
    addMelodyEvents(song, events);
    // Same order as playback: by tick, and at equal ticks every note-off before every note-on.
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return !a.on && b.on;
    });

    const QByteArray track = trackBytes(song, events);
    QByteArray file;
    file.reserve(track.size() + 22);
    file.append("MThd", 4);
    writeU32(file, 6);
    writeU16(file, 0);
    writeU16(file, 1);
    writeU16(file, ticksPerQuarter);
    file.append("MTrk", 4);
    writeU32(file, static_cast<quint32>(track.size()));
    file.append(track);
    return file;
}

} // namespace cv
