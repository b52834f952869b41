// Chord symbols to and from MusicXML harmony elements.
#include "io/musicxml_harmony.h"
#include "model/chord_syntax.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace cv;

namespace {

// A missing attribute gives "-", while an empty one gives an empty string, so text="" and no text
// at all look different in the result.
QString attrOrDash(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    return a ? QString::fromUtf8(a.value()) : QStringLiteral("-");
}

// In pugixml a child looked up on a missing node is again an empty node. Chained lookups such as
// bass, then bass-step, therefore need no check of their own and end here as "-".
QString textOrDash(const pugi::xml_node& node) {
    return node ? QString::fromUtf8(node.text().get()) : QStringLiteral("-");
}

// One harmony as "root alter | kind [text] | bass alter | offset"; "-" marks what is absent.
QString describe(const pugi::xml_node& h) {
    // Bb7/D comes out as "B -1 | dominant [7] | D - | -": the root is lowered by one semitone, the
    // bass has no alteration and there is no offset.
    return textOrDash(h.child("root").child("root-step")) + QLatin1Char(' ') +
           textOrDash(h.child("root").child("root-alter")) + QStringLiteral(" | ") +
           textOrDash(h.child("kind")) + QStringLiteral(" [") + attrOrDash(h.child("kind"), "text") +
           QStringLiteral("] | ") + textOrDash(h.child("bass").child("bass-step")) + QLatin1Char(' ') +
           textOrDash(h.child("bass").child("bass-alter")) + QStringLiteral(" | ") +
           textOrDash(h.child("offset"));
}

// Raw format adds no indentation or line breaks, so tests can compare the exact text, including
// the order of elements and attributes.
std::string serialized(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// Owns the document together with a handle into it. The measure is only valid while doc lives, so
// both have to stay in one object.
struct Written {
    pugi::xml_document doc;
    pugi::xml_node measure;
    // Counts every child of the measure, not just harmony elements, so a stray element of another
    // name makes a test fail as well.
    int harmonies() const {
        int n = 0;
        for ([[maybe_unused]] const pugi::xml_node h : measure.children())
            ++n;
        return n;
    }
};

// The object lives on the heap because the measure handle points into doc: returning the pointer
// leaves the document at its address. Each call starts with an empty measure, so whatever is in it
// afterwards came from write.
std::unique_ptr<Written> writeChord(const QString& chord, int offset = 0) {
    auto w = std::make_unique<Written>();
    w->measure = w->doc.append_child("measure");
    MusicXmlHarmony::write(w->measure, chord, offset);
    return w;
}

// Parses one harmony element and reads it. The document ends with this function, so only the chord
// text leaves it. Broken XML in a test row is reported with its text instead of passing as "no
// chord".
std::optional<QString> readXml(const char* xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    return MusicXmlHarmony::read(doc.child("harmony"));
}

// The note-name setting is global to ChordSyntax, and some tests end with it switched off. Setting
// it before and after each test keeps the result independent of the order in which tests run.
class MusicXmlHarmonyTest : public ::testing::Test {
  protected:
    void SetUp() override { ChordSyntax::setInternationalNoteNames(true); }
    void TearDown() override { ChordSyntax::setInternationalNoteNames(true); }
};

} // namespace

// The kind is only the nearest value MusicXML offers, while the text keeps the exact suffix.
// C7sus2 becomes dominant with the text "7sus2", and Cm7b5 and Cm9b5 share half-diminished. A
// plain major chord has no suffix and so no text attribute, and a natural root or bass has no
// alter element.
TEST_F(MusicXmlHarmonyTest, WriteMapsChordsToRootKindTextAndBass) {
    const struct {
        const char* chord;
        const char* expected;
    } cases[] = {
        {"Cmaj7", "C - | major-seventh [maj7] | - - | -"},
        {"C", "C - | major [-] | - - | -"},
        {"Bb7/D", "B -1 | dominant [7] | D - | -"},
        {"F#m7/C#", "F 1 | minor-seventh [m7] | C 1 | -"},
        {"C6/9", "C - | dominant-ninth [6/9] | - - | -"},
        {"C7sus4", "C - | suspended-fourth [7sus4] | - - | -"},
        {"Csus2", "C - | suspended-second [sus2] | - - | -"},
        {"C7sus2", "C - | dominant [7sus2] | - - | -"},
        {"Cm7b5", "C - | half-diminished [m7b5] | - - | -"},
        {"Cm9b5", "C - | half-diminished [m9b5] | - - | -"},
        {"Cmmaj7", "C - | major-minor [mmaj7] | - - | -"},
        {"Cdim", "C - | diminished [dim] | - - | -"},
        {"Cdim7", "C - | diminished-seventh [dim7] | - - | -"},
        {"Caug", "C - | augmented [aug] | - - | -"},
        {"Caug7", "C - | augmented-seventh [aug7] | - - | -"},
        {"Cadd9", "C - | major [add9] | - - | -"},
        {"Cmaj13", "C - | major-13th [maj13] | - - | -"},
        {"Cmaj9#11", "C - | major-11th [maj9#11] | - - | -"},
        {"Cmaj9", "C - | major-ninth [maj9] | - - | -"},
        {"Cmaj", "C - | major [maj] | - - | -"},
        {"Cmadd9", "C - | minor-ninth [madd9] | - - | -"},
        {"Cm13", "C - | minor-13th [m13] | - - | -"},
        {"Cm11", "C - | minor-11th [m11] | - - | -"},
        {"Cm6", "C - | minor-sixth [m6] | - - | -"},
        {"Cm", "C - | minor [m] | - - | -"},
        {"C13", "C - | dominant-13th [13] | - - | -"},
        {"C7#11", "C - | dominant-11th [7#11] | - - | -"},
        {"C9", "C - | dominant-ninth [9] | - - | -"},
        {"C7b5", "C - | dominant [7b5] | - - | -"},
        {"C6", "C - | major-sixth [6] | - - | -"},
        {"C5", "C - | power [5] | - - | -"},
        {"C7no5", "C - | dominant [7no5] | - - | -"},
        {"C/E", "C - | major [-] | E - | -"},
        {"Ebm/Gb", "E -1 | minor [m] | G -1 | -"},
    };
    for (const auto& c : cases) {
        const auto w = writeChord(QString::fromUtf8(c.chord));
        // Without this check a measure with two harmonies would pass, because child() returns only
        // the first.
        ASSERT_EQ(w->harmonies(), 1) << c.chord;
        EXPECT_EQ(describe(w->measure.child("harmony")), QString::fromUtf8(c.expected)) << c.chord;
    }
}

// The MusicXML schema fixes the order root, kind, bass, offset. describe() looks elements up by
// name and cannot see a wrong order, so the raw text is compared here.
TEST_F(MusicXmlHarmonyTest, WriteElementOrderAndOffset) {
    const auto plain = writeChord(QStringLiteral("Bb7/D"), 0);
    EXPECT_EQ(serialized(plain->measure.child("harmony")),
              "<harmony><root><root-step>B</root-step><root-alter>-1</root-alter></root>"
              "<kind text=\"7\">dominant</kind><bass><bass-step>D</bass-step></bass></harmony>");
    const auto shifted = writeChord(QStringLiteral("G7"), 6);
    // The offset is written as the number passed in, without conversion.
    EXPECT_EQ(serialized(shifted->measure.child("harmony").child("offset")), "<offset>6</offset>");
    EXPECT_FALSE(plain->measure.child("harmony").child("offset")) << "offset 0 writes no element";
}

// A no-chord mark still gets a root, because the element needs one. Its empty text keeps the C
// from being shown, and the kind "none" carries the meaning. The typed "n.c." is written in its
// normal form "N.C.".
TEST_F(MusicXmlHarmonyTest, WriteNoChordAndTextsWithoutHarmony) {
    const auto nc = writeChord(QStringLiteral("n.c."), 12);
    EXPECT_EQ(serialized(nc->measure.child("harmony")),
              "<harmony><root><root-step text=\"\">C</root-step></root><kind text=\"N.C.\">none</kind>"
              "<offset>12</offset></harmony>");

    // Nothing to write: blank, no root letter after normalising, and the product token, which has
    // no tones and would otherwise come out as a C major chord with the text "orvantis".
    for (const char* text : {"", "   ", "p", "/", "%", "X7", "Corvantis", "Corv antis"}) {
        // The measure has to stay without children: an empty harmony element would count as a
        // failure too.
        EXPECT_EQ(writeChord(QString::fromUtf8(text))->harmonies(), 0) << text;
    }
}

// The root step and the kind are required: if either is missing or blank there is no chord. The
// alteration is forgiving: 2 or "x" is dropped and the natural root stays. Blanks around a kind
// are ignored, and a kind without a suffix of its own, such as pedal, leaves the root and the
// bass.
TEST_F(MusicXmlHarmonyTest, ReadHarmonyElements) {
    const struct {
        const char* xml;
        // An empty value means that read must return no chord at all, which is not the same as an
        // empty text.
        std::optional<const char*> expected;
    } cases[] = {
        {"<harmony><root><root-step>F</root-step><root-alter>1</root-alter></root>"
         "<kind>minor-seventh</kind></harmony>",
         "F#m7"},
        {"<harmony><root><root-step>B</root-step><root-alter>-1</root-alter></root>"
         "<kind text=\"7\">dominant</kind><bass><bass-step>D</bass-step></bass></harmony>",
         "Bb7/D"},
        {"<harmony><kind>none</kind></harmony>", "N.C."},
        {"<harmony><kind text=\"\"> none </kind></harmony>", "N.C."},
        {"<harmony><root><root-step>G</root-step></root><kind text=\"\">major</kind></harmony>", "G"},
        {"<harmony><root><root-step>G</root-step><root-alter>2</root-alter></root><kind>major</kind></"
         "harmony>",
         "G"},
        {"<harmony><root><root-step>G</root-step><root-alter>x</root-alter></root><kind>minor</kind></"
         "harmony>",
         "Gm"},
        {"<harmony><root><root-step> </root-step></root><kind>major</kind></harmony>", std::nullopt},
        {"<harmony><kind>major</kind></harmony>", std::nullopt},
        {"<harmony><root><root-step>C</root-step></root></harmony>", std::nullopt},
        {"<harmony><root><root-step>C</root-step></root><kind>augmented-seventh</kind></harmony>", "C"},
        {"<harmony><root><root-step>E</root-step></root><kind>pedal</kind>"
         "<bass><bass-step>G</bass-step><bass-alter>1</bass-alter></bass></harmony>",
         "E/G#"},
        // A free word that the chord syntax rejects stays joined to the root as written.
        {"<harmony><root><root-step>D</root-step></root><kind text=\"Tristan\">other</kind></harmony>",
         "DTristan"},
        // The text attribute is normalised with the root when the result is a valid chord.
        {"<harmony><root><root-step>D</root-step></root><kind text=\"min7\">minor-seventh</kind></harmony>",
         "Dm7"},
        // A root step "B" is the note B, whatever the note-name setting for typed chords.
        {"<harmony><root><root-step>B</root-step></root><kind>dominant</kind></harmony>", "B7"},
    };
    // The expected texts are the same for both settings, so reading a file may not depend on how
    // the user types note names.
    for (const bool international : {true, false}) {
        ChordSyntax::setInternationalNoteNames(international);
        for (const auto& c : cases) {
            const std::optional<QString> got = readXml(c.xml);
            if (c.expected) {
                // An empty optional never equals a text, so a chord that was not read fails here
                // without being dereferenced.
                EXPECT_EQ(got, QString::fromUtf8(*c.expected)) << c.xml << " international=" << international;
            } else {
                EXPECT_FALSE(got.has_value()) << c.xml;
            }
        }
    }
}

// With no text, the kind alone has to give the suffix. This loses detail: C7#11 is written as
// dominant-11th, which without its text reads as a plain 11 chord. Kinds with no suffix to offer,
// such as "Neapolitan" and "other", leave the bare root.
TEST_F(MusicXmlHarmonyTest, ReadKindWithoutTextUsesSuffixTable) {
    const struct {
        const char* kind;
        const char* chord;
    } cases[] = {
        {"major", "A"},
        {"minor", "Am"},
        {"dominant", "A7"},
        {"major-seventh", "Amaj7"},
        {"minor-seventh", "Am7"},
        {"diminished", "Adim"},
        {"diminished-seventh", "Adim7"},
        {"augmented", "Aaug"},
        {"half-diminished", "Am7b5"},
        {"major-minor", "Ammaj7"},
        {"major-sixth", "A6"},
        {"minor-sixth", "Am6"},
        {"dominant-ninth", "A9"},
        {"major-ninth", "Amaj9"},
        {"minor-ninth", "Am9"},
        {"dominant-11th", "A11"},
        {"major-11th", "Amaj11"},
        {"minor-11th", "Am11"},
        {"dominant-13th", "A13"},
        {"major-13th", "Amaj13"},
        {"minor-13th", "Am13"},
        {"suspended-second", "Asus2"},
        {"suspended-fourth", "Asus4"},
        {"power", "A5"},
        {"Neapolitan", "A"},
        {"other", "A"},
        {"Major", "A"},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<harmony><root><root-step>A</root-step></root><kind>") + c.kind +
                                "</kind></harmony>";
        EXPECT_EQ(readXml(xml.c_str()), QString::fromUtf8(c.chord)) << c.kind;
    }
}

// The text "7" is the telling case. With symbols it stands beside four different kinds and gives
// Bm7b5, Bdim7, Bm7 and Bmaj7; without symbols the same text on half-diminished gives B7.
TEST_F(MusicXmlHarmonyTest, WithSymbolsTheKindDecidesTheQuality) {
    // With use-symbols the text follows the kind's symbol ("7" after a half-diminished circle reads
    // "ø7"); taking it as the whole suffix would read a dominant seventh.
    const struct {
        const char* kind;
        // Pasted into the kind tag as it stands, so rows can vary the order of the attributes and
        // the blanks inside the values.
        const char* attributes;
        const char* chord;
    } cases[] = {
        {"half-diminished", R"(use-symbols="yes" text="7")", "Bm7b5"},
        {"diminished-seventh", R"(use-symbols="yes" text="7")", "Bdim7"},
        {"diminished", R"(text="" use-symbols="yes")", "Bdim"},
        {"minor-seventh", R"(use-symbols="yes" text="7")", "Bm7"},
        {"major-seventh", R"(use-symbols="yes" text="7")", "Bmaj7"},
        {"augmented", R"(use-symbols="yes" text="+")", "Baug"},
        {"minor-ninth", R"(use-symbols="yes" text="9")", "Bm9"},
        // A text that names the kind itself is kept, symbols or not.
        {"dominant", R"(use-symbols="yes" text="7")", "B7"},
        {"minor-seventh", R"(use-symbols="yes" text="min7")", "Bm7"},
        {"major-seventh", R"(use-symbols=" yes " text="maj7")", "Bmaj7"},
        // Without symbols the text is the suffix as written.
        {"half-diminished", R"(text="7")", "B7"},
        {"half-diminished", R"(use-symbols="no" text="7")", "B7"},
    };
    for (const auto& c : cases) {
        const std::string xml = std::string("<harmony><root><root-step>B</root-step></root><kind ") +
                                c.attributes + ">" + c.kind + "</kind></harmony>";
        EXPECT_EQ(readXml(xml.c_str()), QString::fromUtf8(c.chord)) << xml;
    }
}

// Writing and reading back must give what normalize makes of the typed text, not the text itself:
// "n.c." returns as "N.C.". The list mixes chords that are already normal with loose spellings
// such as "cmin7", "Co/" and "C+".
TEST_F(MusicXmlHarmonyTest, WrittenChordsReadBackAsTheirNormalizedText) {
    const char* chords[] = {"C",      "Cm",     "Cmaj7",  "Cm(maj7)",  "C7b9#11", "C7(b9)", "C6/9",
                            "C7sus4", "Cadd9",  "C7no3",  "Bbm7b5/Ab", "Cmmaj7",  "Caug7",  "Cdim7",
                            "C5",     "Cmadd9", "F#13",   "Ebmaj9",    "Gsus",    "A7b13",  "Dm11/G",
                            "B7",     "B/F#",   "Hm7",    "cmin7",     "CΔ9",     "Co/",    "C+",
                            "n.c.",   "E7#5#9", "Abm6/Cb"};
    // The setting changes how a typed chord is understood, so the expected text is worked out anew
    // inside the loop, after the setting is made. Otherwise the two sides could follow different
    // note names.
    for (const bool international : {true, false}) {
        ChordSyntax::setInternationalNoteNames(international);
        for (const char* chord : chords) {
            const QString text = QString::fromUtf8(chord);
            const QString expected = ChordSyntax::normalize(text);
            // The offset of 3 adds an offset element, which must not disturb the reading of the
            // chord.
            const auto w = writeChord(text, 3);
            ASSERT_EQ(w->harmonies(), 1) << chord;
            EXPECT_EQ(MusicXmlHarmony::read(w->measure.child("harmony")), expected)
                << chord << " international=" << international;
        }
    }
}
