#pragma once
// The one playback engine of the application: loads the General MIDI SoundFont into a playback
// and an audition synthesiser, plays the song with count-in, metronome, loop and playback order
// through the streamed output (or the fed output when streaming cannot start), and publishes the
// position in beats along the order. All of it runs on the UI thread; the devices consume the
// rendered frames on their audio threads.

#include "audio/audio_output.h"
#include "audio/playback/playback_events.h"
#include "audio/playback/random_source.h"
#include "audio/sound_font_synth.h"
#include "audio/stream_renderer.h"
#include "audio/wav_render.h"
#include "model/song.h"
#include "platform/timer_source.h"
#include "settings/chord_voicing_style.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <future>
#include <memory>
#include <optional>

namespace cv {

inline constexpr int kFeedThresholdIdle = 1575;
inline constexpr int kFeedThresholdPlaying = 4410;
inline constexpr std::int64_t kStreamMaxBytes = 1'270'080'000; // four hours
inline constexpr double kStreamBufferingSeconds = 0.5;
inline constexpr double kStreamLeadSeconds = 3.0;
inline constexpr double kAuditionBufferingSeconds = 0.02;
inline constexpr std::int64_t kAuditionLeadFrames = 1764;    // 40 ms
inline constexpr std::int64_t kAuditionSilentFrames = 88199; // an audition closes after 2 s of silence
inline constexpr int kPreviewVelocity = 95;
inline constexpr int kPreviewReleaseMs = 320;

// What the engine plays through; every part left empty gets the real one (SDL devices, the
// application's SoundFont, a steady clock, the system's random numbers).
struct AudioEngineParts {
    std::unique_ptr<StreamingAudioEngine> streaming;
    std::unique_ptr<PcmSoundOutput> fedOutput;
    std::unique_ptr<PlaybackClock> clock;
    std::unique_ptr<RandomSource> random;
    std::optional<SoundFontSource> soundFont;
    std::unique_ptr<TimerSource> timers; // the previews' and the audition stream's timers
};

class AudioEngine : public QObject {
    Q_OBJECT
  public:
    explicit AudioEngine(AudioEngineParts parts = {}, QObject* parent = nullptr);
    // Stops the timers and closes both devices before anything their threads read goes away.
    ~AudioEngine() override;

    // Shared state (read by the page, the shell and the toolbars).
    SongPtr song;
    bool repeatPlaybackOn() const { return repeatPlayback_; }
    bool loopEnabled() const { return loopEnabled_; }
    bool isPlaying() const { return isPlaying_; }
    bool isReady() const { return ready_; }
    double position() const { return position_; }
    double lastPosition() const { return lastPosition_; }
    bool unavailable() const { return unavailable_; }
    double secondsPerBeat() const { return secondsPerBeat_; }
    int feedThreshold() const { return feedThreshold_; }
    bool streaming() const { return streaming_; }
    const std::optional<QList<int>>& playbackOrder() const { return playbackOrder_; }
    // Beats by which the fed output's position runs ahead of what is heard; 0 while streaming.
    double outputLeadBeats() const;
    ChordVoicingStyle voicingStyle = ChordVoicingStyle::smooth;
    bool recordMode = false;
    bool metronomeMuted = false;

    // Readiness ahead of first use: loads the SoundFont on a thread of its own and, back on this
    // thread, sets both outputs up; prints a failure. Returns at once; `readyChanged` tells when the
    // engine is ready. Whatever needs the engine earlier waits for the load.
    void prewarm();
    void play(bool metronome, double countInBars);
    void stop();
    void togglePlayStop();
    void setTransportOptions(bool metronomeOn, double countInBars);
    void setInstrument(int patch);
    int instrument() const { return instrumentPatch_; }
    void setChordsMuted(bool muted);
    bool chordsMuted() const { return chordsMuted_; }
    void setRepeatPlayback(bool on);
    void setLoopEnabled(bool on);
    void setLoopRange(std::optional<double> start, std::optional<double> end);
    void setStartBeat(double beat);
    double startBeat() const { return requestedStartBeat_; }
    std::optional<double> loopStart() const { return loopStart_; }
    std::optional<double> loopEnd() const { return loopEnd_; }
    void setReverb(bool on, double roomSize, double damp, double mix);
    void setBufferFrames(int frames);
    int bufferFrames() const { return bufferFrames_; }
    // What an offline rendering of the song needs to sound as playback does: the engine's
    // SoundFont, chord voicing and instrument.
    WavRenderSetup wavRenderSetup() const;

    // One tick of the streamed playback's timers (every 250 ms and every 16 ms).
    void refillTick();
    void positionTick();
    // The fed output's request for one more block.
    void onFeed();

