#pragma once
// Chord guessing: the diatonic chords of a key rated against the melody of each bar, and one
// suggested progression over the bars that prefers good chord successions and cadences at
// phrase ends.

#include "model/bar.h"
#include "model/key_guess.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace cv {

struct ChordGuess {
    QString chord;      // e.g. "Dm", "G7", "Bb"
    double score = 0.0; // 0..1
    friend bool operator==(const ChordGuess&, const ChordGuess&) = default;
};

struct ProgressionStep {
    int barIndex = 0;               // index into the analysed bar list
    QString chord;                  // the suggested chord
    double score = 0.0;             // local score of that chord in its bar; 0 when it is no candidate
    QList<ChordGuess> alternatives; // the bar's best three candidates
    // The suggestion is not the bar's best local candidate.
    bool differsFromLocal() const { return !alternatives.isEmpty() && alternatives.first().chord != chord; }
};

// A candidate degree: semitones above the scale's tonic and the chord suffix.
struct ChordDegree {
    int semitone = 0;
    QString suffix;
    friend bool operator==(const ChordDegree&, const ChordDegree&) = default;
};

// The key's chords rated against the bar's melody, best first; empty without pitched notes.
QList<ChordGuess> guessChordsForBar(const Bar& bar, const KeyGuess& key, bool sevenths, int limit = 3);

// Bar index to its best three candidates; bars without candidates are absent.
QMap<int, QList<ChordGuess>> guessChordsForBars(const QList<BarPtr>& bars, const KeyGuess& key,
                                                bool sevenths);

// One chord per bar with candidates, in bar order, chained for good successions.
QList<ProgressionStep> suggestProgression(const QList<BarPtr>& bars, const KeyGuess& key, bool sevenths);

// Whether a phrase ends after bar i (structure marks, else every fourth bar); true past the end.
bool phraseEndsAfter(const QList<BarPtr>& bars, int i);

// Some chord block holds a chord other than "N.C.".
bool barHasChord(const Bar& bar);

// The candidate degrees in degree-index order: seven for a minor key, eight (with the flat
// seventh) for a major key.
QList<ChordDegree> kandidatStufen(bool minor, bool sevenths);

// The chord name of every candidate degree of the key.
QStringList stufenNamen(const KeyGuess& key, bool sevenths);

// Pitch classes of the chord with root r and this suffix, ascending from the root.
QList<int> akkordPcs(int root, const QString& suffix);

// Score of moving from one degree index to another (0..7).
double uebergang(int from, int to);

} // namespace cv
