/*
 * Converts a song and its optional editor settings to JSON text and back. Encoding streams both
 * into one string through a JsonTextWriter. Decoding is split in two independent calls that each
 * parse the whole text: decode checks the envelope and hands the song object to songFromJson,
 * while decodeEditorState picks out the settings. Problems with the envelope end decode with an
 * exception, but unusable settings merely come back as none, so they cannot keep a song from
 * opening.
 */
#include "model/cvt_file.h"

#include "model/number_format.h"
#include "model/song_bounds.h"
#include "model/song_json.h"

#include <cmath>

namespace cv {

namespace {

// Unset fields are left out altogether, which keeps "not stated" distinct from a stored false or
// zero when the file is read again.
void writeEditorState(JsonTextWriter& w, const CvtEditorState& e) {
    w.beginObject();
    if (e.subdivisionsPerBeat) w.member("subdivisionsPerBeat", *e.subdivisionsPerBeat);
    if (e.metronomeOn) w.member("metronomeOn", *e.metronomeOn);
    if (e.autoChordOn) w.member("autoChordOn", *e.autoChordOn);
    if (e.countInBars) w.member("countInBars", *e.countInBars);
    if (e.globalModus) w.member("globalModus", *e.globalModus);
    if (e.showNotationInModeA) w.member("showNotationInModeA", *e.showNotationInModeA);
    if (e.showNotationInModeB) w.member("showNotationInModeB", *e.showNotationInModeB);
    if (e.slashesActive) w.member("slashesActive", *e.slashesActive);
    if (e.instrumentPatch) w.member("instrumentPatch", *e.instrumentPatch);
    if (e.zoomLevel) w.member("zoomLevel", *e.zoomLevel);
    if (e.zoomFitMode) w.member("zoomFitMode", *e.zoomFitMode);
    w.endObject();
}

// Opening a song writes these values into the user's preferences: each is brought into what the
// program's own controls offer, and one they cannot express counts as not stated.
CvtEditorState editorStateFromJson(JsonValue j) {
    using namespace json_read;
    CvtEditorState e;
    if (const auto grid = number(j, "subdivisionsPerBeat"))
        e.subdivisionsPerBeat = boundedGridSubdivisions(*grid);
    e.metronomeOn = boolean(j, "metronomeOn");
    e.autoChordOn = boolean(j, "autoChordOn");
    if (const auto bars = number(j, "countInBars")) e.countInBars = boundedCountInBars(*bars, 1.0);
    e.globalModus = text(j, "globalModus");
    // The field stays plain text, so the name is checked here and dropped if no SongModus carries
    // it.
    if (e.globalModus && !enumFromName<SongModus>(*e.globalModus)) e.globalModus.reset();
    e.showNotationInModeA = boolean(j, "showNotationInModeA");
    e.showNotationInModeB = boolean(j, "showNotationInModeB");
    e.slashesActive = boolean(j, "slashesActive");
    if (const auto patch = integer(j, "instrumentPatch")) e.instrumentPatch = boundedInstrumentPatch(*patch);
    if (const auto zoom = number(j, "zoomLevel")) e.zoomLevel = boundedZoomLevel(*zoom);
    e.zoomFitMode = boolean(j, "zoomFitMode");
    return e;
}

JsonDocument parse(const QString& text) {
    return JsonDocument::parse(text.toStdString());
}

} // namespace

// Asks whether a value is present, not what it is: metronomeOn holding false counts as set. A
// field missing from this list would not be saved when it is the only one set.
bool CvtEditorState::anySet() const {
    return subdivisionsPerBeat || metronomeOn || autoChordOn || countInBars || globalModus ||
           showNotationInModeA || showNotationInModeB || slashesActive || instrumentPatch || zoomLevel ||
           zoomFitMode;
}

// The message is held twice: as UTF-8 for what() and as a QString for message().
SongFormatError::SongFormatError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString CvtFile::encode(const Song& song, const std::optional<CvtEditorState>& editorState) {
    // The writer appends to this string, so it has to outlive w. A song of 100 bars reserves 1024
    // + 140000 bytes.
    std::string text;
    // About 1.3 kB a bar with notes, chords and lyrics: one allocation for most songs.
    text.reserve(1024 + 1400 * static_cast<std::size_t>(song.bars.size()));
    JsonTextWriter w(text);
    w.beginObject();
    w.member("formatVersion", formatVersion);
    w.member("appVersion", CV_APP_VERSION);
    w.key("song");
    writeJson(w, song);
    // Without any set field the key is omitted, so the file has no empty editorState object.
    if (editorState && editorState->anySet()) {
        w.key("editorState");
        writeEditorState(w, *editorState);
    }
    w.endObject();
    return QString::fromStdString(text);
}

SongPtr CvtFile::decode(const QString& text) {
    const JsonDocument doc = parse(text);
    if (!doc.ok()) {
        throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein JSON): ") +
                              QString::fromStdString(doc.error()));
    }
    const JsonValue top = doc.root();
    if (!top.isObject())
        throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein JSON-Objekt am Top-Level)"));
    const std::optional<int> version = json_read::integer(top, "formatVersion");
    if (!version) throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein formatVersion-Feld)"));
    // Tested before the song is touched, so a file from a newer format gets the advice to update
    // rather than an error about its contents. Lower numbers go on to the same reader.
    if (*version > formatVersion) {
        throw SongFormatError(QStringLiteral("Unbekannte Song-Format-Version ") + QString::number(*version) +
                              QStringLiteral(": App-Version aktualisieren"));
    }
    const JsonValue song = top.member("song");
    if (!song.isObject()) throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein song-Objekt)"));
    return songFromJson(song);
}

std::optional<CvtEditorState> CvtFile::decodeEditorState(const QString& text) {
    const JsonDocument doc = parse(text);
    const JsonValue state = doc.root().member("editorState");
    if (!state.isObject()) return std::nullopt;
    try {
        return editorStateFromJson(state);
    } catch (const std::exception&) {
        // One value that makes the reader throw discards the whole group, including fields already
        // read.
        return std::nullopt;
    }
}

} // namespace cv
