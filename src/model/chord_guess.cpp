#include "model/chord_guess.h"

#include "model/number_format.h"
#include "model/transpose.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cv {

namespace {

constexpr int kDegreeCount = 8;
constexpr int kFlatSeventhDegree = 7;

constexpr double kFlatSeventhPenalty = 0.15;
constexpr double kCadenceTonicBonus = 0.45;
constexpr double kCadenceDominantBonus = 0.25;
constexpr double kTransitionWeight = 0.55;

// Degrees that take the cadence bonuses: the key's own tonic and the chord on its fifth. A minor
// key's chords are those of its relative major, where they sit on other degrees (Am, Em in C).
int tonicDegree(const KeyGuess& key) {
    return key.minor ? 5 : 0;
}
int dominantDegree(const KeyGuess& key) {
    return key.minor ? 2 : 4;
}

// Tonic of the major scale the chords are built on: a minor key uses its relative major.
int scaleTonic(const KeyGuess& key) {
    return key.minor ? mod12(key.tonicPc + 3) : mod12(key.tonicPc);
}

bool hasText(const std::optional<QString>& label) {
    return label && !label->trimmed().isEmpty();
}

// Any section label or barline other than a plain one: phrase ends then come only from marks.
bool hasStructureMarks(const QList<BarPtr>& bars) {
    return std::any_of(bars.begin(), bars.end(), [](const BarPtr& b) {
        return hasText(b->sectionLabel) || b->endBarline != Barline::normal;
    });
}

bool phraseEndsAfter(const QList<BarPtr>& bars, int i, bool structured) {
    if (i < 0) return false;
    if (i >= bars.size() - 1) return true;
    switch (bars[i]->endBarline) {
    case Barline::repeatEnd:
    case Barline::repeatBoth:
    case Barline::doubleBarline:
    case Barline::finalDouble:
        return true;
    default:
        break;
    }
    const Bar& next = *bars[i + 1];
    if (hasText(next.sectionLabel) || next.endBarline == Barline::repeatStart) return true;
    if (structured) return false;
    return (i + 1) % 4 == 0;
}

// The first candidate's score for this chord, 0 when it is none of them.
double scoreOf(const QList<ChordGuess>& candidates, const QString& chord) {
    for (const ChordGuess& g : candidates)
        if (g.chord == chord) return g.score;
    return 0.0;
}

} // namespace

QList<ChordDegree> kandidatStufen(bool minor, bool sevenths) {
    QList<ChordDegree> d = {
        {0, sevenths ? QStringLiteral("maj7") : QString()},
        {2, sevenths ? QStringLiteral("m7") : QStringLiteral("m")},
        {4, sevenths ? QStringLiteral("m7") : QStringLiteral("m")},
        {5, sevenths ? QStringLiteral("maj7") : QString()},
        {7, sevenths ? QStringLiteral("7") : QString()},
        {9, sevenths ? QStringLiteral("m7") : QStringLiteral("m")},
        {11, QStringLiteral("m7b5")},
    };
    if (!minor) d.append({10, QString()});
    return d;
}

QStringList stufenNamen(const KeyGuess& key, bool sevenths) {
    const int t = scaleTonic(key);
    QStringList names;
    for (const ChordDegree& d : kandidatStufen(key.minor, sevenths))
        names.append(pcToName(t + d.semitone, d.semitone == 10 || key.flats > 0) + d.suffix);
    return names;
}

QList<int> akkordPcs(int root, const QString& suffix) {
    QList<int> intervals;
    if (suffix == QLatin1String("m"))
        intervals = {0, 3, 7};
    else if (suffix == QLatin1String("7"))
        intervals = {0, 4, 7, 10};
    else if (suffix == QLatin1String("maj7"))
        intervals = {0, 4, 7, 11};
    else if (suffix == QLatin1String("m7"))
        intervals = {0, 3, 7, 10};
    else if (suffix == QLatin1String("m7b5"))
        intervals = {0, 3, 6, 10};
    else
        intervals = {0, 4, 7};
    QList<int> pcs;
    for (int i : intervals)
        pcs.append(mod12(root + i));
    return pcs;
}

