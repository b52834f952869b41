// The streamed output's two costs while a 100-bar song plays with reverb: the audio thread's
// mixing (stream to stereo through the FreeVerb), as a share of one core, and the UI thread's
// render-ahead at each 250 ms refill (FluidSynth with reverb and chorus), in milliseconds and as
// a share of the refill period.
#include "audio/playback/playback_events.h"
#include "audio/sdl_audio.h"
#include "audio/sound_font_asset.h"
#include "audio/stream_renderer.h"
#include "bench_songs.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace cv;

namespace {

QList<SeqEvent> songEvents() {
    SystemRandomSource random;
    return buildEvents(*hundredBarSong(), {.metronome = true}, random);
}

std::unique_ptr<SoundFontSynth> generalMidiSynth() {
    const QString path = generalMidiSoundFontPath();
    if (path.isEmpty()) return nullptr;
    auto synth = createSoundFontSynth(SoundFontSource::fromFile(path));
    selectClickKit(*synth);
    applyInstrument(*synth, 0);
    return synth;
}

void BM_AudioThreadMixWithReverb(benchmark::State& state) {
    auto synth = generalMidiSynth();
    if (!synth) return state.SkipWithError("General MIDI SoundFont not installed");
    const QList<SeqEvent> events = songEvents();
    StreamRenderer renderer(*synth, events, events.last().sample + kTailFrames, {}, std::nullopt, 0);
    const QByteArray pcm = renderer.renderFrames(8 * kSampleRate); // the song's first 8 s, over and over

    // No device: the benchmark calls the device callback itself.
    SdlStreamingAudio audio;
    audio.setReverbActive(true);
    audio.setReverbRoomSize(0.35);
    audio.setReverbDamp(0.6);
    audio.setReverbWet(0.2);
    const StreamId stream = audio.createStream(kSampleRate * 2 * 16, 0.0);
    audio.play(stream);
    std::vector<std::int16_t> out(2 * 512);
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (audio.consumedSeconds(stream) * kSampleRate + 512 > frames) {
            state.PauseTiming();
            audio.append(stream, pcm);
            frames += pcm.size() / 2;
            state.ResumeTiming();
        }
        audio.mix(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of audio mixed per second of CPU; its inverse is the share of one core.
    state.counters["share_of_core"] =
        benchmark::Counter(double(state.iterations()) * 512 / kSampleRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RefillRenderAhead(benchmark::State& state) {
    auto synth = generalMidiSynth();
    if (!synth) return state.SkipWithError("General MIDI SoundFont not installed");
    const QList<SeqEvent> events = songEvents();
    const std::int64_t end = events.last().sample + kTailFrames;
    auto renderer = std::make_unique<StreamRenderer>(*synth, events, end, DispatchRules{}, std::nullopt, 0);
    constexpr std::int64_t kRefillFrames = kSampleRate / 4; // what a refill renders at a steady 3 s lead
    for (auto _ : state) {
        if (renderer->isDone()) {
            state.PauseTiming();
            renderer =
                std::make_unique<StreamRenderer>(*synth, events, end, DispatchRules{}, std::nullopt, 0);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(renderer->renderFrames(kRefillFrames).constData());
    }
    state.counters["share_of_period"] = benchmark::Counter(
        double(state.iterations()) * 0.25, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_AudioThreadMixWithReverb)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RefillRenderAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

BENCHMARK_MAIN();
