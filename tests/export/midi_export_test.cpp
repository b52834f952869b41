// MIDI file export: exact bytes for the small cases, event timing and ties, and every file
// loaded and played to its end by FluidSynth's MIDI player.
#include "export/midi_export.h"
#include "model/song_builders.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fluidsynth.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace cv;
using namespace cv::test;

namespace {

// Byte strings are compared as text such as "00 FF 2F 00", so that a failed check prints readable
// bytes.
std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper().toStdString();
}

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// One note event of the track with its absolute tick.
struct Event {
    qint64 tick;
    bool on;
    int channel;
    int key;
    int velocity;
    // Compares every field, velocity included, so the expected note-offs must state velocity 0.
    friend bool operator==(const Event&, const Event&) = default;
};

// Lets gtest print an event in words when two lists differ.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << (e.on ? "on" : "off") << "@" << e.tick << " ch" << e.channel << " key" << e.key << " v"
              << e.velocity;
}

// The track as written: meta events up to the programs, then note events. Fails the test on any
// byte that does not follow the file's rules (running status, unknown events, wrong lengths).
struct Track {
    // A field stays empty when its meta event is absent, so comparing it with the expected bytes
    // then fails.
    QByteArray name;
    QByteArray tempo;   // three bytes
    QByteArray timeSig; // four bytes
    QList<Event> events;
};

// Reads seven bits per byte, highest group first, until a byte without the top bit; 81 48 gives 1
// * 128 + 72 = 200. Moves pos past what it read. A fourth byte that still has the top bit, or the
// end of the data, fails the test.
quint32 readVarLen(const QByteArray& b, qsizetype& pos) {
    quint32 value = 0;
    for (int i = 0; i < 4 && pos < b.size(); ++i) {
        const auto byte = static_cast<quint8>(b.at(pos++));
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) return value;
    }
    ADD_FAILURE() << "bad variable-length quantity";
    return value;
}

// Checks the fixed 22 bytes of file and track header, then walks the events one by one. The header
// must say format 0, one track and 960 ticks per quarter note (03 C0), the unit of every tick in
// these tests.
Track parse(const QByteArray& file) {
    Track t;
    EXPECT_EQ(hex(file.left(14)), "4D 54 68 64 00 00 00 06 00 00 00 01 03 C0");
    EXPECT_EQ(file.mid(14, 4), QByteArray("MTrk"));
    // char may be signed; without the cast a byte such as 0xFF would become -1 and spoil the
    // comparisons and shifts.
    const auto u8 = [&file](qsizetype i) { return static_cast<quint8>(file.at(i)); };
    // Highest byte first. The first one is widened before the shift, since a set top bit would not
    // fit an int after moving up 24 places.
    const qsizetype length = (qsizetype(u8(18)) << 24) | (u8(19) << 16) | (u8(20) << 8) | u8(21);
    EXPECT_EQ(length, file.size() - 22) << "track length";
    qsizetype pos = 22;
    qint64 tick = 0;
    bool ended = false;
    while (pos < file.size() && !ended) {
        // The file stores the distance from the previous event; the running sum gives the absolute
        // tick.
        tick += readVarLen(file, pos);
        const quint8 status = u8(pos++);
        if (status == 0xFF) {
            const quint8 type = u8(pos++);
            const quint32 len = readVarLen(file, pos);
            const QByteArray data = file.mid(pos, len);
            // Moves on by the stated length even if mid() returned fewer bytes, so a length beyond
            // the file leaves pos past the end and the last check fails.
            pos += len;
            if (type == 0x03)
                t.name = data;
            else if (type == 0x51)
                t.tempo = data;
            else if (type == 0x58)
                t.timeSig = data;
            else if (type == 0x2F)
                ended = true;
            else
                ADD_FAILURE() << "unexpected meta event " << int(type);
        } else if (status == 0xC0 || status == 0xC1) {
            // A program change has one data byte. Only channels 0 (chords) and 1 (melody) are
            // accepted, both with program 0 and before any time has passed.
            EXPECT_EQ(u8(pos++), 0) << "program";
            EXPECT_EQ(tick, 0);
        } else if ((status & 0xE0) == 0x80) {
            // The mask lets through 0x80 to 0x9F, note-off and note-on for all 16 channels, both
            // with two data bytes. A note-on with velocity 0 would be recorded as an on, not as an
            // off.
            const bool on = (status & 0xF0) == 0x90;
            t.events.append({tick, on, status & 0x0F, u8(pos), u8(pos + 1)});
            pos += 2;
        } else {
            ADD_FAILURE() << "unexpected status byte " << int(status) << " (no running status is written)";
            // The length of an unknown event is unknown too, so there is no place to continue
            // from.
            break;
        }
    }
    EXPECT_TRUE(ended) << "end of track";
    EXPECT_EQ(pos, file.size()) << "bytes after the end of track";
    return t;
}