    // Auditions on channel 3: a note held until its release, a 320 ms preview, a chord's keys.
    void auditionNoteOn(int key, int velocity);
    void auditionNoteOff(int key);
    void previewNote(int key);
    void stopPreview();
    QList<int> chordPreviewKeys(const QString& chord) const;
    const QSet<int>& auditionHeld() const { return auditionHeld_; }
    bool auditionStreamOpen() const { return auditionSource_.has_value(); }
    bool auditionFeeding() const { return auditionFeeding_; }
    TimerSource& timers() const { return *timers_; }

  signals:
    void changed();
    void positionChanged(double position);
    void unavailableChanged(bool unavailable);
    void readyChanged(bool ready);

  private:
    struct LoadedSynths {
        std::unique_ptr<SoundFontSynth> synth;
        std::unique_ptr<SoundFontSynth> audition;
    };
    // Both synthesisers from one source; the second plays the auditions. Runs on any thread.
    static LoadedSynths loadSynths(const SoundFontSource& source);
    void ensureReady();
    void adoptSynths(LoadedSynths loaded);
    void finishPrewarm();
    void applyInstrument();
    void publishPosition(double value);
    void setFeedThresholdTo(int frames);
    void startStreamingPlayback();
    void startFedPlayback();
    void rebuildLoopEvents();
    void initStreaming();
    void reinitStreaming();
    void applyReverb();
    void setUnavailable(bool value);
    DispatchRules liveRules() const;
    SoundFontSynth* auditionSynthInUse() const;
    void preview(const QList<int>& keys);
    void ensureAuditionStream(SoundFontSynth& synth);
    QByteArray renderAuditionFrames(SoundFontSynth& synth, std::int64_t frames);
    void auditionTopUp();
    void stopAuditionStream();
    void primeAuditionStart(SoundFontSynth& synth);
    void pushChunk(StreamId stream, const QByteArray& bytes);
    double clockSeconds() const;

    std::unique_ptr<StreamingAudioEngine> streamingAudio_;
    std::unique_ptr<PcmSoundOutput> fedOutput_;
    std::unique_ptr<PlaybackClock> clock_;
    std::unique_ptr<RandomSource> random_;
    std::optional<SoundFontSource> soundFont_;
    std::unique_ptr<TimerSource> timers_;

    bool ready_ = false;
    bool fedSetUp_ = false;
    bool fedStarted_ = false;
    std::unique_ptr<SoundFontSynth> synth_;
    std::unique_ptr<SoundFontSynth> auditionSynth_;
    std::future<LoadedSynths> load_; // valid while a prewarm loads the SoundFont

    bool isPlaying_ = false;
    double position_ = 0.0;
    double lastPosition_ = 0.0;
    bool unavailable_ = false;
    double secondsPerBeat_ = 0.5;
    int feedThreshold_ = kFeedThresholdIdle;
    bool streaming_ = false;
    bool loopEnabled_ = false;
    bool repeatPlayback_ = true;
    std::optional<QList<int>> playbackOrder_;

    QList<SeqEvent> events_;
    qsizetype eventIndex_ = 0;
    std::int64_t fedSample_ = 0;
    std::int64_t endSample_ = 0;
    double requestedStartBeat_ = 0.0;
    double playStartBeat_ = 0.0;
    double countInBeats_ = 0.0;
    double countInSamples_ = 0.0;
    std::optional<double> loopStart_, loopEnd_;
    bool looping_ = false;
    std::int64_t loopStartSample_ = 0;
    qsizetype loopEventIndex_ = 0;
    bool metronomeOn_ = false;
    double countInBars_ = 0.0;
    bool chordsMuted_ = false;
    int instrumentPatch_ = 0;
    bool reverbOn_ = false;
    double reverbRoomSize_ = 0.35, reverbDamp_ = 0.6, reverbMix_ = 0.2;
    int bufferFrames_ = 512;

    bool streamReady_ = false;
    bool reinitPending_ = false;
    std::optional<StreamId> streamSource_;
    std::optional<VoiceHandle> streamHandle_;
    std::unique_ptr<StreamRenderer> renderer_;
    double endSeconds_ = 0.0;
    bool clockRunning_ = false;
    QTimer positionTimer_;
    QTimer refillTimer_;

    QSet<int> auditionHeld_;
    std::optional<StreamId> auditionSource_;
    std::optional<VoiceHandle> auditionHandle_;
    std::unique_ptr<PendingTimer> auditionTimer_;
    std::int64_t auditionFrames_ = 0;
    std::int64_t auditionSilentFrames_ = 0;
    bool auditionFeeding_ = false;
    std::int64_t auditionSilentFed_ = 0;
    QList<int> previewKeys_;
    quint64 previewGeneration_ = 0;
    std::unique_ptr<PendingTimer> previewRelease_;

  public:
    // Releases a key on the audition channel and forgets it as held (auditions, previews, bar previews).
    void releaseAuditionKey(int key);
};

} // namespace cv
