// Transposition of songs, chord texts, key names and key signatures; instrument parts and badges.
#include "model/transpose.h"

#include "model/number_format.h"
#include "support/utf8.h"

#include <gtest/gtest.h>

using namespace cv;
using cv::test::u;

namespace {

// Moves songs by semitones and checks that key signature, key name, chords, pitches and chord text
// blocks all arrive in the same key. verschoben shifts the music and leaves the song's transpose
// value alone; transposeSongTo shifts by the difference to a wanted value and stores that value.
// Both return a new song unless there is nothing to move. The smaller helpers for signatures,
// names and chord texts are also tested on their own. Key names are German, where H is B natural
// and B is B flat, while chord texts use English letters.
SongPtr songInKey(int sharps, int flats, const char* keyName, QList<BarPtr> bars = {}) {
    return Song::make({.keySigSharps = sharps, .keySigFlats = flats, .keyName = u(keyName), .bars = bars});
}

} // namespace

TEST(Transpose, SongKeySignatureAndNameFollowTheMove) {
    struct Case {
        int sharps, flats;
        const char* key;
        int n;
        int wantSharps, wantFlats;
        const char* wantKey;
    };
    // The new signature is chosen afresh from the target pitch class, not by adding accidentals. C
    // sharp major with 7 sharps moved by 12 comes back as D flat with 5 flats, and 11 up and 1
    // down both give H with 5 sharps. A minor key follows its relative major: a-Moll up 1 takes
    // the 5 flats of D flat major.
    const Case cases[] = {
        {1, 0, "G-Dur", 2, 3, 0, "A-Dur"},    {0, 0, "a-Moll", 1, 0, 5, "b-Moll"},
        {0, 0, "C-Dur", 6, 0, 6, "Ges-Dur"},  {7, 0, "Cis-Dur", 12, 0, 5, "Des-Dur"},
        {1, 0, "e-Moll", -2, 0, 1, "d-Moll"}, {0, 3, "Es-Dur", -3, 0, 0, "C-Dur"},
        {0, 0, "C-Dur", 4, 4, 0, "E-Dur"},    {0, 0, "C-Dur", 11, 5, 0, "H-Dur"},
        {0, 0, "C-Dur", -1, 5, 0, "H-Dur"},   {0, 0, "a-Moll", 2, 2, 0, "h-Moll"},
        {0, 2, "g-Moll", 5, 0, 3, "c-Moll"},  {2, 0, "D-Dur", 1, 0, 3, "Es-Dur"},
    };
    for (const Case& c : cases) {
        const SongPtr moved = verschoben(songInKey(c.sharps, c.flats, c.key), c.n);
        EXPECT_EQ(moved->keySigSharps, c.wantSharps) << c.key << " by " << c.n;
        EXPECT_EQ(moved->keySigFlats, c.wantFlats) << c.key << " by " << c.n;
        EXPECT_EQ(moved->keyName, u(c.wantKey)) << c.key << " by " << c.n;
        EXPECT_EQ(moved->transpose, 0) << "moving by steps leaves the part alone";
    }
}

TEST(Transpose, KeySigTableChoosesTheUsualEnharmonicSpelling) {
    // Tonic C moved to every pitch class: D♭, G♭ and A♭ take flats, B and E take sharps.
    const KeySig want[12] = {{0, 0}, {5, 0}, {0, 2}, {3, 0}, {0, 4}, {1, 0},
                             {6, 0}, {0, 1}, {4, 0}, {0, 3}, {2, 0}, {0, 5}};
    // KeySig lists flats first, whereas the function takes sharps first: at n = 2 the result {0,
    // 2} is D major with two sharps.
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(transposeKeySig(0, 0, n), want[n]) << "n = " << n;
    EXPECT_EQ(transposeKeySig(0, 0, -11), want[1]);
    EXPECT_EQ(transposeKeySig(3, 0, 0), (KeySig{0, 3}))
        << "a minor key's signature moves with its relative major";
    // Six flats and six sharps are two spellings of one tonic, G flat or F sharp, so both give
    // pitch class 6.
    EXPECT_EQ(tonicPcFromKeySig(0, 6), 6);
    EXPECT_EQ(tonicPcFromKeySig(6, 0), 6);
    EXPECT_EQ(tonicPcFromKeySig(0, 0), 0);
}

