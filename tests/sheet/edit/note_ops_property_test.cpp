// Random note edits on random songs: the song file keeps every result, no bar holds overlapping
// notes, and undo walks back to the very first song.
#include "sheet/edit/note_ops.h"

#include "edit_fixtures.h"
#include "model/cvt_file.h"
#include "model/song_geometry.h"

#include <gtest/gtest.h>
#include <random>

using namespace cv;
using namespace cv::test;

namespace {

// Builds 2 to 6 bars. The chord slots end at beat 3, and the first bar is kept visible, since only
// bars with i above 0 may be hidden.
SongPtr randomSong(std::mt19937& rng) {
    const int count = std::uniform_int_distribution(2, 6)(rng);
    const TimeSig sigs[] = {{4, 4}, {4, 3}, {8, 6}, {4, 5}};
    QList<BarPtr> bars;
    for (int i = 0; i < count; ++i) {
        Bar bar;
        if (rng() % 3 == 0) {
            const TimeSig sig = sigs[rng() % 4];
            bar.timeSigNumerator = sig.num;
            bar.timeSigDenominator = sig.den;
        }
        if (rng() % 2 == 0) bar.chordBars = {chordAt(rng() % 2 ? "C" : "Bb7", 0, 2), chordAt("F", 2, 1)};
        bar.hidden = i > 0 && rng() % 7 == 0;
        bars << Bar::make(bar);
    }
    return songWith(bars, {.clef = rng() % 2 ? Clef::bass : Clef::violin});
}

// Starts lie on a grid of quarter beats inside the bar: 4 beats give cells 0 to 15, so 0 to 3.75.
// The length is not limited, so notes can run past the bar end, and a triplet member can even
// start there: 3.75 plus two thirds is about 4.42. The bar must be at least a quarter beat long,
// or the distribution gets an upper bound below its lower one.
Note randomNote(std::mt19937& rng, double barLength) {
    const double lengths[] = {0.25, 0.5, 1, 1.5, 2, 3, 4};
    const double start = std::uniform_int_distribution(0, static_cast<int>(barLength * 4) - 1)(rng) * 0.25;
    if (rng() % 5 == 0) {
        const int index = static_cast<int>(rng() % 3);
        const double m = 1.0 / 3.0;
        return triplet(start + index * m, m, index, 55 + static_cast<int>(rng() % 30));
    }
    const double length = lengths[rng() % 7];
    if (rng() % 6 == 0) return rest(start, length);
    return note(start, length, 40 + static_cast<int>(rng() % 50));
}

// The bar index ranges from -1 to one past the last bar, so the operations also meet invalid bars.
EditOutcome randomNoteOperation(std::mt19937& rng, const Song& song) {
    const int bar = static_cast<int>(rng() % (song.bars.size() + 1)) - (rng() % 10 == 0 ? 1 : 0);
    const double length = barLengthInBeatsAt(song, bar);
    const double beat = std::uniform_real_distribution(0.0, length)(rng);
    const int noteCount =
        bar >= 0 && bar < song.bars.size() ? static_cast<int>(song.bars[bar]->notes.size()) : 0;
    // In a bar without notes this refers to note 0, which does not exist, so dotting and
    // accidentals are tried on a dangling reference too.
    const NoteRef someNote{bar, noteCount > 0 ? static_cast<int>(rng() % noteCount) : 0};
    switch (rng() % 7) {
    case 0:
        return placeNoteInBar(song, bar, randomNote(rng, length), rng() % 2 == 0);
    case 1:
        return addManualNote(song, bar, randomNote(rng, length), rng() % 2 == 0);
    case 2:
        return removeManualNoteAt(song, bar, beat, writtenRestAt);
    case 3:
        return toggleTieAt(song, bar, beat);
    case 4:
        return dotNote(song, {.selected = someNote});
    case 5:
        return cycleForcedAccidental(song, {.selected = someNote});
    default:
        return placeNoteInBar(song, bar, randomNote(rng, length));
    }
}

} // namespace

// The seed fixes the generator, so a failing seed and step can be replayed with the same standard
// library.
TEST(NoteOpsProperty, RandomEditsKeepSongsSoundAndUndoable) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        EditDocument doc(randomSong(rng));
        const SongPtr start = doc.song();
        int commits = 0;
        // No run can commit more than kUndoCap edits, which lets the stack size be compared with
        // the commit count and undo be expected to reach the start.
        for (int step = 0; step < EditDocument::kUndoCap; ++step) {
            if (doc.apply(randomNoteOperation(rng, *doc.song()))) ++commits;
            const Song& s = *doc.song();
            const QString text = CvtFile::encode(s);
            // Comparing text with text checks that decoding loses nothing the encoder writes,
            // without needing to compare songs.
            ASSERT_EQ(CvtFile::encode(*CvtFile::decode(text)), text) << "seed " << seed << " step " << step;
            for (int b = 0; b < s.bars.size(); ++b) {
                const QList<Note>& notes = s.bars[b]->notes;
                for (int i = 0; i + 1 < notes.size(); ++i) {
                    // Touching notes are allowed; the tolerance absorbs rounding from thirds. The
                    // check also fails if notes are out of order.
                    ASSERT_LE(notes[i].startBeat + notes[i].lengthBeats, notes[i + 1].startBeat + 1e-4)
                        << "seed " << seed << " step " << step << " bar " << b << " note " << i;
                }
                if (!notes.isEmpty()) {
                    const Note& last = notes.last();
                    ASSERT_LE(last.startBeat + last.lengthBeats, barLengthInBeatsAt(s, b) + 1e-4)
                        << "seed " << seed << " step " << step << " bar " << b;
                }
            }
        }
        EXPECT_EQ(doc.undoStack().size(), commits) << "seed " << seed;
        while (doc.undo()) {
        }
        // This compares pointers: undo must hand back the very same song object, not an equal
        // copy.
        EXPECT_EQ(doc.song(), start) << "seed " << seed;
    }
}