double uebergang(int from, int to) {
    if (from < 0 || from >= kDegreeCount || to < 0 || to >= kDegreeCount) return 0.0;
    if (from == to) return 0.1;
    if (from == kFlatSeventhDegree) return to == 0 ? 0.3 : to == 3 ? 0.22 : 0.0;
    if (to == kFlatSeventhDegree) return (from == 0 || from == 3 || from == 5) ? 0.22 : 0.0;
    // A root step down a fifth: I→IV, ii→V, iii→vi, IV→vii, V→I, vi→ii, vii→iii.
    static constexpr std::array<int, 7> fifthDown = {3, 4, 5, 6, 0, 1, 2};
    if (fifthDown[static_cast<std::size_t>(from)] == to) return 0.3;
    static const std::array<QList<int>, 7> goodMoves = {
        QList<int>{3, 4, 5, 1}, QList<int>{4, 0},    QList<int>{5, 3}, QList<int>{0, 4, 1},
        QList<int>{0, 5, 3},    QList<int>{3, 1, 4}, QList<int>{0, 2}};
    return goodMoves[static_cast<std::size_t>(from)].contains(to) ? 0.18 : 0.0;
}

QList<ChordGuess> guessChordsForBar(const Bar& bar, const KeyGuess& key, bool sevenths, int limit) {
    // After this step material holds (pitch class, weight), a note on the downbeat counting double.
    QList<WeightedPitch> material;
    double total = 0.0;
    for (const Note& n : bar.notes) {
        if (n.isRest || !n.pitchMidi) continue;
        double w = n.lengthBeats > 0 ? n.lengthBeats : 1.0;
        if (std::abs(n.startBeat) < 0.0001) w *= 2;
        material.append({mod12(*n.pitchMidi), w});
        total += w;
    }
    if (material.isEmpty()) return {};

    const int t = scaleTonic(key);
    const QStringList names = stufenNamen(key, sevenths);
    const QList<ChordDegree> degrees = kandidatStufen(key.minor, sevenths);
    QList<ChordGuess> guesses;
    for (qsizetype d = 0; d < degrees.size(); ++d) {
        const int r = mod12(t + degrees[d].semitone);
        QStringList suffixes = {degrees[d].suffix};
        if (degrees[d].semitone == 7 && !sevenths) suffixes.append(QStringLiteral("7"));
        for (const QString& y : suffixes) {
            const QList<int> pcs = akkordPcs(r, y);
            double score = 0.0;
            for (const WeightedPitch& m : material)
                if (pcs.contains(m.pitchMidi)) score += m.pitchMidi == r ? 1.25 * m.weight : m.weight;
            score /= total;
            // Unbounded note lengths from a damaged file must not leave NaN in the ranking.
            score = std::isfinite(score) ? std::clamp(score, 0.0, 1.0) : 0.0;
            // The degree's name carries its own suffix; only the added dominant seventh differs.
            const QString name = y == degrees[d].suffix ? names[d] : names[d] + y;
            guesses.append({name, score});
        }
    }
    std::stable_sort(guesses.begin(), guesses.end(),
                     [](const ChordGuess& a, const ChordGuess& b) { return a.score > b.score; });
    if (limit < 0) limit = 0;
    if (guesses.size() > limit) guesses.resize(limit);
    guesses.removeIf([](const ChordGuess& g) { return !(g.score > 0); });
    return guesses;
}

QMap<int, QList<ChordGuess>> guessChordsForBars(const QList<BarPtr>& bars, const KeyGuess& key,
                                                bool sevenths) {
    QMap<int, QList<ChordGuess>> out;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        QList<ChordGuess> g = guessChordsForBar(*bars[i], key, sevenths);
        if (!g.isEmpty()) out.insert(static_cast<int>(i), std::move(g));
    }
    return out;
}