TEST(Transpose, GermanKeyNamesBySignature) {
    EXPECT_EQ(germanMajorKeyName(7, 0), u("Cis-Dur"));
    EXPECT_EQ(germanMinorKeyName(7, 0), u("ais-Moll"));
    EXPECT_EQ(germanMajorKeyName(0, 7), u("Ces-Dur"));
    EXPECT_EQ(germanMinorKeyName(0, 7), u("as-Moll"));
    EXPECT_EQ(germanMajorKeyName(0, 2), u("B-Dur"));
    EXPECT_EQ(germanMinorKeyName(2, 0), u("h-Moll"));
    EXPECT_EQ(germanMinorKeyName(0, 6), u("es-Moll"));
    // Names exist for up to seven accidentals; beyond that the result is empty and a caller has to
    // check before using it.
    EXPECT_FALSE(germanMajorKeyName(8, 0).has_value());
    EXPECT_FALSE(germanMinorKeyName(0, 8).has_value());
    EXPECT_TRUE(preferFlatForKeySig(0, 0)) << "C major spells with flats";
    EXPECT_FALSE(preferFlatForKeySig(2, 0));
    EXPECT_TRUE(preferFlatForKeySig(0, 3));
}

TEST(Transpose, ChordStringsRespeltWithRootAndBass) {
    struct Case {
        const char* text;
        int n;
        bool preferFlat;
        const char* want;
    };
    // Root and bass move together and the rest of the text is copied: G7/B up 1 gives Ab7/C.
    // preferFlat picks between two names for a black key and has no effect on the others, so C
    // down 1 is B either way. Shifts are taken modulo 12, so 14 acts as 2. A text that cannot be
    // read as a chord comes back unchanged, even if it begins with a root letter, as Corvantis
    // does.
    const Case cases[] = {
        {"C", 1, true, "Db"},
        {"G7/B", 1, true, "Ab7/C"},
        {"C", 2, false, "D"},
        {"F#m7b5", 2, false, "G#m7b5"},
        {"Bbmaj7/Ab", 2, true, "Cmaj7/Bb"},
        {"C#m7", -1, false, "Cm7"},
        {"Ebm", -3, false, "Cm"},
        {"C", -1, true, "B"},
        {"am7", 2, true, "Bm7"},   // a lower-case root is read and replaced
        {"C/9", 2, true, "D/9"},   // 9 is no bass note
        {"C/Bx", 2, true, "D/Bx"}, // the bass text is not read completely
        {"C6/9", 5, true, "F6/9"},
        {"D7(b9)", 14, false, "E7(b9)"},
        {"G", 12, false, "G"}, // whole octaves leave the text alone
        {"G", 0, false, "G"},
        {"N.C.", 3, true, "N.C."},
        {"NC", 3, true, "NC"},
        {"/", 3, true, "/"},
        {"%", 3, true, "%"},
        {"Corvantis", 3, true, "Corvantis"},
        {"x7", 3, true, "x7"},
        {"H7", 3, true, "H7"}, // stored texts never hold H; it is no root letter here
        {"", 3, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transposeChordString(u(c.text), c.n, c.preferFlat), u(c.want)) << c.text << " by " << c.n;
}

TEST(Transpose, KeyNamesAndNoChordTokens) {
    EXPECT_EQ(transposeKeyName(u("C-Dur"), 2, false), u("D-Dur"));
    EXPECT_EQ(transposeKeyName(u("Eb-Dur"), -1, true), u("D-Dur"));
    EXPECT_EQ(transposeKeyName(u("C-Dur"), -12, true), u("C-Dur"));
    // A name without a readable root is returned as it is.
    EXPECT_EQ(transposeKeyName(u("?-Dur"), 2, true), u("?-Dur"));

    EXPECT_TRUE(isNoChordToken(u("  N.C. ")));
    EXPECT_FALSE(isNoChordToken(u("C")));

    // Any integer is accepted and reduced to 0 to 11, negative ones included: -1 becomes 11 and 13
    // becomes 1.
    EXPECT_EQ(pcToName(-1, true), u("B"));
    EXPECT_EQ(pcToName(13, false), u("C#"));
    EXPECT_EQ(pcToName(13, true), u("Db"));
}

TEST(Transpose, SongChordsAndNotesMove) {
    const ChordBar c{.startBeat = 0,
                     .lengthBeats = 2,
                     .chord = u("C"),
                     .preExtension = 0.25,
                     .hideInPrintMode = true,
                     .bowToNext = BowToNext::tie,
                     .ctId = u("1_ct0")};
    const ChordBar g{.startBeat = 2, .lengthBeats = 2, .chord = u("G7/B")};
    const Note note{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 60, .bowToNext = BowToNext::slur};
    const Note rest{.startBeat = 1, .lengthBeats = 1, .isRest = true};
    const BarPtr bar =
        Bar::make({.chordBars = {c, g}, .notes = {note, rest}, .lyrics = u("la"), .hidden = true});
    const SongPtr song = Song::make({.title = u("T"), .keyName = u("C-Dur"), .bars = {bar}, .transpose = 2});

    const SongPtr up = verschoben(song, 1);
    ASSERT_EQ(up->bars.size(), 1);
    const Bar& b = *up->bars[0];
    // Built from the original with one field replaced, so the comparison also fails if timing, the
    // print flag, the tie or ctId is lost on the way.
    EXPECT_EQ(b.chordBars[0], c.copyWith({.chord = u("Db")})) << "only the chord text changes";
    EXPECT_EQ(b.chordBars[1].chord, u("Ab7/C"));
    EXPECT_EQ(b.notes[0], note.copyWith({.pitchMidi = 61}));
    // A rest has no pitch to move and must come through without gaining one.
    EXPECT_EQ(b.notes[1], rest);
    EXPECT_EQ(b.lyrics, u("la"));
    EXPECT_TRUE(b.hidden);
    EXPECT_EQ(up->title, u("T"));
    EXPECT_EQ(up->transpose, 2);
    EXPECT_EQ(up->keyName, u("Des-Dur"));

    const SongPtr toD = verschoben(song, 2);
    // The accidentals follow the new key, not the direction of the move. In D flat major C becomes
    // Db; in D major the B of G7/B becomes C#.
    EXPECT_EQ(toD->bars[0]->chordBars[0].chord, u("D")) << "D major spells with sharps";
    EXPECT_EQ(toD->bars[0]->chordBars[1].chord, u("A7/C#"));

    // A move by 0 returns the very same object, so a caller can tell by the pointer that nothing
    // changed.
    EXPECT_EQ(verschoben(song, 0), song);
    EXPECT_EQ(song->bars[0]->chordBars[0].chord, u("C")) << "the old song is untouched";
}

TEST(Transpose, SongToPartSetsTheTransposeValue) {
    const Note note{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 62};
    const SongPtr inBb = Song::make(
        {.keySigSharps = 2,
         .keyName = u("D-Dur"),
         .bars = {Bar::make({.chordBars = {{.lengthBeats = 4, .chord = u("D")}}, .notes = {note}})},
         .transpose = 2});
    EXPECT_EQ(transposeSongTo(inBb, 2), inBb);

    // The shift is the target minus the current value: 0 - 2 = -2 takes pitch 62 to 60 and D to C.
    // The next call goes from 0 to 9, which takes 60 to 69 and C major to A major.
    const SongPtr concert = transposeSongTo(inBb, 0);
    EXPECT_EQ(concert->transpose, 0);
    EXPECT_EQ(concert->keyName, u("C-Dur"));
    EXPECT_EQ(concert->bars[0]->notes[0].pitchMidi, 60);
    EXPECT_EQ(concert->bars[0]->chordBars[0].chord, u("C"));

    const SongPtr eb = transposeSongTo(concert, transposePresetSemitones(TransposePreset::eFlat));
    EXPECT_EQ(eb->transpose, 9);
    EXPECT_EQ(eb->keyName, u("A-Dur"));
    EXPECT_EQ(eb->keySigSharps, 3);
    EXPECT_EQ(eb->bars[0]->notes[0].pitchMidi, 69);
}

TEST(Transpose, PresetsAndBadges) {
    struct Row {
        TransposePreset p;
        int semitones;
        const char* suffix;
        const char* badge;
    };
    // The suffix is plain ASCII while the badge uses the real flat sign, so the two texts cannot
    // stand in for each other.
    const Row rows[] = {{TransposePreset::concert, 0, "C", "C"},
                        {TransposePreset::bFlat, 2, "Bb", "B♭"},
                        {TransposePreset::eFlat, 9, "Eb", "E♭"},
                        {TransposePreset::f, 7, "F", "F"},
                        {TransposePreset::a, 3, "A", "A"}};
    for (const Row& r : rows) {
        EXPECT_EQ(transposePresetSemitones(r.p), r.semitones) << enumName(r.p).toStdString();
        EXPECT_EQ(transposePresetSaveAsSuffix(r.p), u(r.suffix));
        EXPECT_EQ(transposePresetBadgeLabel(r.p), u(r.badge));
        EXPECT_EQ(transposePresetForSemitones(r.semitones), r.p);
    }
    // -3 and 9 share a pitch class, but the lookup takes exact semitone counts.
    EXPECT_FALSE(transposePresetForSemitones(-3).has_value());

    // Values that match a preset show its name, others a signed number. 14 stays +14 and is not
    // reduced to the B flat preset's 2.
    const std::pair<int, const char*> badges[] = {{2, "B♭"}, {9, "E♭"},  {7, "F"},   {3, "A"},
                                                  {1, "+1"}, {-5, "-5"}, {14, "+14"}};
    for (const auto& [t, want] : badges)
        EXPECT_EQ(transposeBadgeLabel(t), u(want)) << t;
    EXPECT_FALSE(transposeBadgeLabel(0).has_value());
}

TEST(Transpose, ForcedAccidentalKeptOnlyWhileItNamesTheNote) {
    // forcedAcc is the distance from the staff position's natural: it stays only when the moved
    // pitch minus that distance is still a natural, else an export would spell a wrong note.
    struct Case {
        int pitch, acc, n;
        std::optional<int> wantAcc;
    };
    const Case cases[] = {
        {66, 1, 1, std::nullopt},  // F# up a semitone is G: "G sharp from F#" would read G#
        {66, 1, 2, 1},             // F# → G#: still a sharp on G
        {66, 1, 12, 1},            // an octave keeps every spelling
        {70, -1, 2, std::nullopt}, // Bb → C: the flat would claim C# as its natural
        {70, -1, 5, -1},           // Bb → Eb
        {60, 0, 1, std::nullopt},  // a natural sign on C cannot mark C#
        {60, 0, 2, 0},             // courtesy natural on D
        {71, -1, -1, -1},          // Cb → Bb
    };
    for (const Case& c : cases) {
        // F# is pitch 66 with a distance of 1, so its natural is 65, an F. Up 1 gives 67, and 67 -
        // 1 = 66 is no natural, so the accidental is dropped. Up 2 gives 68, and 68 - 1 = 67 is G,
        // so it stays.
        const Note n{.startBeat = 0, .lengthBeats = 1, .pitchMidi = c.pitch, .forcedAcc = c.acc};
        const SongPtr s = songInKey(0, 0, "C-Dur", {Bar::make({.notes = {n}})});
        const Note moved = verschoben(s, c.n)->bars[0]->notes[0];
        EXPECT_EQ(moved.pitchMidi, c.pitch + c.n);
        EXPECT_EQ(moved.forcedAcc, c.wantAcc) << c.pitch << " acc " << c.acc << " by " << c.n;
    }
}

TEST(Transpose, PitchesStayInsideTheMidiRange) {
    const QList<Note> notes = {{.startBeat = 0, .lengthBeats = 1, .pitchMidi = 120},
                               {.startBeat = 1, .lengthBeats = 1, .pitchMidi = 5},
                               {.startBeat = 2, .lengthBeats = 1, .pitchMidi = 127},
                               {.startBeat = 3, .lengthBeats = 1, .pitchMidi = 0}};
    const SongPtr s = songInKey(0, 0, "C-Dur", {Bar::make({.notes = notes})});

    // Notes that leave 0 to 127 are folded back by whole octaves: 120 + 12 = 132 returns to 120,
    // while 5 becomes 17. The intervals between the notes of a bar can change as a result.
    const QList<Note> up = verschoben(s, 12)->bars[0]->notes;
    EXPECT_EQ(up[0].pitchMidi, 120) << "folded down an octave, pitch class kept";
    EXPECT_EQ(up[1].pitchMidi, 17);
    EXPECT_EQ(up[2].pitchMidi, 127);
    EXPECT_EQ(up[3].pitchMidi, 12);

    const QList<Note> down = verschoben(s, -7)->bars[0]->notes;
    EXPECT_EQ(down[0].pitchMidi, 113);
    EXPECT_EQ(down[1].pitchMidi, 10) << "5 − 7 folds up to the B♭ above";
    EXPECT_EQ(down[3].pitchMidi, 5);

    // The shift still fits a 32-bit int with the highest pitch added. It leaves 8 modulo 12, so
    // the note at 0 has to land on pitch class 8, in whichever octave the folding ends.
    const QList<Note> far = verschoben(s, 2'000'000'000)->bars[0]->notes;
    for (const Note& n : far) {
        EXPECT_GE(*n.pitchMidi, 0);
        EXPECT_LE(*n.pitchMidi, 127);
    }
    EXPECT_EQ(mod12(*far[3].pitchMidi), mod12(2'000'000'000));
}

TEST(Transpose, ChordTextBlocksMoveWithTheirChords) {
    // The block and its chord are tied by the same text, once as ctId and once as id, so a move
    // has to keep both.
    const ChordBar hidden{
        .lengthBeats = 4, .chord = u("F#m7/C#"), .hideInPrintMode = true, .ctId = u("9_ct0")};
    const FreeTextPtr ct = FreeTextAnnotation::make(
        {.id = u("9_ct0"), .text = u("F#m7/C#"), .linkedBarIdx = 0, .isChordTextblock = true});
    const FreeTextPtr orphan = FreeTextAnnotation::make(
        {.id = u("9_ct1"), .text = u("Bb7"), .linkedBarIdx = 0, .isChordTextblock = true});
    const FreeTextPtr prose = FreeTextAnnotation::make(
        {.id = u("9_ct2"), .text = u("Da capo, softly"), .linkedBarIdx = 0, .isChordTextblock = true});
    const FreeTextPtr plain = FreeTextAnnotation::make({.id = u("t"), .text = u("C")});
    const SongPtr s = Song::make({.keySigSharps = 3,
                                  .keyName = u("A-Dur"),
                                  .bars = {Bar::make({.chordBars = {hidden}})},
                                  .freeTexts = {ct, orphan, prose, plain}});

    // A major down 2 is G major with one sharp, which sets the spelling for blocks as well. The
    // orphan has no chord with its id and is moved by its own text, Bb7 to G#7. The plain text
    // reads like a chord but is not marked as a block, so it keeps its C.
    const SongPtr moved = verschoben(s, -2);
    EXPECT_EQ(moved->bars[0]->chordBars[0].chord, u("Em7/B"));
    ASSERT_EQ(moved->freeTexts.size(), 4);
    EXPECT_EQ(moved->freeTexts[0]->text, u("Em7/B")) << "the print shows the moved chord";
    EXPECT_EQ(moved->freeTexts[0]->id, u("9_ct0"));
    EXPECT_TRUE(moved->freeTexts[0]->isChordTextblock);
    EXPECT_EQ(moved->freeTexts[1]->text, u("G#7")) << "spelt like the chords of G major";
    // Equality of the pointers shows that an unaffected text is passed on as the same object, not
    // as a copy.
    EXPECT_EQ(moved->freeTexts[2], prose) << "a text that is no chord symbol stays as written";
    EXPECT_EQ(moved->freeTexts[3], plain) << "ordinary free texts are never respelt";
}
