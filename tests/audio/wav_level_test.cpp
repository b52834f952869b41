// The level of a rendered song: a dense song through the real synthesiser and the program's General
// MIDI SoundFont peaks a few decibels below full scale, never clipping, so a WAV sounds as loud as
// other music played beside it.
#include "audio/wav_file.h"
#include "audio/wav_render.h"

#include "audio_engine_fakes.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace cv;
using cv::test::ZeroRandom;

namespace {

const QString kLevelGm = QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2");

struct LevelDb {
    double peak;
    double rms;
    int clipped; // samples at full scale
};

LevelDb levelOf(const QByteArray& wav) {
    const qsizetype frames = (wav.size() - kWavHeaderBytes) / 2;
    int peak = 0;
    int clipped = 0;
    double sum = 0;
    for (qsizetype f = 0; f < frames; ++f) {
        const int v = qFromLittleEndian<qint16>(wav.constData() + kWavHeaderBytes + 2 * f);
        peak = std::max(peak, std::abs(v));
        clipped += std::abs(v) >= 32767 ? 1 : 0;
        sum += double(v) * v;
    }
    const double rms = std::sqrt(sum / double(std::max<qsizetype>(frames, 1)));
    return {20 * std::log10(peak / 32768.0), 20 * std::log10(rms / 32768.0), clipped};
}

// Eight bars at 120 bpm: a chord every two beats and a melody in eighths over them, piano.
SongPtr denseSong() {
    const char* chords[] = {"Cmaj9", "Am9", "Dm9", "G13", "Em7", "A7b9", "Dm11", "G7#5"};
    QList<BarPtr> bars;
    for (int b = 0; b < 8; ++b) {
        Bar bar;
        bar.chordBars = {ChordBar{.startBeat = 0, .lengthBeats = 2, .chord = chords[b]},
                         ChordBar{.startBeat = 2, .lengthBeats = 2, .chord = chords[(b + 3) % 8]}};
        for (int e = 0; e < 8; ++e)
            bar.notes << Note{.startBeat = e * 0.5, .lengthBeats = 0.5, .pitchMidi = 72 + (b + 3 * e) % 12};
        bars << Bar::make(std::move(bar));
    }
    return Song::make({.tempoBpm = 120, .bars = bars});
}

} // namespace

TEST(WavLevel, ADenseSongPeaksNearThreeDecibelsBelowFullScaleWithoutClipping) {
    ASSERT_TRUE(QFile::exists(kLevelGm)) << "the program's General MIDI SoundFont";
    ZeroRandom random;
    const auto wav = renderSongWav(denseSong(), {.soundFont = SoundFontSource::fromFile(kLevelGm)}, random);
    ASSERT_TRUE(wav.has_value());
    const LevelDb level = levelOf(*wav);
    // Near -3 dBFS: loud as a mastered recording is, with room for the odd louder chord.
    EXPECT_GE(level.peak, -6.0);
    EXPECT_LE(level.peak, -1.0);
    EXPECT_EQ(level.clipped, 0);
    EXPECT_GE(level.rms, -24.0) << "not only a loud peak: the song as a whole is heard";
}

TEST(WavLevel, PlaybacksSynthesiserSoundsAsLoudAsTheExports) {
    // The engine's options (Audio engine: polyphony 64, reverb and chorus) against the export's.
    const auto source = SoundFontSource::fromFile(kLevelGm);
    auto playback = createSoundFontSynth(source, {.polyphony = 64, .reverb = true, .chorus = true});
    auto exporter = createSoundFontSynth(source);
    std::vector<int16_t> played(44100);
    std::vector<int16_t> exported(44100);
    for (auto* synth : {playback.get(), exporter.get()}) {
        synth->selectPreset(0, 0);
        for (int key : {48, 55, 64, 67, 71, 74})
            synth->noteOn(0, key, 100);
    }
    playback->render(played.data(), 44100);
    exporter->render(exported.data(), 44100);
    const auto peak = [](const std::vector<int16_t>& s) {
        int p = 0;
        for (int16_t v : s)
            p = std::max(p, std::abs(int(v)));
        return p;
    };
    EXPECT_EQ(played, exported);
    EXPECT_GT(20 * std::log10(peak(played) / 32768.0), -12.0) << "a loud chord is heard as one";
}
