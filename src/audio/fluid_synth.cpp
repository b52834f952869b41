// The SoundFont synthesiser on FluidSynth 2: no audio driver; blocks are rendered on request.
#include "audio/sound_font_memory.h"
#include "audio/sound_font_synth.h"

#include <QDebug>
#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fluidsynth.h>
#include <mutex>

namespace cv {
namespace {

// MIDI channel 10, counted from zero.
constexpr int kPercussionChannel = 9;
constexpr int kChannels = 16;
// The most frames asked of FluidSynth in one call, and the size of both float buffers.
constexpr int kRenderChunk = 4096;

void logToQt(int level, const char* message, void*) {
    // Lower levels are more severe, so this passes panics, errors and warnings.
    if (level <= FLUID_WARN) qWarning().noquote() << "[AudioEngine] FluidSynth:" << message;
}

void installLogging() {
    // FluidSynth's log functions apply to the whole process, while several synthesisers may be
    // created, possibly on different threads. Info and debug messages are dropped by the null
    // functions.
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, logToQt, nullptr);
        fluid_set_log_function(FLUID_ERR, logToQt, nullptr);
        fluid_set_log_function(FLUID_WARN, logToQt, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

// File callbacks that serve registered byte arrays from memory and everything else from disk.
struct Handle {
    // Set for a file on disk; null means the handle reads from the byte array.
    std::FILE* file = nullptr;
    // A copy that shares its data by reference count, so a large SoundFont is not duplicated for
    // each handle.
    QByteArray bytes;
    // Stays between 0 and the array's size: readCb and seekCb refuse anything that would leave
    // this range.
    fluid_long_long_t pos = 0;
};

void* openCb(const char* name) {
    // The registry is asked first, so a registered name wins over a file of the same name. A null
    // result tells FluidSynth that opening failed.
    if (auto bytes = registeredSoundFontBytes(name)) {
        auto* h = new Handle;
        h->bytes = *bytes;
        return h;
    }
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return nullptr;
    auto* h = new Handle;
    h->file = f;
    return h;
}

int readCb(void* buf, fluid_long_long_t count, void* handle) {
    auto* h = static_cast<Handle*>(handle);
    // Checked before the casts to size_t, where a negative count would become a huge one.
    if (count < 0) return FLUID_FAILED;
    if (h->file) {
        return std::fread(buf, 1, static_cast<size_t>(count), h->file) == static_cast<size_t>(count)
                   ? FLUID_OK
                   : FLUID_FAILED;
    }
    // A read is delivered whole or not at all: with 100 bytes and position 90, asking for 20 fails
    // and the position stays at 90.
    if (h->pos + count > h->bytes.size()) return FLUID_FAILED;
    std::copy_n(h->bytes.constData() + h->pos, count, static_cast<char*>(buf));
    h->pos += count;
    return FLUID_OK;
}

int seekCb(void* handle, fluid_long_long_t offset, int origin) {
    auto* h = static_cast<Handle*>(handle);
    if (h->file) return fseeko(h->file, static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
    fluid_long_long_t base = 0;
    if (origin == SEEK_CUR)
        base = h->pos;
    else if (origin == SEEK_END)
        base = h->bytes.size();
    else if (origin != SEEK_SET)
        return FLUID_FAILED;
    const fluid_long_long_t target = base + offset;
    // The end itself is a valid target, so seeking there and asking for the position yields the
    // size.
    if (target < 0 || target > h->bytes.size()) return FLUID_FAILED;
    h->pos = target;
    return FLUID_OK;
}

fluid_long_long_t tellCb(void* handle) {
    auto* h = static_cast<Handle*>(handle);
    if (h->file) return static_cast<fluid_long_long_t>(ftello(h->file));
    return h->pos;
}

int closeCb(void* handle) {
    auto* h = static_cast<Handle*>(handle);
    const int rc = h->file && std::fclose(h->file) != 0 ? FLUID_FAILED : FLUID_OK;
    // The handle is freed even if closing the file failed, as FluidSynth does not use it again.
    delete h;
    return rc;
}

class FluidSoundFontSynth final : public SoundFontSynth {
  public:
    // Settings are filled in before the synthesiser is created from them. If the constructor
    // throws, the destructor does not run, so each failure path frees what exists by then.
    FluidSoundFontSynth(const SoundFontSource& source, const SynthOptions& options) {
        installLogging();
        settings_ = new_fluid_settings();
        if (!settings_) throw SoundFontError("FluidSynth settings could not be created");
        fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
        fluid_settings_setint(settings_, "synth.polyphony", std::max(1, options.polyphony));
        fluid_settings_setnum(settings_, "synth.gain", kSynthGain);
        fluid_settings_setint(settings_, "synth.reverb.active", options.reverb ? 1 : 0);
        fluid_settings_setint(settings_, "synth.chorus.active", options.chorus ? 1 : 0);
        // Samples are read when a preset is selected, not all at load: the General MIDI SoundFont's
        // 148 MB would otherwise stay resident while a song uses a few instruments. FluidSynth shares
        // the samples it read between the synthesisers of the process.
        fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
        synth_ = new_fluid_synth(settings_);
        if (!synth_) {
            delete_fluid_settings(settings_);
            throw SoundFontError("FluidSynth could not be created");
        }
        // FluidSynth's own SoundFont loader with its file access replaced. It has to be added
        // before the load below, otherwise a name registered in memory would not reach openCb.
        fluid_sfloader_t* loader = new_fluid_defsfloader(settings_);
        fluid_sfloader_set_callbacks(loader, openCb, readCb, seekCb, tellCb, closeCb);
        fluid_synth_add_sfloader(synth_, loader); // the synth owns the loader from here

        const QByteArray name = source.loaderName();
        // An empty loader name counts as a failed load. The last argument makes FluidSynth
        // reassign the channels' presets to the new SoundFont.
        sfontId_ = name.isEmpty() ? FLUID_FAILED : fluid_synth_sfload(synth_, name.constData(), 1);
        fluid_sfont_t* sfont =
            sfontId_ == FLUID_FAILED ? nullptr : fluid_synth_get_sfont_by_id(synth_, sfontId_);
        if (!sfont) {
            release();
            throw SoundFontError(
                source.isFile()
                    ? QStringLiteral("SoundFont could not be loaded: %1").arg(source.path()).toStdString()
                    : std::string("SoundFont could not be loaded from memory"));
        }
        // The list keeps the SoundFont's iteration order, and its positions are the indices that
        // selectPreset takes.
        fluid_sfont_iteration_start(sfont);
        while (fluid_preset_t* p = fluid_sfont_iteration_next(sfont)) {
            presets_.append({QString::fromUtf8(fluid_preset_get_name(p)), fluid_preset_get_banknum(p),
                             fluid_preset_get_num(p)});
        }
        if (presets_.isEmpty()) {
            release();
            throw SoundFontError("SoundFont has no presets");
        }
    }

    ~FluidSoundFontSynth() override { release(); }

    const QList<SoundFontPreset>& presets() const override { return presets_; }

    void selectPreset(int channel, int presetIndex) override {
        // A channel or index out of range is ignored and leaves the current preset in place.
        if (channel < 0 || channel >= kChannels || presetIndex < 0 || presetIndex >= presets_.size()) return;
        const auto& p = presets_[presetIndex];
        int bank = p.bank;
        // FluidSynth looks for drum kits from bank 128 on, so on the percussion channel bank 0
        // becomes 128, while 128 stays as it is.
        if (channel == kPercussionChannel && bank < 128) bank += 128;
        if (fluid_synth_program_select(synth_, channel, sfontId_, bank, p.program) != FLUID_OK) {
            qWarning().noquote() << "[AudioEngine] Preset nicht verfügbar: Kanal" << channel << "Bank" << bank
                                 << "Programm" << p.program;
        }
    }

    void noteOn(int channel, int key, int velocity) override {
        if (!valid(channel, key)) return;
        // In MIDI a note-on with velocity 0 means a release, so the lowest velocity passed on is
        // 1.
        fluid_synth_noteon(synth_, channel, key, std::clamp(velocity, 1, 127));
    }

    void noteOff(int channel, int key) override {
        if (!valid(channel, key)) return;
        fluid_synth_noteoff(synth_, channel, key);
    }

    void allNotesOff(int channel) override {
        if (channel >= kChannels) return;
        // Releases the notes, which then fade out by their envelopes. A negative channel means all
        // channels.
        fluid_synth_all_notes_off(synth_, channel < 0 ? -1 : channel);
    }

    void allSoundsOff(int channel) override {
        if (channel >= kChannels) return;
        // Silences the voices at once, without their release phase; negative again stands for all
        // channels.
        fluid_synth_all_sounds_off(synth_, channel < 0 ? -1 : channel);
    }

    void render(int16_t* out, int frames) override {
        while (frames > 0) {
            // Longer requests are split to fit the float buffers: 10,000 frames become 4096, 4096
            // and 1808.
            const int n = std::min(frames, kRenderChunk);
            // Each side goes to its own buffer, starting at index 0 with a step of 1.
            fluid_synth_write_float(synth_, n, left_.data(), 0, 1, right_.data(), 0, 1);
            for (int i = 0; i < n; ++i) {
                // Mono is the mean of both sides, so nothing panned clips that did not before.
                const float v = (left_[i] + right_[i]) * 0.5f * 32767.0f;
                // Limited before the conversion, since a value beyond 16 bits would not survive
                // it: 1.2 on both sides gives about 39,320 and is written as 32,767.
                out[i] = static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
            }
            out += n;
            frames -= n;
        }
    }

  private:
    static bool valid(int channel, int key) {
        return channel >= 0 && channel < kChannels && key >= 0 && key <= 127;
    }

    void release() {
        // The synthesiser goes before the settings it was created from. Both pointers are cleared,
        // so a further call does nothing.
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
        synth_ = nullptr;
        settings_ = nullptr;
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    // Names the loaded SoundFont when a preset is selected.
    int sfontId_ = FLUID_FAILED;
    QList<SoundFontPreset> presets_;
    // Sized with the synthesiser: rendering on the audio thread never allocates.
    std::array<float, kRenderChunk> left_{}, right_{};
};

} // namespace

// A SoundFont that cannot be loaded or has no presets reaches the caller as SoundFontError; a null
// pointer is not returned.
std::unique_ptr<SoundFontSynth> createSoundFontSynth(const SoundFontSource& source, SynthOptions options) {
    return std::make_unique<FluidSoundFontSynth>(source, options);
}

} // namespace cv
