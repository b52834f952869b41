// Rendering a 100-bar song (a chord per bar, a melody in eighths) to WAV, against FluidSynth
// rendering the same notes directly with nothing of ours around it. Both run on the
// application's General MIDI SoundFont with reverb and chorus on, create their synthesiser
// per rendering and render 512-frame blocks; "x_realtime" is seconds of audio per second.
#include "audio/wav_render.h"
#include "audio/playback/playback_events.h"
#include "audio/sound_font_asset.h"
#include "audio/sound_font_synth.h"
#include "bench_songs.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>
#include <vector>

using namespace cv;

namespace {

double audioSeconds(const QList<SeqEvent>& events) {
    const std::int64_t total = events.last().sample + kTailFrames;
    const std::int64_t frames = (total + kRenderBlockFrames - 1) / kRenderBlockFrames * kRenderBlockFrames;
    return double(frames) / kSampleRate;
}

// The application keeps its live synthesiser loaded for the whole run; hold one here too, so
// both sides find the SoundFont's samples loaded, as they would in the application.
const QString& soundFontPath() {
    static const QString path = generalMidiSoundFontPath();
    static const auto live = path.isEmpty() ? nullptr : createSoundFontSynth(SoundFontSource::fromFile(path));
    return path;
}

void BM_OurWavRender(benchmark::State& state) {
    if (soundFontPath().isEmpty()) return state.SkipWithError("General MIDI SoundFont not installed");
    const SongPtr song = hundredBarSong();
    const WavRenderSetup setup{.soundFont = SoundFontSource::fromFile(soundFontPath())};
    SystemRandomSource random;
    double seconds = 0;
    for (auto _ : state) {
        const auto wav = renderSongWav(song, setup, random);
        benchmark::DoNotOptimize(wav->constData());
        seconds += double(wav->size() - 44) / 2 / kSampleRate;
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_FluidSynthDirect(benchmark::State& state) {
    if (soundFontPath().isEmpty()) return state.SkipWithError("General MIDI SoundFont not installed");
    SystemRandomSource random;
    const QList<SeqEvent> events = buildEvents(*hundredBarSong(), {}, random);
    const QByteArray path = soundFontPath().toLocal8Bit();
    const std::int64_t blocks =
        (events.last().sample + kTailFrames + kRenderBlockFrames - 1) / kRenderBlockFrames;
    std::vector<float> left(kRenderBlockFrames), right(kRenderBlockFrames);
    double seconds = 0;
    for (auto _ : state) {
        fluid_settings_t* settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
        fluid_settings_setint(settings, "synth.polyphony", 64);
        fluid_settings_setint(settings, "synth.reverb.active", 1);
        fluid_settings_setint(settings, "synth.chorus.active", 1);
        fluid_synth_t* synth = new_fluid_synth(settings);
        const int id = fluid_synth_sfload(synth, path.constData(), 1);
        fluid_synth_program_select(synth, 0, id, 0, 0);
        fluid_synth_program_select(synth, 1, id, 0, 0);
        qsizetype next = 0;
        for (std::int64_t b = 0; b < blocks; ++b) {
            for (; next < events.size() && events[next].sample < (b + 1) * kRenderBlockFrames; ++next) {
                const SeqEvent& e = events[next];
                if (e.on)
                    fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
                else
                    fluid_synth_noteoff(synth, e.channel, e.key);
            }
            fluid_synth_write_float(synth, kRenderBlockFrames, left.data(), 0, 1, right.data(), 0, 1);
            benchmark::DoNotOptimize(left.data());
        }
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        seconds += audioSeconds(events);
    }
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_BuildEvents(benchmark::State& state) {
    const SongPtr song = hundredBarSong();
    SystemRandomSource random;
    for (auto _ : state)
        benchmark::DoNotOptimize(buildEvents(*song, {}, random));
}

} // namespace

BENCHMARK(BM_OurWavRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_FluidSynthDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(BM_BuildEvents)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
