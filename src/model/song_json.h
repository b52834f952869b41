#pragma once
// The JSON form of the song records, as the song file stores them. Writing keeps the key order
// and leaves out keys whose value is the default; reading takes defaults for absent or null keys.

#include "model/json_reader.h"
#include "model/json_text_writer.h"
#include "model/song.h"
#include "model/song_bounds.h"

#include <QString>
#include <stdexcept>

namespace cv {

// A value of the wrong kind or a missing required key. Not a format error: the page shows
// only format errors, but neither kind ends the program.
class SongTypeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Each record as the song file writes it.
void writeJson(JsonTextWriter& w, const Song& song);
void writeJson(JsonTextWriter& w, const Bar& bar);
void writeJson(JsonTextWriter& w, const ChordBar& chordBar);
void writeJson(JsonTextWriter& w, const Note& note);
void writeJson(JsonTextWriter& w, const VoltaPair& group);
void writeJson(JsonTextWriter& w, const VoltaEnding& ending);
void writeJson(JsonTextWriter& w, const FreeTextAnnotation& text);

// Each throws SongTypeError on a value of the wrong kind or a missing required key.
SongPtr songFromJson(JsonValue j);
BarPtr barFromJson(JsonValue j);
ChordBar chordBarFromJson(JsonValue j);
Note noteFromJson(JsonValue j);
VoltaPairPtr voltaPairFromJson(JsonValue j);
VoltaEndingPtr voltaEndingFromJson(JsonValue j);
FreeTextPtr freeTextFromJson(JsonValue j);

// Readers shared with the editor settings.
namespace json_read {
// Absent or null: none; a number: its value; anything else: SongTypeError. Non-finite numbers
// count as the wrong kind, since they cannot be written back.
std::optional<double> number(JsonValue obj, const char* key);
std::optional<int> integer(JsonValue obj, const char* key); // real cut towards zero, saturating
std::optional<bool> boolean(JsonValue obj, const char* key);
// A text longer than `maxLength` UTF-16 code units is cut (never inside a surrogate pair).
std::optional<QString> text(JsonValue obj, const char* key, qsizetype maxLength = kMaxTextLength);
} // namespace json_read

} // namespace cv
