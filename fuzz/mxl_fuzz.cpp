// Compressed MusicXML (".mxl") bytes: any input either unpacks and imports or throws a format error.
// Mutated bytes rarely leave a readable container with XML inside, so half the mutations unpack the
// input, change one entry's text and pack it again (stored or compressed); the other half change the
// container's bytes themselves.
#include "fuzz_support.h"
#include "io/musicxml_archive.h"
#include "io/musicxml_import.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <zip.h>

using namespace cv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)MusicXmlImport::decode(mxlEntpacken(fuzz::bytesOf(data, size)));
    } catch (const SongFormatError&) {
    }
    return 0;
}

// libFuzzer's own mutation of plain bytes (the smoke driver provides one too).
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

struct MxlEntry {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The entries of a container, or nothing when the bytes are no readable container.
std::optional<std::vector<MxlEntry>> unpackEntries(const uint8_t* data, size_t size, size_t largest) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source) zip_source_free(source);
        return std::nullopt;
    }
    std::unique_ptr<zip_t, decltype(&zip_discard)> owned(archive, &zip_discard);
    std::vector<MxlEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count && i < 16; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!name || !file) return std::nullopt;
        MxlEntry entry{name, {}};
        uint8_t chunk[4096];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, chunk, sizeof chunk)) > 0 && entry.bytes.size() < largest)
            entry.bytes.insert(entry.bytes.end(), chunk, chunk + n);
        zip_fclose(file);
        if (n < 0) return std::nullopt;
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) return std::nullopt;
    return entries;
}

// The entries packed into a container, or nothing when it would not fit in `maxSize` bytes.
std::optional<std::vector<uint8_t>> packEntries(const std::vector<MxlEntry>& entries, bool compressed,
                                                size_t maxSize) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target) return std::nullopt;
    zip_source_keep(target);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> written(target, &zip_source_free);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (!archive) return std::nullopt;
    for (const MxlEntry& entry : entries) {
        zip_source_t* bytes = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index =
            bytes ? zip_file_add(archive, entry.name.c_str(), bytes, ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (bytes) zip_source_free(bytes);
            zip_discard(archive);
            return std::nullopt;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return std::nullopt;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size > maxSize ||
        zip_source_open(target) != 0)
        return std::nullopt;
    std::vector<uint8_t> out(stat.size);
    const zip_int64_t read = zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    if (read != static_cast<zip_int64_t>(out.size())) return std::nullopt;
    return out;
}

// The entry whose text to change: a score more often than the container's description.
size_t pickEntry(const std::vector<MxlEntry>& entries, unsigned seed) {
    std::vector<size_t> scores;
    std::vector<size_t> others;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        const bool score =
            (name.ends_with(".xml") || name.ends_with(".musicxml")) && !name.starts_with("META-INF/");
        (score ? scores : others).push_back(i);
    }
    if (!scores.empty() && (others.empty() || seed % 4 != 0)) return scores[(seed / 4) % scores.size()];
    return others[(seed / 4) % others.size()];
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    if (seed % 2 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::optional<std::vector<MxlEntry>> entries = unpackEntries(data, size, 4 * maxSize);
    if (!entries) return LLVMFuzzerMutate(data, size, maxSize);
    MxlEntry& changed = (*entries)[pickEntry(*entries, seed / 2)];
    const size_t room = std::max<size_t>(changed.bytes.size() * 2, 1024);
    const size_t before = changed.bytes.size();
    changed.bytes.resize(room);
    changed.bytes.resize(LLVMFuzzerMutate(changed.bytes.data(), before, room));
    const std::optional<std::vector<uint8_t>> packed = packEntries(*entries, (seed / 8) % 2 == 0, maxSize);
    if (!packed) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, packed->data(), packed->size());
    return packed->size();
}
