#include "model/cvt_file.h"

#include "model/number_format.h"
#include "model/song_bounds.h"
#include "model/song_json.h"

#include <cmath>

namespace cv {

using nlohmann::json;

namespace {

OrderedJson editorStateJson(const CvtEditorState& e) {
    OrderedJson j = OrderedJson::object();
    if (e.subdivisionsPerBeat) j["subdivisionsPerBeat"] = *e.subdivisionsPerBeat;
    if (e.metronomeOn) j["metronomeOn"] = *e.metronomeOn;
    if (e.autoChordOn) j["autoChordOn"] = *e.autoChordOn;
    if (e.countInBars) j["countInBars"] = *e.countInBars;
    if (e.globalModus) j["globalModus"] = e.globalModus->toStdString();
    if (e.showNotationInModeA) j["showNotationInModeA"] = *e.showNotationInModeA;
    if (e.showNotationInModeB) j["showNotationInModeB"] = *e.showNotationInModeB;
    if (e.slashesActive) j["slashesActive"] = *e.slashesActive;
    if (e.instrumentPatch) j["instrumentPatch"] = *e.instrumentPatch;
    if (e.zoomLevel) j["zoomLevel"] = *e.zoomLevel;
    if (e.zoomFitMode) j["zoomFitMode"] = *e.zoomFitMode;
    return j;
}

// Opening a song writes these values into the user's preferences: each is brought into what the
// program's own controls offer, and one they cannot express counts as not stated.
CvtEditorState editorStateFromJson(const json& j) {
    using namespace json_read;
    CvtEditorState e;
    if (const auto grid = number(j, "subdivisionsPerBeat"))
        e.subdivisionsPerBeat = boundedGridSubdivisions(*grid);
    e.metronomeOn = boolean(j, "metronomeOn");
    e.autoChordOn = boolean(j, "autoChordOn");
    if (const auto bars = number(j, "countInBars")) e.countInBars = boundedCountInBars(*bars, 1.0);
    e.globalModus = text(j, "globalModus");
    if (e.globalModus && !enumFromName<SongModus>(*e.globalModus)) e.globalModus.reset();
    e.showNotationInModeA = boolean(j, "showNotationInModeA");
    e.showNotationInModeB = boolean(j, "showNotationInModeB");
    e.slashesActive = boolean(j, "slashesActive");
    if (const auto patch = integer(j, "instrumentPatch")) e.instrumentPatch = boundedInstrumentPatch(*patch);
    if (const auto zoom = number(j, "zoomLevel")) e.zoomLevel = boundedZoomLevel(*zoom);
    e.zoomFitMode = boolean(j, "zoomFitMode");
    return e;
}

void writeString(std::string& out, const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Two spaces per level, one member or element per line, "[]" and "{}" when empty. Reals are
// written by shortestReal: the JSON library's own number output is not always the shortest.
void writeValue(std::string& out, const OrderedJson& v, int depth) {
    const auto newline = [&](int level) {
        out += '\n';
        out.append(static_cast<std::size_t>(2 * level), ' ');
    };
    switch (v.type()) {
    case OrderedJson::value_t::object: {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : v.items()) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            writeString(out, key);
            out += ": ";
            writeValue(out, member, depth + 1);
        }
        newline(depth);
        out += '}';
        return;
    }
    case OrderedJson::value_t::array: {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const OrderedJson& element : v) {
            if (!first) out += ',';
            first = false;
            newline(depth + 1);
            writeValue(out, element, depth + 1);
        }
        newline(depth);
        out += ']';
        return;
    }
    case OrderedJson::value_t::string:
        writeString(out, v.get_ref<const std::string&>());
        return;
    case OrderedJson::value_t::boolean:
        out += v.get<bool>() ? "true" : "false";
        return;
    case OrderedJson::value_t::number_integer:
        out += std::to_string(v.get<std::int64_t>());
        return;
    case OrderedJson::value_t::number_unsigned:
        out += std::to_string(v.get<std::uint64_t>());
        return;
    case OrderedJson::value_t::number_float: {
        const double d = v.get<double>();
        out += std::isfinite(d) ? shortestReal(d) : std::string("null");
        return;
    }
    default:
        out += "null";
        return;
    }
}

// Parses without exceptions; nlohmann's parser keeps its own depth stack, so deep nesting
// costs memory, not native stack.
json parse(const QString& text, std::string* error) {
    const QByteArray utf8 = text.toUtf8();
    try {
        return json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const json::exception& e) {
        if (error) *error = e.what();
        return json(json::value_t::discarded);
    }
}

} // namespace

bool CvtEditorState::anySet() const {
    return subdivisionsPerBeat || metronomeOn || autoChordOn || countInBars || globalModus ||
           showNotationInModeA || showNotationInModeB || slashesActive || instrumentPatch || zoomLevel ||
           zoomFitMode;
}

SongFormatError::SongFormatError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString CvtFile::encode(const Song& song, const std::optional<CvtEditorState>& editorState) {
    OrderedJson top = OrderedJson::object();
    top["formatVersion"] = formatVersion;
    top["appVersion"] = CV_APP_VERSION;
    top["song"] = toJson(song);
    if (editorState && editorState->anySet()) top["editorState"] = editorStateJson(*editorState);
    std::string text;
    writeValue(text, top, 0);
    return QString::fromStdString(text);
}

SongPtr CvtFile::decode(const QString& text) {
    std::string error;
    const json top = parse(text, &error);
    if (top.is_discarded()) {
        throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein JSON): ") +
                              QString::fromStdString(error));
    }
    if (!top.is_object())
        throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein JSON-Objekt am Top-Level)"));
    const std::optional<int> version = json_read::integer(top, "formatVersion");
    if (!version) throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein formatVersion-Feld)"));
    if (*version > formatVersion) {
        throw SongFormatError(QStringLiteral("Unbekannte Song-Format-Version ") + QString::number(*version) +
                              QStringLiteral(": App-Version aktualisieren"));
    }
    const auto song = top.find("song");
    if (song == top.end() || !song->is_object()) {
        throw SongFormatError(QStringLiteral("Ungültige Song-Datei (kein song-Objekt)"));
    }
    return songFromJson(*song);
}

std::optional<CvtEditorState> CvtFile::decodeEditorState(const QString& text) {
    const json top = parse(text, nullptr);
    if (!top.is_object()) return std::nullopt;
    const auto state = top.find("editorState");
    if (state == top.end() || !state->is_object()) return std::nullopt;
    try {
        return editorStateFromJson(*state);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace cv
