// MusicXML text: any input either imports or throws a format error; an imported song exports to a
// document that imports again.
#include "export/musicxml_export.h"
#include "fuzz_support.h"
#include "io/musicxml_import.h"

using namespace cv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SongPtr song;
    try {
        song = MusicXmlImport::decode(fuzz::textOf(data, size));
    } catch (const SongFormatError&) {
        return 0;
    }
    const QString exported = MusicXmlExport::encode(*song);
    try {
        (void)MusicXmlImport::decode(exported);
    } catch (const std::exception& e) {
        fuzz::fail(e.what(), exported);
    }
    return 0;
}
