/*
 * Takes a chord text apart piece by piece: root, slash bass, quality, bracketed group and
 * extension, after which the rest is searched for suspensions, alterations, added and omitted
 * notes. The lookups for root, bass and tones bring the text to canonical form through
 * readableChord and read its start with parseRootAt. Tones are collected as semitones above the
 * root and shifted to real pitch classes at the end. A per-thread memory sits in front of that
 * work, while preferFlat stands apart and looks at the raw text.
 */
#include "model/chord_tones.h"

#include "model/chord_syntax.h"
#include "model/ecma_regex.h"
#include "model/number_format.h"

#include <QHash>
#include <bitset>

namespace cv {

namespace {

std::optional<int> rootLetterClass(QChar c) {
    switch (c.toUpper().unicode()) {
    case 'C':
        return 0;
    case 'D':
        return 2;
    case 'E':
        return 4;
    case 'F':
        return 5;
    case 'G':
        return 7;
    case 'A':
        return 9;
    case 'B':
        return 11;
    default:
        return std::nullopt;
    }
}

// Intervals above the root, as a set of semitones 0..11.
class Intervals {
  public:
    void add(int i) { bits_.set(static_cast<std::size_t>(mod12(i))); }
    void remove(int i) { bits_.reset(static_cast<std::size_t>(mod12(i))); }
    // Shifting goes through a second bitset so that the list ascends from C, not from the root: 0,
    // 3, 7 above root 9 give 9, 0, 4 and are listed as 0, 4, 9.
    QList<int> pitchClassesAbove(int root) const {
        std::bitset<12> classes;
        for (std::size_t i = 0; i < 12; ++i) {
            if (bits_.test(i)) classes.set(static_cast<std::size_t>(mod12(root + static_cast<int>(i))));
        }
        QList<int> out;
        for (std::size_t pc = 0; pc < 12; ++pc) {
            if (classes.test(pc)) out << static_cast<int>(pc);
        }
        return out;
    }

  private:
    std::bitset<12> bits_;
};

enum class Quality { major, minor, diminished, augmented, sus2, sus4 };

// Consumes the prefix on a match and leaves s untouched otherwise, so calls can be chained as
// else-if branches.
bool takePrefix(QString& s, QLatin1StringView prefix) {
    if (!s.startsWith(prefix)) return false;
    s.remove(0, prefix.size());
    return true;
}

} // namespace

// The length lets callers cut the root off or demand that nothing follows it. mod12 closes the
// octave at both ends: "Cb" is 0 - 1, so 11, and "B#" is 11 + 1, so 0.
std::optional<ParsedRootAt> parseRootAt(QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    const std::optional<int> letter = rootLetterClass(text[0]);
    if (!letter) return std::nullopt;
    if (text.size() >= 2) {
        if (text[1] == QLatin1Char('#')) return ParsedRootAt{2, mod12(*letter + 1)};
        if (text[1] == QLatin1Char('b')) return ParsedRootAt{2, mod12(*letter - 1)};
    }
    return ParsedRootAt{1, *letter};
}

std::optional<QString> ChordTones::readableChord(const QString& chord) {
    // Stored texts are read as stored: a root "B" is B natural whatever the note-name setting says.
    QString t = ChordSyntax::normalize(chord);
    // The product token begins with a C and would otherwise be read as a C chord. "/" passes here
    // but fails in parseRootAt, as it is no note letter.
    if (t.isEmpty() || t == ChordSyntax::noChord || t == ChordSyntax::productToken) return std::nullopt;
    return t;
}

std::optional<int> ChordTones::root(const QString& chord) {
    const std::optional<QString> t = readableChord(chord);
    if (!t) return std::nullopt;
    const std::optional<ParsedRootAt> r = parseRootAt(*t);
    if (!r) return std::nullopt;
    return r->pitchClass;
}

std::optional<int> ChordTones::bass(const QString& chord) {
    const std::optional<QString> t = readableChord(chord);
    if (!t) return std::nullopt;
    const qsizetype slash = t->lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QStringView after = QStringView(*t).mid(slash + 1);
        if (!after.isEmpty() && after != QLatin1String("9")) {
            const std::optional<ParsedRootAt> b = parseRootAt(after);
            // The bass must use up everything after the slash: "D/F#" gives 6, while "D/F#m" falls
            // back to the root, 2.
            if (b && b->length == after.size()) return b->pitchClass;
        }
    }
    const std::optional<ParsedRootAt> r = parseRootAt(*t);
    if (!r) return std::nullopt;
    return r->pitchClass;
}

