/*
 * Gives each SoundFont source a name the synthesiser can open, and turns program numbers into
 * preset indices. Copies of a byte source share one registration, which ends with the last copy.
 */
#include "audio/sound_font_synth.h"

#include <QFile>
#include <QFileInfo>

#include "audio/sound_font_memory.h"

namespace cv {

struct SoundFontSource::MemoryEntry {
    QByteArray key;
    explicit MemoryEntry(const QByteArray& bytes) : key(registerSoundFontBytes(bytes)) {}
    ~MemoryEntry() { unregisterSoundFontBytes(key); }
    // A copy would unregister the same key a second time, while the other still needs it.
    MemoryEntry(const MemoryEntry&) = delete;
    MemoryEntry& operator=(const MemoryEntry&) = delete;
};

SoundFontSource SoundFontSource::fromFile(const QString& path) {
    SoundFontSource s;
    // Absolute, so a path can never be mistaken for a key of the in-memory table.
    s.path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    return s;
}

SoundFontSource SoundFontSource::fromBytes(const QByteArray& bytes) {
    SoundFontSource s;
    s.memoryKey_ = std::make_shared<MemoryEntry>(bytes);
    return s;
}

QByteArray SoundFontSource::loaderName() const {
    return memoryKey_ ? memoryKey_->key : QFile::encodeName(path_);
}

int presetIndexForPatch(const QList<SoundFontPreset>& presets, int patch) {
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const auto& p = presets[i];
        // With bank/program pairs 0/0, 0/40 and 128/0, patch 40 gives index 1 and patch 130 gives
        // 2.
        const bool match = patch < 128 ? (p.bank == 0 && p.program == patch) : p.bank > 127;
        if (match) return static_cast<int>(i);
    }
    // An empty list also ends here; selectPreset() ignores an index out of range.
    return 0;
}

void selectClickKit(SoundFontSynth& synth) {
    synth.selectPreset(9, 0);
}

void applyInstrument(SoundFontSynth& synth, int patch) {
    const int index = presetIndexForPatch(synth.presets(), patch);
    for (int channel : {0, 1, 3})
        synth.selectPreset(channel, index);
}

} // namespace cv