// Events in a fixed order for comparing: by tick, offs first, then channel and key.
QList<Event> sorted(QList<Event> events) {
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        // false sorts before true, which puts the offs first. Velocity is not part of the key and
        // std::sort is not stable, so events equal in all four may change places.
        return std::tuple(a.tick, a.on, a.channel, a.key) < std::tuple(b.tick, b.on, b.channel, b.key);
    });
    return events;
}

} // namespace

TEST(MidiExport, OneBarCSongGivesTheExactBytes) {
    const QByteArray file = MidiExport::encode(*songOf({Bar::make({.chordBars = {chord(0, 4, "C")}})}));
    // 22 bytes of headers, 34 of meta events and programs, 16 for the note-ons, 17 for the
    // note-offs and 4 for the end of track. The track length in the header is 93 - 22 = 71.
    ASSERT_EQ(file.size(), 93);
    const QByteArray head = bytesOf({0x4D, 0x54, 0x68, 0x64, 0,    0, 0, 6, 0,  0, 0,    1,    0x03,
                                     0xC0, 0x4D, 0x54, 0x72, 0x6B, 0, 0, 0, 71, 0, 0xFF, 0x03, 9}) +
                            QByteArray("Corvantis") +
                            bytesOf({0, 0xFF, 0x51, 3,    0x07, 0xA1, 0x20, 0, 0xFF, 0x58, 4,
                                     4, 2,    0x18, 0x08, 0,    0xC0, 0,    0, 0xC1, 0});
    EXPECT_EQ(hex(file.left(head.size())), hex(head));

    // Four note-ons at tick 0 and four note-offs at tick 3840 (9E 00), each group in any order.
    QList<QByteArray> ons, offs;
    // Each note-on takes four bytes: distance, status, key and velocity.
    qsizetype pos = head.size();
    for (int i = 0; i < 4; ++i, pos += 4)
        ons << file.mid(pos, 4);
    // The first off carries the whole distance of 3840 = 30 * 128 ticks, which needs two bytes, so
    // it is one byte longer than the three at distance 0 that follow.
    offs << file.mid(pos, 5);
    pos += 5;
    for (int i = 0; i < 3; ++i, pos += 4)
        offs << file.mid(pos, 4);
    EXPECT_EQ(hex(file.mid(pos)), "00 FF 2F 00");
    for (const QByteArray& on : ons)
        EXPECT_EQ(hex(on.left(2)), "00 90") << hex(on);
    EXPECT_EQ(hex(offs.first().left(3)), "9E 00 80");
    QList<int> onKeys, offKeys;
    for (const QByteArray& on : ons) {
        onKeys << static_cast<quint8>(on.at(2));
        EXPECT_EQ(static_cast<quint8>(on.at(3)), 0x55);
    }
    for (const QByteArray& off : offs) {
        // Counted from the end, because the first off has one byte more in front.
        offKeys << static_cast<quint8>(off.at(off.size() - 2));
        EXPECT_EQ(off.back(), 0);
    }
    std::sort(onKeys.begin(), onKeys.end());
    std::sort(offKeys.begin(), offKeys.end());
    // Bass C at 48, then C, E and G from 60 up. Both lists were sorted because the order within a
    // chord is left open.
    EXPECT_EQ(onKeys, (QList<int>{0x30, 0x3C, 0x40, 0x43}));
    EXPECT_EQ(offKeys, onKeys);
}

