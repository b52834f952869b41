#include "model/transpose.h"

#include "model/chord_syntax.h"
#include "model/chord_tones.h"
#include "model/number_format.h"
#include "model/song_bounds.h"

#include <array>
#include <cstdint>

namespace cv {

namespace {

constexpr std::array<const char*, 12> kFlatNames = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                    "Gb", "G",  "Ab", "A",  "Bb", "B"};
constexpr std::array<const char*, 12> kSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                     "F#", "G",  "G#", "A",  "A#", "B"};

// Major key signature by tonic pitch class. D♭, G♭ and A♭ take flats; B and E take sharps.
constexpr std::array<KeySig, 12> kMajorSigByTonic = {{
    {0, 0},
    {5, 0},
    {0, 2},
    {3, 0},
    {0, 4},
    {1, 0},
    {6, 0},
    {0, 1},
    {4, 0},
    {0, 3},
    {2, 0},
    {0, 5},
}};

// German key names by signature k = sharps, or −flats; index k + 7.
constexpr std::array<const char*, 15> kMajorNames = {"Ces-Dur", "Ges-Dur", "Des-Dur", "As-Dur",  "Es-Dur",
                                                     "B-Dur",   "F-Dur",   "C-Dur",   "G-Dur",   "D-Dur",
                                                     "A-Dur",   "E-Dur",   "H-Dur",   "Fis-Dur", "Cis-Dur"};
constexpr std::array<const char*, 15> kMinorNames = {
    "as-Moll", "es-Moll", "b-Moll",   "f-Moll",   "c-Moll",   "g-Moll",   "d-Moll",  "a-Moll",
    "e-Moll",  "h-Moll",  "fis-Moll", "cis-Moll", "gis-Moll", "dis-Moll", "ais-Moll"};

std::optional<QString> keyNameFromTable(const std::array<const char*, 15>& table, int sharps, int flats) {
    const int k = sharps > 0 ? sharps : -flats;
    if (k < -7 || k > 7) return std::nullopt;
    return QString::fromUtf8(table[static_cast<std::size_t>(k + 7)]);
}

bool isNaturalPc(int pc) {
    switch (mod12(pc)) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

// The pitch moved by n, folded back by octaves into the MIDI range so that a note at the edge of
// the keyboard keeps its pitch class instead of becoming an unplayable number.
int movedPitch(int pitch, int n) {
    return midiPitchInRange(static_cast<std::int64_t>(pitch) + n);
}

Note movedNote(const Note& note, int n) {
    if (!note.pitchMidi) return note;
    Note r = note;
    r.pitchMidi = movedPitch(*note.pitchMidi, n);
    // A forced accidental names the distance from the natural of the note's staff position; when
    // the moved pitch minus that distance is no natural any more, the spelling would name a wrong
    // note, so the note falls back to the key's and chord's spelling.
    if (r.forcedAcc && !isNaturalPc(*r.pitchMidi - *r.forcedAcc)) r.forcedAcc.reset();
    return r;
}

// A chord text block shows its chord in print; it moves with the chord when it holds a chord
// symbol. Any other text the user wrote into it stays as written.
FreeTextPtr movedChordTextBlock(const FreeTextPtr& text, int n, bool preferFlat) {
    if (!text->isChordTextblock || !ChordSyntax::isValid(text->text)) return text;
    const QString moved = transposeChordString(text->text.trimmed(), n, preferFlat);
    if (moved == text->text.trimmed()) return text;
    return text->copyWith({.text = moved});
}

} // namespace

int transposePresetSemitones(TransposePreset p) {
    switch (p) {
    case TransposePreset::concert:
        return 0;
    case TransposePreset::bFlat:
        return 2;
    case TransposePreset::eFlat:
        return 9;
    case TransposePreset::f:
        return 7;
    case TransposePreset::a:
        return 3;
    }
    return 0;
}

QString transposePresetSaveAsSuffix(TransposePreset p) {
    switch (p) {
    case TransposePreset::concert:
        return QStringLiteral("C");
    case TransposePreset::bFlat:
        return QStringLiteral("Bb");
    case TransposePreset::eFlat:
        return QStringLiteral("Eb");
    case TransposePreset::f:
        return QStringLiteral("F");
    case TransposePreset::a:
        return QStringLiteral("A");
    }
    return {};
}

QString transposePresetBadgeLabel(TransposePreset p) {
    switch (p) {
    case TransposePreset::concert:
        return QStringLiteral("C");
    case TransposePreset::bFlat:
        return QStringLiteral("B\u266D");
    case TransposePreset::eFlat:
        return QStringLiteral("E\u266D");
    case TransposePreset::f:
        return QStringLiteral("F");
    case TransposePreset::a:
        return QStringLiteral("A");
    }
    return {};
}

std::optional<TransposePreset> transposePresetForSemitones(int n) {
    for (std::size_t i = 0; i < EnumInfo<TransposePreset>::names.size(); ++i) {
        const auto p = static_cast<TransposePreset>(i);
        if (transposePresetSemitones(p) == n) return p;
    }
    return std::nullopt;
}

