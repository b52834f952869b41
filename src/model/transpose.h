#pragma once
// Transposition: moving a whole song by semitones (key signature, key name, chord texts, chord
// text blocks and melody pitches), respelling chord texts and key names on the way, and the
// instrument parts (B♭, E♭, F, A) that a song can be written for.

#include "model/model_enums.h"
#include "model/song.h"

#include <QString>
#include <optional>

namespace cv {

// Instrument parts, in menu order.
enum class TransposePreset { concert, bFlat, eFlat, f, a };
CV_ENUM_INFO(TransposePreset, "concert", "bFlat", "eFlat", "f", "a")

// Semitones by which a part's written music stands above concert pitch (its Song::transpose).
int transposePresetSemitones(TransposePreset p);
// What "Transpose + save as…" puts into the suggested file name, as "_(" + suffix + ")".
QString transposePresetSaveAsSuffix(TransposePreset p);
// Shown beside the key in the line header and the song header.
QString transposePresetBadgeLabel(TransposePreset p);
// The first part (in declaration order) with these semitones, or none.
std::optional<TransposePreset> transposePresetForSemitones(int n);

// A key signature: at most one of the two counts is above 0 in a well-formed song.
struct KeySig {
    int flats = 0;
    int sharps = 0;
    friend bool operator==(const KeySig&, const KeySig&) = default;
};

// The song moved to another part: by target − song->transpose, with transpose = target.
// The same song object when the target is the current value.
SongPtr transposeSongTo(const SongPtr& song, int target);

// The song moved by n semitones; Song::transpose is left alone. The same song object when n = 0.
// Pitches that would leave the MIDI range 0..127 are folded back by octaves, forced accidentals
// that no longer describe their note are dropped, and chord text blocks holding a chord symbol
// move with the chords.
SongPtr verschoben(const SongPtr& song, int n);

// The chord text with root and slash bass moved by n semitones and spelt by preferFlat.
// No-chord tokens and texts without a readable root come back unchanged.
QString transposeChordString(const QString& text, int n, bool preferFlat);

// The key name with its root moved by n semitones (international spelling of the root).
QString transposeKeyName(const QString& name, int n, bool preferFlat);

// The signature of the major key n semitones above the one of (sharps, flats).
KeySig transposeKeySig(int sharps, int flats, int n);

// Whether music under this signature is spelt with flats (C major counts as flat).
bool preferFlatForKeySig(int sharps, int flats);

// German key name of the major or minor key with this signature; none beyond seven accidentals.
std::optional<QString> germanMajorKeyName(int sharps, int flats);
std::optional<QString> germanMinorKeyName(int sharps, int flats);

// Badge for a song's transpose value: none at concert pitch, a part's label, else "+n" / "-n".
std::optional<QString> transposeBadgeLabel(int transpose);

// International note name of a pitch class (any integer, taken mod 12): C, Db/C#, D, …
QString pcToName(int pitchClass, bool preferFlat);

// Texts that stand for no chord and are never transposed: empty, "N.C.", "NC", "/", "%" and
// the product token.
bool isNoChordToken(const QString& text);

// Tonic pitch class of the major key with this signature (a minor key gives its relative major).
int tonicPcFromKeySig(int sharps, int flats);

} // namespace cv