TEST(MidiExport, TempoAndTimeSignatureBytes) {
    // The tempo is stored as microseconds per quarter note: 60000000 / 90 = 666666.67, rounded to
    // 666667, or 0A 2C 2B. The second time signature byte is the power of two of the denominator,
    // so 8 is written as 3 and 16 as 4.
    const struct {
        int tempo, num, den;
        const char* tempoBytes;
        const char* timeBytes;
    } cases[] = {
        {120, 4, 4, "07 A1 20", "04 02 18 08"},
        {90, 3, 4, "0A 2C 2B", "03 02 18 08"},
        {60, 6, 8, "0F 42 40", "06 03 18 08"},
        {400, 2, 2, "02 49 F0", "02 01 18 08"},
        {50, 12, 16, "12 4F 80", "0C 04 18 08"},
        // Beyond the tempos the program offers: the nearest it offers (20 or 400), as playback
        // plays them.
        {7, 4, 4, "2D C6 C0", "04 02 18 08"},
        {2000000000, 4, 4, "02 49 F0", "04 02 18 08"},
        // No meaningful tempo: written as the default 120, as playback treats it.
        {0, 4, 4, "07 A1 20", "04 02 18 08"},
        {-60, 4, 4, "07 A1 20", "04 02 18 08"},
    };
    for (const auto& c : cases) {
        const Track t = parse(MidiExport::encode(*songOf(
            {Bar::make()}, {.tempoBpm = c.tempo, .timeSigNumerator = c.num, .timeSigDenominator = c.den})));
        EXPECT_EQ(hex(t.tempo), c.tempoBytes) << "tempo " << c.tempo;
        EXPECT_EQ(hex(t.timeSig), c.timeBytes) << c.num << "/" << c.den;
    }
}

TEST(MidiExport, TrackNameIsTheTitleInLatin1) {
    // An empty title gives the default name, while spaces around a title are kept. The character
    // U+1D11E takes two UTF-16 units in a QString, yet must give a single "?". One literal is
    // split after \xC7 because the "a" that follows would otherwise be read as another hex digit.
    const struct {
        QString title;
        QByteArray name;
    } cases[] = {
        {QString(), QByteArray("Corvantis")},
        {QStringLiteral(" Blue  "), QByteArray(" Blue  ")},
        {QStringLiteral("Ça été"), QByteArray("\xC7"
                                              "a \xE9t\xE9")},
        // No Latin-1 byte for these: each character becomes one "?", never its low byte.
        {QStringLiteral("Ωmega \U0001D11E!"), QByteArray("?mega ?!")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(parse(MidiExport::encode(*songOf({}, {.title = c.title}))).name), hex(c.name))
            << c.title.toStdString();
    }
    // A long name gets a multi-byte length.
    const QString longTitle(200, QLatin1Char('x'));
    const QByteArray file = MidiExport::encode(*songOf({}, {.title = longTitle}));
    // The name is the first event of the track: distance 0, FF 03, then the length 200 as 81 48.
    EXPECT_EQ(hex(file.mid(22, 5)), "00 FF 03 81 48");
    EXPECT_EQ(parse(file).name.size(), 200);
}

TEST(MidiExport, ChordsSoundOnChannelZeroWithBassAndHiddenBarsKeepTheirPlace) {
    const QList<BarPtr> bars = {
        Bar::make({.chordBars = {chord(0, 2, "Am7/G"), chord(2, 2, "N.C.")}, .hidden = true}),
        Bar::make({.timeSigNumerator = 3, .timeSigDenominator = 4, .chordBars = {chord(1, 2, "F")}}),
        Bar::make({.repeatPrevBar = true, .notes = {note(0, 1, 72)}}),
        Bar::make({.chordBars = {chord(0, 4, "Corvantis"), chord(0, 1, "/"), chord(1, 1, "X7")}}),
    };
    // The bars start at beats 0, 4, 7 and 10, because the repeat bar has no time signature of its
    // own and stays in 3/4. "N.C." and the chord texts of the last bar add no events.
    const Track t = parse(MidiExport::encode(*songOf(bars)));
    // A chord tone as its pair of events: channel 0, velocity 85 for the on and 0 for the off.
    const auto ch0 = [](qint64 on, qint64 off, int key) {
        return QList<Event>{{on, true, 0, key, 85}, {off, false, 0, key, 0}};
    };
    QList<Event> expected;
    // Am7/G: bass G at 48 + 7, tones A C E G at 60 +.
    for (const int key : {55, 60, 64, 67, 69})
        expected += ch0(0, 1920, key);
    // F in the 3/4 bar starting at beat 4, and again in the one-bar repeat at beat 7.
    for (const int key : {53, 60, 65, 69})
        expected += ch0(4800, 6720, key) + ch0(7680, 9600, key);
    // The repeat bar takes over the chord of the bar before but still plays its own melody note,
    // at beat 7 (7 * 960 = 6720) on channel 1.
    expected += QList<Event>{{6720, true, 1, 72, 105}, {7680, false, 1, 72, 0}};
    EXPECT_EQ(sorted(t.events), sorted(expected));
}

