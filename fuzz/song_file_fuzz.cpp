// Song-file text: any input either decodes or throws a format error; what decodes encodes to a text
// that decodes again, and encoding that gives the same text. The song file's JSON reader accepts
// exactly what a reference parser accepts.
#include "fuzz_support.h"
#include "model/cvt_file.h"
#include "model/json_reader.h"
#include "model/song_json.h"

#include <nlohmann/json.hpp>

using namespace cv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (JsonDocument::parse(bytes).ok() != nlohmann::json::accept(bytes))
        fuzz::fail("the JSON reader and the reference disagree",
                   QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));

    SongPtr song;
    try {
        song = CvtFile::decode(fuzz::textOf(data, size));
    } catch (const SongFormatError&) {
        return 0;
    } catch (const SongTypeError&) {
        return 0;
    }
    (void)CvtFile::decodeEditorState(fuzz::textOf(data, size));

    const QString first = CvtFile::encode(*song);
    SongPtr again;
    try {
        again = CvtFile::decode(first);
    } catch (const std::exception& e) {
        fuzz::fail(e.what(), first);
    }
    const QString second = CvtFile::encode(*again);
    if (second != first) fuzz::fail("encode, decode, encode changed the text", first, second);
    return 0;
}
