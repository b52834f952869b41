/*
 * Defines the song model's enumerations and converts their values to and from text. CV_ENUM_INFO
 * attaches a name table to an enum by specializing EnumInfo, and the templates at the end work for
 * whichever enum has such a table. A value's number is its index into the table, so enumerators
 * and names must stay in the same order. The names are the stored text form, so renaming one
 * changes what existing files are matched against.
 */
#pragma once
// Enumerations of the song model. Each value's text form (song file, MusicXML hand-over)
// is its name; the diagnostic form is "Enum.value".

#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace cv {

// These enums set no explicit numbers: values count up from 0 without gaps, which the name lookup
// depends on. A new value needs its name at the same position in the table below.
enum class SongFeel { none, swing, straight };
enum class Clef { violin, bass };
enum class SongModus { modeA, modeB };
enum class ChordStyle { balken, slashFree, slashRhythmic };
enum class AutoChordNotesMode { none, root, triad };
enum class Barline { normal, finalThin, doubleBarline, finalDouble, repeatStart, repeatEnd, repeatBoth };
enum class JumpInstruction { dc, dcAlFine, dcAlCoda, ds, dsAlFine, dsAlCoda, toCoda };
// inheritFromGlobal comes first, so a value-initialized BarModus{} has that value; the same holds
// for BarShowNotation and BarSlashes.
enum class BarModus { inheritFromGlobal, modeA, modeB };
enum class BarShowNotation { inheritFromGlobal, on, off };
enum class BarSlashes { inheritFromGlobal, on, off };
enum class SectionLabelSize { small, medium, large };
enum class BowToNext { none, tie, slur };
enum class FreeTextSize { small, medium, large };
enum class ChordAction {
    cut,
    copy,
    paste,
    // The underscore is needed because delete is a C++ keyword; the text form in the table is
    // plain "delete".
    delete_,
    hideAndMakeTextblock,
    clearManualNotes,
    setModeAWithNotes,
    setModeAWithoutNotes,
    setModeBWithNotes,
    setModeBWithoutNotes,
    setModeBWithTriad,
    setModeBWithSlashes,
    resetModeToGlobal
};
enum class SelectionMode { single, extend };

// Name tables, in declaration order. EnumInfo<E>::names[i] names value i.
template <typename E> struct EnumInfo;

// Use it inside namespace cv, since it specializes EnumInfo there. The template has no general
// definition, so asking for the name of an enum without a table fails to compile. to_array takes
// the array length from the list of names.
#define CV_ENUM_INFO(E, ...)                                                                                 \
    template <> struct EnumInfo<E> {                                                                         \
        static constexpr std::string_view typeName = #E;                                                     \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});                        \
    };

CV_ENUM_INFO(SongFeel, "none", "swing", "straight")
CV_ENUM_INFO(Clef, "violin", "bass")
CV_ENUM_INFO(SongModus, "modeA", "modeB")
CV_ENUM_INFO(ChordStyle, "balken", "slashFree", "slashRhythmic")
CV_ENUM_INFO(AutoChordNotesMode, "none", "root", "triad")
CV_ENUM_INFO(Barline, "normal", "finalThin", "doubleBarline", "finalDouble", "repeatStart", "repeatEnd",
             "repeatBoth")
CV_ENUM_INFO(JumpInstruction, "dc", "dcAlFine", "dcAlCoda", "ds", "dsAlFine", "dsAlCoda", "toCoda")
CV_ENUM_INFO(BarModus, "inheritFromGlobal", "modeA", "modeB")
CV_ENUM_INFO(BarShowNotation, "inheritFromGlobal", "on", "off")
CV_ENUM_INFO(BarSlashes, "inheritFromGlobal", "on", "off")
CV_ENUM_INFO(SectionLabelSize, "small", "medium", "large")
CV_ENUM_INFO(BowToNext, "none", "tie", "slur")
CV_ENUM_INFO(FreeTextSize, "small", "medium", "large")
CV_ENUM_INFO(ChordAction, "cut", "copy", "paste", "delete", "hideAndMakeTextblock", "clearManualNotes",
             "setModeAWithNotes", "setModeAWithoutNotes", "setModeBWithNotes", "setModeBWithoutNotes",
             "setModeBWithTriad", "setModeBWithSlashes", "resetModeToGlobal")
CV_ENUM_INFO(SelectionMode, "single", "extend")

// The value's name, e.g. enumName(Barline::repeatEnd) == "repeatEnd".
template <typename E> QString enumName(E value) {
    // A number outside the table gives "?" instead of reading past its end; a negative one becomes
    // a huge std::size_t and fails the same test.
    const auto i = static_cast<std::size_t>(value);
    const auto n = i < EnumInfo<E>::names.size() ? EnumInfo<E>::names[i] : std::string_view("?");
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

// The diagnostic form, e.g. "SongFeel.none".
template <typename E> QString enumDebugText(E value) {
    const auto t = EnumInfo<E>::typeName;
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())) + QLatin1Char('.') +
           enumName(value);
}

// The value with exactly this name, or none.
template <typename E> std::optional<E> enumFromName(std::string_view name) {
    // The match is case-sensitive and covers the whole text: "Swing" finds nothing in SongFeel.
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E> std::optional<E> enumFromName(const QString& name) {
    // Held in a variable because the string_view points into these bytes and does not own them;
    // they must live until the lookup returns.
    const QByteArray utf8 = name.toUtf8();
    return enumFromName<E>(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace cv