TEST(MidiExport, TiedMelodyNotesMergeAndOffsComeBeforeOns) {
    const QList<BarPtr> bars = {
        Bar::make({.notes = {note(0, 1, 60, BowToNext::tie), note(1, 1, 60, BowToNext::tie),
                             note(2, 1, 62, BowToNext::tie), note(3, 1, 64, BowToNext::tie)}}),
        Bar::make({.notes = {note(0, 2, 64), note(2, 1, 65, BowToNext::slur), note(3, 1, 65),
                             Note{.startBeat = 0, .lengthBeats = 4, .isRest = true}}}),
    };
    const Track t = parse(MidiExport::encode(*songOf(bars)));
    const auto ch1 = [](qint64 on, qint64 off, int key) {
        return QList<Event>{{on, true, 1, key, 105}, {off, false, 1, key, 0}};
    };
    // The two 60s merge into one note of two beats, and the 64 is held across the bar line for 1 +
    // 2 beats. A tie to another pitch (60 to 62, 62 to 64) joins nothing, a slur between two 65s
    // leaves two notes, and the rest adds none.
    const QList<Event> expected = ch1(0, 1920, 60) + ch1(1920, 2880, 62) + ch1(2880, 5760, 64) +
                                  ch1(5760, 6720, 65) + ch1(6720, 7680, 65);
    EXPECT_EQ(sorted(t.events), sorted(expected));
    // Here the track is compared as written, without sorting: an off after the next on at the same
    // tick would fail.
    EXPECT_EQ(t.events, sorted(expected)) << "events in time order, the off of a note before the next on";
}

TEST(MidiExport, NotesTheFileCannotHoldAreLeftOut) {
    // Left out are keys outside 0 to 127, a note of length 0 and a rest that carries a pitch. Both
    // limits, 127 and 0, are kept.
    const Track t = parse(MidiExport::encode(*songOf(
        {Bar::make({.notes = {note(0, 1, 128), note(1, 1, -1), note(2, 0, 70), note(2, 1, 127), note(3, 1, 0),
                              Note{.startBeat = 3, .lengthBeats = 1, .isRest = true, .pitchMidi = 50}}})})));
    const QList<Event> expected = {
        {1920, true, 1, 127, 105}, {2880, false, 1, 127, 0}, {2880, true, 1, 0, 105}, {3840, false, 1, 0, 0}};
    EXPECT_EQ(t.events, expected);
}

namespace {

struct Playback {
    bool isMidiFile = false;
    bool finished = false;
    int totalTicks = 0;            // length of the file as the player read it
    double lastEventSeconds = 0.0; // when the last note event reached the synthesiser
    int noteOns = 0;
    int noteOffs = 0;
    int peak = 0; // largest sample while rendering
};

// What the player callback needs. It owns nothing: play() holds all three targets and must keep
// them alive until the player is deleted.
struct PlaybackProbe {
    fluid_synth_t* synth = nullptr;
    Playback* result = nullptr;
    const qint64* frames = nullptr;
};

// Called by the player for each event in place of its own handler, so the event has to be passed
// on to the synthesiser at the end or nothing would sound.
int onPlayerEvent(void* data, fluid_midi_event_t* event) {
    auto* probe = static_cast<PlaybackProbe*>(data);
    const int type = fluid_midi_event_get_type(event);
    if (type == 0x90 && fluid_midi_event_get_velocity(event) > 0) ++probe->result->noteOns;
    if (type == 0x80) ++probe->result->noteOffs;
    // Time is taken from the frames rendered so far, not from a clock, and is therefore exact only
    // to the block.
    if (type == 0x80 || type == 0x90) probe->result->lastEventSeconds = double(*probe->frames) / 44100.0;
    return fluid_synth_handle_midi_event(probe->synth, event);
}

// Writes the file, lets FluidSynth's player load it and renders until the player says it is done.
Playback play(const QByteArray& midi) {
    Playback result;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("song.mid"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(midi);
    // Closing writes out buffered data before FluidSynth opens the file by its path.
    file.close();
    const QByteArray localPath = QFile::encodeName(path);
    result.isMidiFile = fluid_is_midifile(localPath.constData()) != 0;

    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    // Makes the player advance with the samples rendered instead of the system timer, so the loop
    // below can run faster than real time and gives the same result on any machine. It is set
    // before the player is created.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    const char* soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    // Without a sound font the synthesiser stays silent: events are still counted, but peak
    // remains 0.
    if (QFileInfo::exists(QString::fromLatin1(soundFont))) fluid_synth_sfload(synth, soundFont, 1);
    fluid_player_t* player = new_fluid_player(synth);

    qint64 frames = 0;
    PlaybackProbe probe{synth, &result, &frames};
    fluid_player_set_playback_callback(player, onPlayerEvent, &probe);
    EXPECT_EQ(fluid_player_add(player, localPath.constData()), FLUID_OK);
    EXPECT_EQ(fluid_player_play(player), FLUID_OK);
    constexpr int block = 64;
    qint16 samples[block];
    const qint64 limit = qint64(44100) * 600; // ten minutes: a file that never ends fails
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && frames < limit) {
        // Left and right are written to the same 64 places, so the buffer needs no room for two
        // channels; only a peak is taken from it.
        fluid_synth_write_s16(synth, block, samples, 0, 1, samples, 0, 1);
        for (const qint16 s : samples)
            result.peak = std::max(result.peak, std::abs(int(s)));
        // Raised after the block, so callbacks during a block see the frame at which it began.
        frames += block;
    }
    // Stays false when the loop stopped at the limit instead of at the end of the file.
    result.finished = fluid_player_get_status(player) == FLUID_PLAYER_DONE;
    result.totalTicks = fluid_player_get_total_ticks(player);
    // In reverse order of creation, since the player uses the synthesiser and the synthesiser uses
    // the settings.
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return result;
}

} // namespace

