#include "audio/sound_font_memory.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace cv {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, QByteArray> entries;
    std::uint64_t nextSerial = 1;
};

Table& table() {
    static Table t;
    return t;
}

} // namespace

QByteArray registerSoundFontBytes(const QByteArray& bytes) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // A serial rather than the buffer's address: the sample cache is keyed by this name, and
    // a later buffer at a reused address must not receive an earlier SoundFont's samples.
    const QByteArray name = "cvmem:" + QByteArray::number(static_cast<qulonglong>(t.nextSerial++));
    t.entries.emplace(name.toStdString(), bytes);
    return name;
}

void unregisterSoundFontBytes(const QByteArray& name) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.entries.erase(name.toStdString());
}

std::optional<QByteArray> registeredSoundFontBytes(const char* name) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find(name);
    if (it == t.entries.end()) return std::nullopt;
    return it->second;
}

} // namespace cv