SongPtr transposeSongTo(const SongPtr& song, int target) {
    if (target == song->transpose) return song;
    // Parts lie within an octave or two of each other; a wrapped difference would still move
    // every pitch by the same amount, so the plain difference is fine within int range.
    const std::int64_t diff = static_cast<std::int64_t>(target) - song->transpose;
    const int n = diff > INT32_MAX ? INT32_MAX : diff < INT32_MIN ? INT32_MIN : static_cast<int>(diff);
    const SongPtr moved = verschoben(song, n);
    return moved->copyWith({.transpose = target});
}

SongPtr verschoben(const SongPtr& song, int n) {
    if (n == 0) return song;

    // After this step the signature, spelling and key name of the moved song are known.
    const KeySig sig = transposeKeySig(song->keySigSharps, song->keySigFlats, n);
    const bool preferFlat = preferFlatForKeySig(sig.sharps, sig.flats);
    const bool minor = song->keyName.toLower().contains(QLatin1String("moll"));
    const std::optional<QString> tableName =
        minor ? germanMinorKeyName(sig.sharps, sig.flats) : germanMajorKeyName(sig.sharps, sig.flats);
    const QString keyName = tableName ? *tableName : transposeKeyName(song->keyName, n, preferFlat);

    QList<BarPtr> bars;
    bars.reserve(song->bars.size());
    for (const BarPtr& bar : song->bars) {
        QList<ChordBar> chords;
        chords.reserve(bar->chordBars.size());
        for (const ChordBar& c : bar->chordBars) {
            ChordBar moved = c;
            moved.chord = transposeChordString(c.chord, n, preferFlat);
            chords.append(std::move(moved));
        }
        QList<Note> notes;
        notes.reserve(bar->notes.size());
        for (const Note& note : bar->notes)
            notes.append(movedNote(note, n));
        bars.append(bar->copyWith({.chordBars = std::move(chords), .notes = std::move(notes)}));
    }

    QList<FreeTextPtr> texts;
    texts.reserve(song->freeTexts.size());
    for (const FreeTextPtr& t : song->freeTexts)
        texts.append(movedChordTextBlock(t, n, preferFlat));

    return song->copyWith({.bars = std::move(bars),
                           .freeTexts = std::move(texts),
                           .keyName = keyName,
                           .keySigFlats = sig.flats,
                           .keySigSharps = sig.sharps});
}

QString transposeChordString(const QString& text, int n, bool preferFlat) {
    const int shift = mod12(n);
    if (shift == 0 || isNoChordToken(text)) return text;

    // After this step head holds root and quality, and bassPc the slash bass when there is one.
    QString head = text;
    std::optional<int> bassPc;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash >= 1) {
        const QString tail = text.mid(slash + 1);
        const auto bass = parseRootAt(tail);
        if (bass && bass->length == tail.size()) {
            bassPc = bass->pitchClass;
            head = text.left(slash);
        }
    }

    const auto root = parseRootAt(head);
    if (!root) return text;
    QString result = pcToName(root->pitchClass + shift, preferFlat) + head.mid(root->length);
    if (bassPc) result += QLatin1Char('/') + pcToName(*bassPc + shift, preferFlat);
    return result;
}

QString transposeKeyName(const QString& name, int n, bool preferFlat) {
    const int shift = mod12(n);
    if (shift == 0) return name;
    const auto root = parseRootAt(name);
    if (!root) return name;
    return pcToName(root->pitchClass + shift, preferFlat) + name.mid(root->length);
}

KeySig transposeKeySig(int sharps, int flats, int n) {
    return kMajorSigByTonic[static_cast<std::size_t>(mod12(tonicPcFromKeySig(sharps, flats) + mod12(n)))];
}

bool preferFlatForKeySig(int sharps, int flats) {
    return !(sharps > 0 && flats == 0);
}

std::optional<QString> germanMajorKeyName(int sharps, int flats) {
    return keyNameFromTable(kMajorNames, sharps, flats);
}

std::optional<QString> germanMinorKeyName(int sharps, int flats) {
    return keyNameFromTable(kMinorNames, sharps, flats);
}

std::optional<QString> transposeBadgeLabel(int transpose) {
    if (transpose == 0) return std::nullopt;
    const auto preset = transposePresetForSemitones(transpose);
    if (preset && *preset != TransposePreset::concert) return transposePresetBadgeLabel(*preset);
    return transpose > 0 ? QStringLiteral("+") + QString::number(transpose) : QString::number(transpose);
}

QString pcToName(int pitchClass, bool preferFlat) {
    const auto i = static_cast<std::size_t>(mod12(pitchClass));
    return QString::fromLatin1(preferFlat ? kFlatNames[i] : kSharpNames[i]);
}

bool isNoChordToken(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("N.C.") || t == QLatin1String("NC") || t == QLatin1String("/") ||
           t == QLatin1String("%") || t == QLatin1String("Corvantis");
}

int tonicPcFromKeySig(int sharps, int flats) {
    // Reduced first so that a corrupt count cannot overflow the product.
    if (sharps > 0) return mod12(mod12(sharps) * 7);
    if (flats == 0) return 0;
    return mod12(mod12(flats) * 5);
}

} // namespace cv