TEST(MidiExport, FluidSynthPlaysEveryFileToItsEndAtTheSongsTempo) {
    // 4 + 4 + 3 + 3 = 14 beats. The 30 notes are five each for Dm7, G7, Cmaj7 and its repeat, six
    // for Ab7b9 over Eb, and four melody notes: the tied 69 counts once, the repeat bar does not
    // repeat it, and key 128 is left out.
    const QList<BarPtr> fourBars = {
        Bar::make({.chordBars = {chord(0, 2, "Dm7"), chord(2, 2, "G7")},
                   .notes = {note(0, 1, 62), note(1, 1, 65), note(2, 2, 69, BowToNext::tie)}}),
        Bar::make({.chordBars = {chord(0, 4, "Cmaj7")}, .notes = {note(0, 4, 69)}, .hidden = true}),
        Bar::make({.repeatPrevBar = true, .timeSigNumerator = 3, .timeSigDenominator = 4}),
        Bar::make({.chordBars = {chord(0, 3, "Ab7b9/Eb")}, .notes = {note(0, 1, 128), note(1, 2, 63)}}),
    };
    const struct {
        const char* name;
        SongPtr song;
        // In quarter notes, whatever the time signature: two bars of 6/8 are 6 beats, which last 6
        // * 60 / 200 = 1.8 seconds at 200.
        double endBeat; // end of the last note
        double bpm;     // tempo the file should play at
        int notes;
    } cases[] = {
        {"one bar of C at 120", songOf({Bar::make({.chordBars = {chord(0, 4, "C")}})}), 4, 120, 4},
        {"four bars at 90", songOf(fourBars, {.title = QStringLiteral("Ωmega"), .tempoBpm = 90}), 14, 90, 30},
        {"tempo 0 plays as 120", songOf({Bar::make({.chordBars = {chord(0, 4, "C")}})}, {.tempoBpm = 0}), 4,
         120, 4},
        {"6/8 at 200",
         songOf({Bar::make({.notes = {note(0, 3, 60)}}), Bar::make({.chordBars = {chord(0, 3, "E")}})},
                {.tempoBpm = 200, .timeSigNumerator = 6, .timeSigDenominator = 8}),
         6, 200, 5},
    };
    for (const auto& c : cases) {
        const Playback p = play(MidiExport::encode(*c.song));
        EXPECT_TRUE(p.isMidiFile) << c.name;
        EXPECT_TRUE(p.finished) << c.name;
        EXPECT_EQ(p.noteOns, c.notes) << c.name;
        EXPECT_EQ(p.noteOffs, c.notes) << c.name;
        EXPECT_EQ(p.totalTicks, qRound(c.endBeat * 960)) << c.name << ": the track ends with its last note";
        // The player works in blocks of 64 frames (1.5 ms) and checks its tracks once per block.
        EXPECT_NEAR(p.lastEventSeconds, c.endBeat * 60.0 / c.bpm, 0.005) << c.name;
        EXPECT_GT(p.peak, 1000) << c.name << ": chords and melody sound";
    }
}