bool phraseEndsAfter(const QList<BarPtr>& bars, int i) {
    return phraseEndsAfter(bars, i, hasStructureMarks(bars));
}

QList<ProgressionStep> suggestProgression(const QList<BarPtr>& bars, const KeyGuess& key, bool sevenths) {
    struct Step {
        int bar;
        QList<ChordGuess> candidates;
    };
    QList<Step> steps;
    for (qsizetype i = 0; i < bars.size(); ++i) {
        QList<ChordGuess> c = guessChordsForBar(*bars[i], key, sevenths, 7);
        if (!c.isEmpty()) steps.append({static_cast<int>(i), std::move(c)});
    }
    if (steps.isEmpty()) return {};

    const QStringList names = stufenNamen(key, sevenths);
    const bool structured = hasStructureMarks(bars);
    const int tonic = tonicDegree(key);
    const int dominant = dominantDegree(key);

    // One table per kept step: per degree, the best chain value ending there and its predecessor.
    struct Entry {
        bool present = false;
        double value = 0.0;
        int back = -1;
    };
    using Table = std::array<Entry, kDegreeCount>;
    struct Kept {
        qsizetype step;
        Table table;
    };
    QList<Kept> kept;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        const bool endsHere = phraseEndsAfter(bars, s.bar, structured);
        const bool endsNext = k + 1 < steps.size() && phraseEndsAfter(bars, steps[k + 1].bar, structured);
        Table table{};
        bool any = false;
        for (int d = 0; d < names.size(); ++d) {
            double x = scoreOf(s.candidates, names[d]);
            if (!(x > 0)) continue;
            if (d == kFlatSeventhDegree)
                x -= kFlatSeventhPenalty;
            else if (endsHere && d == tonic)
                x += kCadenceTonicBonus;
            else if (endsNext && d == dominant)
                x += kCadenceDominantBonus;
            Entry e{true, x, -1};
            if (!kept.isEmpty()) {
                bool first = true;
                for (int p = 0; p < kDegreeCount; ++p) {
                    const Entry& prev = kept.last().table[static_cast<std::size_t>(p)];
                    if (!prev.present) continue;
                    const double v = prev.value + x + kTransitionWeight * uebergang(p, d);
                    if (first || v > e.value) {
                        e.value = v;
                        e.back = p;
                        first = false;
                    }
                }
            }
            table[static_cast<std::size_t>(d)] = e;
            any = true;
        }
        // A bar none of whose candidates is a degree of the key gets no suggestion; the chain
        // goes on from the last bar that has one.
        if (any) kept.append({k, table});
    }
    if (kept.isEmpty()) return {};

    // After this step degree is the best final degree; ties go to the lower degree index.
    int degree = -1;
    for (int d = 0; d < kDegreeCount; ++d) {
        const Entry& e = kept.last().table[static_cast<std::size_t>(d)];
        if (e.present && (degree < 0 || e.value > kept.last().table[static_cast<std::size_t>(degree)].value))
            degree = d;
    }

    QList<int> degrees(kept.size());
    for (qsizetype k = kept.size() - 1; k >= 0; --k) {
        degrees[k] = degree;
        degree = kept[k].table[static_cast<std::size_t>(degree)].back;
    }

    QList<ProgressionStep> out;
    out.reserve(kept.size());
    for (qsizetype k = 0; k < kept.size(); ++k) {
        const Step& s = steps[kept[k].step];
        const QString& chord = names[degrees[k]];
        out.append({.barIndex = s.bar,
                    .chord = chord,
                    .score = scoreOf(s.candidates, chord),
                    .alternatives = s.candidates.mid(0, 3)});
    }
    return out;
}

bool barHasChord(const Bar& bar) {
    return std::any_of(bar.chordBars.begin(), bar.chordBars.end(),
                       [](const ChordBar& c) { return !c.chord.trimmed().isEmpty() && !c.isNoChord(); });
}

} // namespace cv
