// The song file's JSON reader against a reference parser (nlohmann's): the same texts accepted and
// refused, the same values with the same kinds of number, and hostile texts read without a crash.
#include "model/json_reader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <random>

using namespace cv;

namespace {

// The document's value as the reference parser would hold it (members with the same name: the
// last one counts, as there).
nlohmann::json asReference(JsonValue v) {
    using K = JsonValue::Kind;
    switch (v.kind()) {
    case K::absent:
        return nlohmann::json(nlohmann::json::value_t::discarded);
    case K::null:
        return nullptr;
    case K::boolean:
        return v.boolean();
    case K::unsignedInteger:
        return v.unsignedInteger();
    case K::integer:
        return v.integer();
    case K::real:
        return v.real();
    case K::string:
        return std::string(v.string());
    case K::array: {
        nlohmann::json out = nlohmann::json::array();
        for (const JsonValue e : v)
            out.push_back(asReference(e));
        return out;
    }
    case K::object: {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = v.begin(); it != v.end(); ++it)
            out[std::string(it.name())] = asReference(*it);
        return out;
    }
    }
    return {};
}

// Same value and, for numbers, the same kind (whole, unsigned whole or real).
bool sameKindsAndValues(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameKindsAndValues(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !sameKindsAndValues(*it, *other)) return false;
        }
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return std::memcmp(&x, &y, sizeof x) == 0; // -0.0 apart from 0.0
    }
    return a == b;
}

// Checks one text against the reference; an empty string when they agree.
std::string disagreement(const std::string& text) {
    const JsonDocument doc = JsonDocument::parse(text);
    nlohmann::json reference;
    bool referenceOk = true;
    try {
        reference = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        referenceOk = false;
    }
    if (doc.ok() != referenceOk)
        return referenceOk ? "refused what the reference reads: " + doc.error()
                           : "read what the reference refuses";
    if (!doc.ok()) return doc.error().empty() ? "refused without a message" : "";
    if (!sameKindsAndValues(asReference(doc.root()), reference)) return "a different value";
    return "";
}

} // namespace

TEST(JsonReader, AcceptsAndRefusesWhatTheReferenceDoes) {
    const char* cases[] = {
        // Values of every kind, and white space of every kind.
        "{}",
        "[]",
        " \t\r\n[ 1 , 2 ]\n",
        "true",
        "false",
        "null",
        "\"\"",
        "{\"a\": {\"b\": [null, {}]}}",
        // Numbers: whole ones within and beyond 64 bits, signed and not, reals, exponents.
        "0",
        "-0",
        "-0.0",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999",
        "1.5",
        "1e3",
        "1E+3",
        "2e-3",
        "-12.5e-1",
        "1e308",
        "1e-320",
        "1e-400",
        "4.9e-324",
        "0.1",
        "123456789012345678901234567890.5",
        // Numbers the grammar refuses or doubles cannot hold.
        "01",
        "-",
        "+1",
        "1.",
        ".5",
        "1e",
        "1e+",
        "- 1",
        "0x10",
        "1e400",
        "-1e400",
        "NaN",
        "Infinity",
        // Strings: escapes, surrogate pairs, UTF-8 of every length.
        R"("a\"b\\c\/d\b\f\n\r\t")",
        R"("\u0041\u00e9\u20AC")",
        R"("\ud83c\udfb5")",
        R"("\u0000")",
        "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5\"",
        // Strings refused: bad escapes, lone surrogates, control bytes, broken UTF-8.
        R"("\x")",
        R"("\u12")",
        R"("\u12G4")",
        R"("\ud83c")",
        R"("\ud83cx")",
        R"("\ud83c\u0041")",
        R"("\udfb5")",
        "\"a\tb\"",
        "\"a\nb\"",
        "\"\x7F\"",
        "\"\xC0\xAF\"",
        "\"\xE0\x80\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xC3\"",
        "\"\xFF\"",
        "\"abc",
        // Structure refused: trailing commas, missing colons, stray text, literals cut or misspelt.
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{1: 2}",
        "[1 2]",
        "{} x",
        "[",
        "]",
        "",
        " ",
        "tru",
        "nul",
        "True",
        "[true false]",
        "{\"a\":}",
        "[,1]",
        // Byte order marks: a whole one is skipped, a broken one is refused.
        "\xEF\xBB\xBF{}",
        "\xEF\xBB{}",
        "\xEF\xBB\xBF",
        " \xEF\xBB\xBF{}",
        // Members with the same name: the last counts.
        R"({"a": 1, "a": [2], "b": 3, "a": "x"})",
    };
    for (const char* c : cases)
        EXPECT_EQ(disagreement(c), "") << c;
    // A NUL byte inside a string, after the value, inside one and at the start.
    for (const std::string& withNul :
         {std::string("\"a\0b\"", 5), std::string("{}\0", 3), std::string("{}\0x", 4),
          std::string("[1,\0 2]", 7), std::string("\0", 1), std::string("12\0", 3)})
        EXPECT_EQ(disagreement(withNul), "") << withNul;
}

