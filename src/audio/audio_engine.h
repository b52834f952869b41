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
#include "model/song.h"
#include "settings/chord_voicing_style.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

namespace cv {

inline constexpr int kFeedThresholdIdle = 1575;
inline constexpr int kFeedThresholdPlaying = 4410;
inline constexpr std::int64_t kStreamMaxBytes = 1'270'080'000; // four hours
inline constexpr double kStreamBufferingSeconds = 0.5;
inline constexpr double kStreamLeadSeconds = 3.0;

// What the engine plays through; every part left empty gets the real one (SDL devices, the
// application's SoundFont, a steady clock, the system's random numbers).
struct AudioEngineParts {
    std::unique_ptr<StreamingAudioEngine> streaming;
    std::unique_ptr<PcmSoundOutput> fedOutput;
    std::unique_ptr<PlaybackClock> clock;
    std::unique_ptr<RandomSource> random;
    std::optional<SoundFontSource> soundFont;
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

    // Readiness: loads the SoundFont and sets both outputs up, once; prints a failure.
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
    void setReverb(bool on, double roomSize, double damp, double mix);
    void setBufferFrames(int frames);
    int bufferFrames() const { return bufferFrames_; }

    // One tick of the streamed playback's timers (every 250 ms and every 16 ms).
    void refillTick();
    void positionTick();
    // The fed output's request for one more block.
    void onFeed();

    // For the audition and preview code that shares the engine's synthesisers and outputs.
    SoundFontSynth* playbackSynth() const { return synth_.get(); }
    SoundFontSynth* auditionSynth() const { return auditionSynth_.get(); }

  signals:
    void changed();
    void positionChanged(double position);
    void unavailableChanged(bool unavailable);

  private:
    void ensureReady();
    void applyInstrument();
    void publishPosition(double value);
    void setFeedThresholdTo(int frames);
    void startStreamingPlayback();
    void startFedPlayback();
    void pushChunk(const QByteArray& bytes);
    void rebuildLoopEvents();
    void initStreaming();
    void reinitStreaming();
    void applyReverb();
    void setUnavailable(bool value);
    DispatchRules liveRules() const;
    double clockSeconds() const;

    std::unique_ptr<StreamingAudioEngine> streamingAudio_;
    std::unique_ptr<PcmSoundOutput> fedOutput_;
    std::unique_ptr<PlaybackClock> clock_;
    std::unique_ptr<RandomSource> random_;
    std::optional<SoundFontSource> soundFont_;

    bool ready_ = false;
    bool fedSetUp_ = false;
    bool fedStarted_ = false;
    std::unique_ptr<SoundFontSynth> synth_;
    std::unique_ptr<SoundFontSynth> auditionSynth_;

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
};

} // namespace cv