std::optional<QList<int>> ChordTones::tones(const QString& chord) {
    // A song's voicings read the tones of every chord at each edit; songs repeat few chord texts.
    thread_local QHash<QString, std::optional<QList<int>>> known;
    // Failed readings are remembered too, as an empty optional. Entries stay right when the
    // notation switches change, because normalize does not depend on them.
    if (const auto hit = known.constFind(chord); hit != known.cend()) return *hit;
    if (known.size() >= 4096) known.clear();
    const std::optional<QList<int>> t = readTones(chord);
    known.insert(chord, t);
    return t;
}

std::optional<QList<int>> ChordTones::readTones(const QString& chord) {
    static const QRegularExpression leadingGroup = ecma::compile(QStringLiteral("^\\(([^)]*)\\)"));
    static const QRegularExpression alteration = ecma::compile(QStringLiteral("([b#])(13|11|5|9)"));

    const std::optional<QString> t = readableChord(chord);
    if (!t) return std::nullopt;
    const std::optional<ParsedRootAt> r = parseRootAt(*t);
    if (!r) return std::nullopt;
    QString s = t->mid(r->length);

    // Drop a slash bass ("/9" of a 6/9 chord is no bass).
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const QStringView after = QStringView(s).mid(slash + 1);
        if (!after.isEmpty() && after != QLatin1String("9") && rootLetterClass(after[0])) s.truncate(slash);
    }

    Quality quality = Quality::major;
    bool majorSeventh = false;
    // Longer spellings go first: "m" would swallow the start of "mmaj" and "maj", and "sus" would
    // turn "sus2" into a sus4.
    if (takePrefix(s, QLatin1StringView("mmaj"))) {
        quality = Quality::minor;
        majorSeventh = true;
    } else if (takePrefix(s, QLatin1StringView("dim"))) {
        quality = Quality::diminished;
    } else if (takePrefix(s, QLatin1StringView("aug"))) {
        quality = Quality::augmented;
    } else if (takePrefix(s, QLatin1StringView("sus2"))) {
        quality = Quality::sus2;
    } else if (takePrefix(s, QLatin1StringView("sus4")) || takePrefix(s, QLatin1StringView("sus"))) {
        quality = Quality::sus4;
    } else if (takePrefix(s, QLatin1StringView("maj"))) {
        // "maj" alone adds no seventh; the flag only picks 11 over 10 once an extension of 7 or
        // more is found, so "Cmaj" stays 0, 4, 7.
        majorSeventh = true;
    } else if (takePrefix(s, QLatin1StringView("m"))) {
        quality = Quality::minor;
    }

    // A bracketed group right after the quality is dropped; only (maj7) / (M7) mean something.
    bool seventhInParens = false;
    // The group must open the remaining text. In "C7(b9)" that text is "7(b9)", so the bracket
    // survives and its b9 is read further down.
    if (const QRegularExpressionMatch g = leadingGroup.match(s); g.hasMatch()) {
        const QString inside = g.captured(1);
        s.remove(0, g.capturedLength(0));
        if (inside == QLatin1String("maj7") || inside == QLatin1String("M7")) {
            majorSeventh = true;
            seventhInParens = true;
        }
    }

    Intervals iv;
    iv.add(0);
    switch (quality) {
    case Quality::sus2:
        iv.add(2), iv.add(7);
        break;
    case Quality::sus4:
        iv.add(5), iv.add(7);
        break;
    case Quality::diminished:
        iv.add(3), iv.add(6);
        break;
    case Quality::augmented:
        iv.add(4), iv.add(8);
        break;
    case Quality::minor:
        iv.add(3), iv.add(7);
        break;
    case Quality::major:
        iv.add(4), iv.add(7);
        break;
    }

    int extension = 0;
    for (const int e : {13, 11, 9, 7, 6, 5}) {
        const QString digits = QString::number(e);
        if (s.startsWith(digits)) {
            s.remove(0, digits.size());
            extension = e;
            break;
        }
    }
    if (extension == 6) {
        iv.add(9);
        if (takePrefix(s, QLatin1StringView("/9"))) iv.add(2);
    } else if (extension == 5) {
        // A bare fifth has no third of either kind: "C5" leaves 0 and 7.
        iv.remove(3), iv.remove(4);
    } else if (extension >= 7) {
        // "Cdim7" takes 9 and becomes 0, 3, 6, 9. Higher extensions include the ones beneath them,
        // so "C13" holds 0, 2, 4, 5, 7, 9, 10.
        iv.add(quality == Quality::diminished ? 9 : majorSeventh ? 11 : 10);
        if (extension >= 9) iv.add(2);
        if (extension >= 11) iv.add(5);
        if (extension == 13) iv.add(9);
    } else if (seventhInParens) {
        // Reached when no digits follow the bracket: "Cm(maj7)" gives 0, 3, 7, 11.
        iv.add(11);
    }

    // Catches a suspension written after the extension, which the prefix step could not see:
    // "C7sus4" goes from 0, 4, 7, 10 to 0, 5, 7, 10.
    const bool sus2 = s.contains(QLatin1String("sus2"));
    const bool sus4 = s.contains(QLatin1String("sus4"));
    if (sus2) iv.remove(3), iv.remove(4), iv.add(2);
    if (sus4) iv.remove(3), iv.remove(4), iv.add(5);
    if (!sus2 && !sus4 && s.contains(QLatin1String("sus"))) iv.remove(3), iv.remove(4), iv.add(5);

    QRegularExpressionMatchIterator it = alteration.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int degree = m.captured(2).toInt();
        const int natural = degree == 5 ? 7 : degree == 9 ? 2 : degree == 11 ? 5 : 9;
        // Has to follow the extension step, whose natural degree gives way: "C13b9" swaps 2 for 1.
        // With "b9#9" the second removal finds nothing, so both 1 and 3 stay.
        iv.remove(natural);
        iv.add(natural + (m.captured(1) == QLatin1String("b") ? -1 : 1));
    }

    if (s.contains(QLatin1String("add9")) || s.contains(QLatin1String("add2"))) iv.add(2);
    if (s.contains(QLatin1String("add11")) || s.contains(QLatin1String("add4"))) iv.add(5);
    if (s.contains(QLatin1String("no3")) || s.contains(QLatin1String("omit3"))) iv.remove(3), iv.remove(4);
    // Clears 6 and 8 as well as 7 so that an altered fifth goes too, which is why this comes after
    // the alterations.
    if (s.contains(QLatin1String("no5")) || s.contains(QLatin1String("omit5"))) {
        iv.remove(6), iv.remove(7), iv.remove(8);
    }
    return iv.pitchClassesAbove(r->pitchClass);
}

// The first rule that applies decides: the root's own accidental, altered degrees with flats
// before sharps, the quality, then the root letter. "C7b9#5" therefore gives flats.
bool ChordTones::preferFlat(const QString& chord) {
    if (chord.isEmpty()) return true;
    if (chord.size() >= 2) {
        if (chord[1] == QLatin1Char('#')) return false;
        if (chord[1] == QLatin1Char('b')) return true;
    }
    for (const char* flatAlteration : {"b5", "b9", "b11", "b13"}) {
        if (chord.contains(QLatin1String(flatAlteration))) return true;
    }
    for (const char* sharpAlteration : {"#5", "#9", "#11", "#13"}) {
        if (chord.contains(QLatin1String(sharpAlteration))) return false;
    }
    const QStringView quality = QStringView(chord).mid(1);
    if (quality.startsWith(QLatin1String("dim"))) return true;
    if (quality.startsWith(QLatin1String("aug"))) return false;
    if (quality.startsWith(QLatin1Char('m')) && !quality.startsWith(QLatin1String("maj"))) return true;
    const char16_t first = chord[0].toUpper().unicode();
    return !(first == u'G' || first == u'D' || first == u'A' || first == u'E' || first == u'B');
}

} // namespace cv