// A song file of every kind of value, cut at every length and with bytes changed, reads as the
// reference reads it, and no text makes the reader crash.
TEST(JsonReader, DamagedSongFilesReadAsTheReferenceReadsThem) {
    const std::string full = R"({
  "formatVersion": 1,
  "appVersion": "2.0.3",
  "song": {
    "title": "Gr\u00fc\u00df \"dich\"\n\t\ud83c\udfb5 \u0001",
    "tempoBpm": 96,
    "keySigFlats": -2,
    "bars": [
      {"chordBars": [{"startBeat": 0.0, "lengthBeats": 1.5, "chord": "Am7b5", "preExtension": 0.125}],
       "notes": [{"startBeat": 0.0, "lengthBeats": 0.3333333333333333, "pitchMidi": 69, "forcedAcc": -1},
                 {"startBeat": 1.0, "lengthBeats": 5e-1, "isRest": true}],
       "lyrics": "Über all 🎵", "sectionLabelOffset": {"dx": 1.5, "dy": -2.0}, "hidden": true},
      {"timeSigNum": 6, "timeSigDen": 8, "multiRestCount": null}
    ],
    "voltaPairs": [{"endings": [{"firstBar": 0, "lastBar": 1, "passes": [1, 2]}]}],
    "lineAutoChordNotes": {"2": "triad", "02": "root"}
  },
  "editorState": {"zoomLevel": 1.25, "zoomFitMode": false}
})";
    ASSERT_EQ(disagreement(full), "");
    for (std::size_t n = 0; n < full.size(); n += 3)
        ASSERT_EQ(disagreement(full.substr(0, n)), "") << n;
    std::mt19937 random(59);
    const char replacements[] = {'{', '}', '[', ']', ',', ':', '"', '\\', '0',
                                 '9', '-', '.', 'e', 'u', ' ', 'x', '\0'};
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = full;
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = replacements[random() % sizeof replacements];
        ASSERT_EQ(disagreement(damaged), "") << damaged;
    }
}

TEST(JsonReader, DeepNestingAndItsMessages) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const JsonDocument doc = JsonDocument::parse(deep);
    ASSERT_TRUE(doc.ok());
    JsonValue v = doc.root();
    int depth = 0;
    while (v.isArray() && v.size() == 1) {
        v = *v.begin();
        ++depth;
    }
    EXPECT_EQ(depth, 199999);
    EXPECT_TRUE(v.isArray() && v.size() == 0);

    const JsonDocument open = JsonDocument::parse(std::string(200000, '['));
    EXPECT_FALSE(open.ok());
    EXPECT_EQ(open.error(), "parse error at line 1, column 200001: unexpected end of input");
    const JsonDocument wrong = JsonDocument::parse("{\n  \"a\": 1,\n  \"b\" 2\n}");
    EXPECT_EQ(wrong.error(), "parse error at line 3, column 7: expected ':'");
    EXPECT_FALSE(wrong.root().isPresent());
}

TEST(JsonReader, MembersAndElementsInTheTextsOrder) {
    const JsonDocument doc =
        JsonDocument::parse(R"({"n": [3, -4, 5.5, "six", true, null], "o": {"x": {}, "y": 1}})");
    ASSERT_TRUE(doc.ok());
    const JsonValue n = doc.root().member("n");
    ASSERT_EQ(n.size(), 6u);
    std::vector<JsonValue::Kind> kinds;
    for (const JsonValue e : n)
        kinds.push_back(e.kind());
    using K = JsonValue::Kind;
    EXPECT_EQ(kinds,
              (std::vector<K>{K::unsignedInteger, K::integer, K::real, K::string, K::boolean, K::null}));
    std::vector<std::string> names;
    const JsonValue o = doc.root().member("o");
    for (auto it = o.begin(); it != o.end(); ++it)
        names.emplace_back(it.name());
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(o.member("y").integer(), 1);
    EXPECT_FALSE(o.member("z").isPresent());
    EXPECT_FALSE(n.member("x").isPresent()) << "an array has no members";
}
