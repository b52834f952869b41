/*
 * Answers layout and timing questions about one song from two derived tables, the first bar of
 * every line and a per-bar table of time signatures, start beats, rest heads and chord sources.
 * Each table is built by one walk over the bars and handed to the song's own cache; line and beat
 * queries then read it by index or binary search. After an edit, the new song can take over the
 * tables of the previous one if the replaced bars agree in the fields that the walk reads. A field
 * that a walk newly reads must therefore also be compared in the matching input check, or stale
 * tables would be carried over.
 */
#include "model/song_geometry.h"

#include "model/bar_rules.h"
#include "model/multi_rest.h"

#include <algorithm>
#include <memory>

namespace cv {

namespace {

// Counts slots rather than bars and opens a new line after a slot that carries a break or fills
// the line. Nine plain bars with barsPerLine 4 give 0, 4, 8.
QList<int> computeLineStarts(const Song& song) {
    const int n = static_cast<int>(song.bars.size());
    QList<int> starts;
    if (n == 0) return starts;
    starts << 0;
    int slotCount = 0; // slotCount counted in the current line
    for (int i = 0; i < n; ++i) {
        // A multi-bar rest is one slot: move to its last bar.
        const int span = multiRestLengthIn(song.bars, i).value_or(1);
        // From here on i is the slot's last bar, so breakAfter is read there and not at the rest's
        // head.
        i = std::min(i + span - 1, n - 1);
        ++slotCount;
        if (i == n - 1) break; // no line starts after the last slot
        // While only one start is recorded, the walk is still in the first line, and that line's
        // own limit applies if it is set.
        const int allowed =
            (starts.size() == 1 && song.firstLineBarsPerLine) ? *song.firstLineBarsPerLine : song.barsPerLine;
        // A limit below 1 never fills a line, and manual line breaks switch the limit off, so that
        // only breakAfter ends a line.
        const bool full = !song.manualLineBreaks && allowed >= 1 && slotCount >= allowed;
        if (song.bars[i]->breakAfter || full) {
            starts << i + 1;
            slotCount = 0;
        }
    }
    return starts;
}

// Running state is carried from bar to bar and written out per bar. startBeats and shownBefore
// hold one entry more than there are bars; their last entry is the total.
std::shared_ptr<const SongBarTable> computeBarTable(const Song& song) {
    auto t = std::make_shared<SongBarTable>();
    const int n = static_cast<int>(song.bars.size());
    t->timeSigs.reserve(n);
    t->startBeats.reserve(n + 1);
    t->restHeads.reserve(n);
    t->soundingSources.reserve(n);
    t->shownBefore.reserve(n + 1);
    t->shownBefore << 0;
    t->chordedSources.reserve(n);
    int chorded = -1;

    TimeSig sig{song.timeSigDenominator, song.timeSigNumerator};
    double end = 0.0;
    t->startBeats << end;
    int head = -1, headSpan = 0, source = -1;
    for (int i = 0; i < n; ++i) {
        const Bar& bar = *song.bars[i];
        // A bar's own signature stays in force for the bars after it until another bar sets one.
        if (bar.hasOwnTimeSig()) sig = {*bar.timeSigDenominator, *bar.timeSigNumerator};
        t->timeSigs << sig;
        const double length = sig.num * 4.0 / sig.den;
        // The negated test also catches NaN, which length < 0.0 would let through. barIndexAtBeat
        // gives up its binary search when this flag is cleared.
        if (!(length >= 0.0)) t->endsAscending = false; // negative or NaN
        // Summed in bar order, so every start equals adding the lengths one by one.
        end += length;
        t->startBeats << end;

        // The nearest head at or before a bar decides whether it is covered.
        if (const auto span = multiRestLengthIn(song.bars, i)) {
            head = i;
            headSpan = *span;
        }
        // A head at bar 3 with a span of 4 gives 3 for bars 3 to 6, the head included, and -1 for
        // bar 7.
        t->restHeads << ((head >= 0 && i < head + headSpan) ? head : -1);

        // Consecutive repeats all point at the same earlier bar. A repeat with no such bar before
        // it gets -1.
        if (!bar.repeatPrevBar) source = i;
        t->soundingSources << source;
        // A running count: shownBefore[b] - shownBefore[a] is the number of bars from a up to, but
        // not including, b that are not hidden.
        t->shownBefore << t->shownBefore.last() + (bar.hidden ? 0 : 1);
        if (!bar.chordBars.isEmpty()) chorded = i;
        t->chordedSources << chorded;
    }
    return t;
}

} // namespace

const QList<int>& lineStarts(const Song& song) {
    return song.cachedLineStarts(computeLineStarts);
}

const SongBarTable& songBarTable(const Song& song) {
    return song.cachedBarTable(computeBarTable);
}

namespace {
// What computeLineStarts reads of a bar and of the song.
bool sameLineBreaking(const Bar& a, const Bar& b) {
    return a.multiRestCount == b.multiRestCount && a.breakAfter == b.breakAfter;
}
bool sameLineBreaking(const Song& a, const Song& b) {
    return a.barsPerLine == b.barsPerLine && a.firstLineBarsPerLine == b.firstLineBarsPerLine &&
           a.manualLineBreaks == b.manualLineBreaks;
}
// What computeBarTable reads of a bar and of the song.
bool sameBarTableInputs(const Bar& a, const Bar& b) {
    // Of the chords only their presence matters, since the table stores bar indices and no chord
    // contents. Changing a chord's name keeps the table.
    return a.timeSigNumerator == b.timeSigNumerator && a.timeSigDenominator == b.timeSigDenominator &&
           a.multiRestCount == b.multiRestCount && a.repeatPrevBar == b.repeatPrevBar &&
           a.hidden == b.hidden && a.chordBars.isEmpty() == b.chordBars.isEmpty();
}
bool sameBarTableInputs(const Song& a, const Song& b) {
    return a.timeSigNumerator == b.timeSigNumerator && a.timeSigDenominator == b.timeSigDenominator;
}
} // namespace

void shareLineStartsAndBarTable(const Song& before, const Song& now) {
    if (&before == &now) return;
    const std::optional<QList<int>> replaced = replacedBars(before, now);
    if (!replaced) return;
    // The two tables are judged separately: a bar that only gains a line break loses the line
    // starts but keeps the bar table.
    bool starts = sameLineBreaking(before, now);
    bool table = sameBarTableInputs(before, now);
    // Most bars are the same objects; only the others are compared field by field.
    for (qsizetype k = 0; k < replaced->size() && (starts || table); ++k) {
        const BarPtr& a = before.bars[(*replaced)[k]];
        const BarPtr& b = now.bars[(*replaced)[k]];
        starts = starts && sameLineBreaking(*a, *b);
        table = table && sameBarTableInputs(*a, *b);
    }
    if (starts) now.cachedLineStarts([&](const Song&) { return lineStarts(before); });
    if (table) now.cachedBarTable([&](const Song&) { return before.sharedBarTable(computeBarTable); });
}

// Compares object identity, so a bar rebuilt with equal contents still counts as replaced. An
// empty list means no difference, while nullopt means the songs cannot be compared bar by bar.
std::optional<QList<int>> replacedBars(const Song& before, const Song& now) {
    const qsizetype n = now.bars.size();
    if (before.bars.size() != n) return std::nullopt;
    QList<int> replaced;
    const BarPtr* a = before.bars.constData();
    const BarPtr* b = now.bars.constData();
    if (a == b) return replaced;
    // Runs of shared bars are skipped by a tight compare of the pointers alone.
    const auto same = [](const BarPtr& x, const BarPtr& y) { return x.get() == y.get(); };
    for (const BarPtr* at = a; at != a + n;) {
        // Both lists advance in step through the offset at - a. If bars 1 and 3 of five are
        // replaced, the search stops at 1, resumes at 2 and stops at 3.
        at = std::mismatch(at, a + n, b + (at - a), same).first;
        if (at == a + n) break;
        replaced << int(at - a);
        ++at;
    }
    return replaced;
}

int lineCount(const Song& song) {
    return static_cast<int>(lineStarts(song).size());
}

int barsInLine(const Song& song, int line) {
    const QList<int>& starts = lineStarts(song);
    if (line < 0 || line >= starts.size()) return 0;
    const int next = line + 1 < starts.size() ? starts[line + 1] : static_cast<int>(song.bars.size());
    return next - starts[line];
}

namespace {
// Index of the last line whose start is at or below `bar`, or -1.
int lastLineStartingAtOrBefore(const QList<int>& starts, int bar) {
    const auto it = std::upper_bound(starts.begin(), starts.end(), bar);
    return static_cast<int>(it - starts.begin()) - 1;
}
} // namespace

int lineOfBar(const Song& song, int bar) {
    return std::max(lastLineStartingAtOrBefore(lineStarts(song), bar), 0);
}

int colOfBar(const Song& song, int bar) {
    const QList<int>& starts = lineStarts(song);
    const int line = lastLineStartingAtOrBefore(starts, bar);
    // A negative bar, or a song without bars, has no line before it; the bar number is then
    // returned unchanged.
    return line < 0 ? bar : bar - starts[line];
}

int firstBarOfLine(const Song& song, int line) {
    const QList<int>& starts = lineStarts(song);
    if (starts.isEmpty() || line < 1) return 0;
    if (line < starts.size()) return starts[line];
    // A line past the last one answers the bar count, which is one beyond the last valid bar
    // index.
    return static_cast<int>(song.bars.size());
}

QList<int> slotHeadsInLine(const Song& song, int line) {
    QList<int> heads;
    const int first = firstBarOfLine(song, line);
    const int end = std::min(first + barsInLine(song, line), static_cast<int>(song.bars.size()));
    for (int b = first; b < end; ++b) {
        if (!isCoveredByMultiRest(song, b)) heads << b;
    }
    return heads;
}

int slotsInLine(const Song& song, int line) {
    return static_cast<int>(slotHeadsInLine(song, line).size());
}

TimeSig timeSigAt(const Song& song, int bar) {
    if (song.bars.isEmpty()) return {song.timeSigDenominator, song.timeSigNumerator};
    const int n = static_cast<int>(song.bars.size());
    return songBarTable(song).timeSigs[std::clamp(bar, 0, n - 1)];
}

double barLengthInBeatsAt(const Song& song, int bar) {
    const TimeSig sig = timeSigAt(song, bar);
    return sig.num * 4.0 / sig.den;
}

double barStartBeat(const Song& song, int bar) {
    if (song.bars.isEmpty()) return 0.0;
    const int n = static_cast<int>(song.bars.size());
    return songBarTable(song).startBeats[std::clamp(bar, 0, n)];
}

int barIndexAtBeat(const Song& song, double beat) {
    const int n = static_cast<int>(song.bars.size());
    if (n == 0 || beat <= 0.0) return 0;
    const SongBarTable& t = songBarTable(song);
    constexpr double tolerance = 1e-9;
    // With two 4/4 bars, beat 3.9 is held by bar 0, whereas beat 4.0 is not below 4.0 - 1e-9 and
    // goes to bar 1.
    const auto holds = [&](int i) { return beat < t.startBeats[i + 1] - tolerance; };
    if (t.endsAscending) {
        // Bar ends only grow, so the first bar that holds the beat can be searched for.
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (holds(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        // lo reaches n when the beat lies at or after the end of the song; the last bar answers
        // then.
        return std::min(lo, n - 1);
    }
    // With a negative or NaN length the ends are not in order and halving could skip the right
    // bar, so the first match in bar order is taken.
    for (int i = 0; i < n; ++i) {
        if (holds(i)) return i;
    }
    return n - 1;
}

double beatUnitInBeats(int num, int den) {
    // The lower bound of 6 keeps 3/8 at the plain eighth, 0.5 beats.
    if (den == 8 && num >= 6 && num % 3 == 0) return 1.5;
    return 4.0 / den;
}

bool showsTimeSigAt(const Song& song, int bar) {
    if (!validBar(song, bar) || !song.bars[bar]->hasOwnTimeSig()) return false;
    const Bar& b = *song.bars[bar];
    const TimeSig own{*b.timeSigDenominator, *b.timeSigNumerator};
    // Bar 0 is compared with the song's signature, because timeSigAt clamps -1 to bar 0 and would
    // compare the bar with itself.
    const TimeSig before =
        bar == 0 ? TimeSig{song.timeSigDenominator, song.timeSigNumerator} : timeSigAt(song, bar - 1);
    return own != before;
}

QList<ChordBar> soundingChordsAt(const Song& song, int bar) {
    if (!validBar(song, bar)) return {};
    const int source = songBarTable(song).soundingSources[bar];
    return source < 0 ? QList<ChordBar>{} : song.bars[source]->chordBars;
}

QList<BarPtr> soundingBars(const Song& song) {
    QList<BarPtr> result;
    result.reserve(song.bars.size());
    for (int i = 0; i < song.bars.size(); ++i) {
        const BarPtr& bar = song.bars[i];
        // Bars that are not repeats are passed on as the same shared objects; only repeats are
        // copied.
        result << (bar->repeatPrevBar ? bar->copyWith({.chordBars = soundingChordsAt(song, i)}) : bar);
    }
    return result;
}

AutoChordNotesMode effectiveAutoChordNotesMode(const Song& song, int bar) {
    if (validBar(song, bar) && song.bars[bar]->autoChordNotesMode) return *song.bars[bar]->autoChordNotesMode;
    // Modes are stored by line index, so the bars that a line's mode reaches change when the lines
    // break differently.
    const auto line = song.lineAutoChordNotes.constFind(lineOfBar(song, bar));
    if (line != song.lineAutoChordNotes.constEnd()) return *line;
    return song.autoChordNotesMode;
}

} // namespace cv
