#pragma once
// Chord symbols as MusicXML "harmony" elements, in both directions: the import reads a harmony
// element into a chord text, the export writes a chord text as one. The chord suffix always
// travels in the kind's "text" attribute, so a written chord reads back unchanged.

#include <QString>
#include <optional>
#include <pugixml.hpp>

namespace cv {

class MusicXmlHarmony {
  public:
    // The chord text of a harmony element, "N.C." for the kind "none", or none when the element
    // has no kind or no root step.
    static std::optional<QString> read(const pugi::xml_node& harmony);

    // Appends at most one "harmony" element to `measure` for the chord text, with an "offset"
    // (in divisions) when it is not 0. Empty texts, the product token and texts that do not begin
    // with a root letter write nothing.
    static void write(pugi::xml_node measure, const QString& chord, int offsetDivisions);

    // The MusicXML kind name for a chord suffix (the text after the root, without the bass).
    static QString kindFor(const QString& suffix);
    // The chord suffix for a MusicXML kind name; unknown kinds read as a major triad ("").
    static QString suffixForKind(const QString& kind);
};

} // namespace cv
