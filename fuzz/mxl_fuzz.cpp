// Compressed MusicXML (".mxl") bytes: any input either unpacks and imports or throws a format error.
#include "fuzz_support.h"
#include "io/musicxml_archive.h"
#include "io/musicxml_import.h"

using namespace cv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)MusicXmlImport::decode(mxlEntpacken(fuzz::bytesOf(data, size)));
    } catch (const SongFormatError&) {
    }
    return 0;
}
