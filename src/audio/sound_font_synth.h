#pragma once
// The SoundFont synthesiser as the audio code sees it: load a SoundFont, choose presets per
// channel, play notes and render 16-bit mono blocks at 44,100 Hz. The FluidSynth adapter
// (fluid_synth.h) is the one implementation; playback code only talks to this interface.

#include "audio/playback/audio_format.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace cv {

// A SoundFont that cannot be read (missing file, not an SF2, damaged).
class SoundFontError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SoundFontPreset {
    QString name;
    int bank = 0;
    int program = 0;
    friend bool operator==(const SoundFontPreset&, const SoundFontPreset&) = default;
};

// Where a SoundFont comes from: a file, or bytes already in memory. Copies share the bytes, so
// synthesisers made from one source share one loaded set of samples.
class SoundFontSource {
  public:
    static SoundFontSource fromFile(const QString& path);
    static SoundFontSource fromBytes(const QByteArray& bytes);

    bool isFile() const { return !memoryKey_; }
    const QString& path() const { return path_; }
    // The name under which the synthesiser opens it: the path, or a key of the in-memory table.
    QByteArray loaderName() const;

  private:
    struct MemoryEntry;
    QString path_;
    std::shared_ptr<MemoryEntry> memoryKey_;
};

// The synthesiser's output gain, for playback and WAV export alike. FluidSynth's own 0.2 left a dense
// song of chords and melody peaking near -21 dBFS; at this gain it peaks near -3 dBFS.
inline constexpr double kSynthGain = 1.5;

struct SynthOptions {
    int polyphony = 64;
    bool reverb = true;
    bool chorus = true;
};

class SoundFontSynth {
  public:
    virtual ~SoundFontSynth() = default;

    // The presets in the order the SoundFont lists them (by bank, then program).
    virtual const QList<SoundFontPreset>& presets() const = 0;
    // Program change and bank select for the preset at this index of presets(); the percussion
    // channel 9 adds 128 to the bank. Out-of-range channels or indices do nothing.
    virtual void selectPreset(int channel, int presetIndex) = 0;
    virtual void noteOn(int channel, int key, int velocity) = 0;
    virtual void noteOff(int channel, int key) = 0;
    // Release every held note (normal release); channel -1 means all channels.
    virtual void allNotesOff(int channel = -1) = 0;
    // Cut every voice at once; channel -1 means all channels.
    virtual void allSoundsOff(int channel = -1) = 0;
    // Renders `frames` frames of 16-bit mono samples at kSampleRate into out.
    virtual void render(int16_t* out, int frames) = 0;
};

// Creates a synthesiser with this SoundFont loaded; throws SoundFontError when it cannot be read.
std::unique_ptr<SoundFontSynth> createSoundFontSynth(const SoundFontSource& source,
                                                     SynthOptions options = {});

// The preset that plays a General MIDI program: for patch < 128 the first preset of bank 0 with
// that program, for 128 and above the first drum kit (bank above 127); 0 when none matches.
int presetIndexForPatch(const QList<SoundFontPreset>& presets, int patch);

// Playback's channel set-up: the first preset on the percussion channel 9 (the General MIDI drum
// kit, for the clicks) and the instrument for chords, melody and auditions (channels 0, 1, 3).
void selectClickKit(SoundFontSynth& synth);
void applyInstrument(SoundFontSynth& synth, int patch);

} // namespace cv
