/*
 * Keeps a song's volta pairs and the barlines on their closing bars in step: a changed or deleted
 * pair and its barlines go into one new song, and the given song stays untouched. A drag step
 * finds the old pair in the song, checks the proposal, moves the barlines, splits volta 2 at the
 * end of its line and installs the result. Overlap tests and bar sets both rest on one list of
 * inclusive bar ranges. Callers get an outcome to apply, or a plain pair, song or list.
 */
#include "sheet/edit/volta_ops.h"

#include "model/bar_rules.h"
#include "model/song_geometry.h"
#include "sheet/edit/marks_ops.h"

#include <limits>

namespace cv {

namespace {

// The pair must have at least one ending, since there is no first element to refer to otherwise.
const VoltaEnding& volta1(const VoltaPair& p) {
    return *p.endings.first();
}
// With a single ending, that ending stands for volta 2 as well, so index 1 is never read out of
// range.
const VoltaEnding& volta2(const VoltaPair& p) {
    return *p.endings.value(1, p.endings.first());
}

// A changed bar is replaced by a copy, never edited in place, because the song the list came from
// still holds the old one. An index out of range is ignored.
void setBarline(QList<BarPtr>& bars, int bar, Barline line) {
    if (validBar(bars, bar) && bars[bar]->endBarline != line) {
        bars[bar] = bars[bar]->copyWith({.endBarline = line});
    }
}

// Volta 1's repeat end and volta 2's double barline leave their closing bars.
void dropPairBarlines(QList<BarPtr>& bars, int close1, int close2) {
    if (validBar(bars, close1)) setBarline(bars, close1, withoutRepeatEnd(bars[close1]->endBarline));
    // Only a double barline is taken back; a repeat or final barline on this bar is not volta 2's
    // mark and stays.
    if (validBar(bars, close2) && bars[close2]->endBarline == Barline::doubleBarline) {
        setBarline(bars, close2, Barline::normal);
    }
}

} // namespace

namespace {

// The bar ranges of a pair (both ends included).
QList<std::pair<int, int>> pairSegments(const VoltaPair& pair) {
    QList<std::pair<int, int>> out;
    if (pair.endings.isEmpty()) return out;
    const VoltaEnding& v1 = volta1(pair);
    const VoltaEnding& v2 = volta2(pair);
    out << std::pair{v1.firstBar, v1.lastBar};
    if (v1.hasSecondSegment()) out << std::pair{*v1.firstBar2, *v1.lastBar2};
    out << std::pair{pair.volta2FirstBar(), v2.lastBar};
    // A second range of volta 2 counts only when both its first and last bar are set.
    if (pair.volta2FirstBar2() && v2.lastBar2) out << std::pair{*pair.volta2FirstBar2(), *v2.lastBar2};
    return out;
}

bool shareABar(const VoltaPair& a, const VoltaPair& b) {
    for (const auto& [a1, a2] : pairSegments(a)) {
        for (const auto& [b1, b2] : pairSegments(b)) {
            // Inclusive ranges meet when each starts no later than the other ends: 3 to 4 and 4 to
            // 6 share bar 4. A range that ends before it starts covers no bar and matches nothing.
            if (a1 <= a2 && b1 <= b2 && a1 <= b2 && b1 <= a2) return true;
        }
    }
    return false;
}

} // namespace

QSet<int> pairBars(const VoltaPair& pair) {
    QSet<int> out;
    for (const auto& [from, to] : pairSegments(pair)) {
        // The counter is wider than int because a range may end at the largest int, as in the
        // provisional pair of effectiveVoltaPairs; an int counter would overflow on the last step.
        for (qint64 b = from; b <= to; ++b)
            out.insert(static_cast<int>(b));
    }
    return out;
}

bool isVoltaValid(const Song& song, const VoltaPair& pair, const VoltaPairPtr& ignored) {
    if (song.bars.isEmpty() || pair.endings.isEmpty()) return false;
    const int last = static_cast<int>(song.bars.size()) - 1;
    const VoltaEnding& v1 = volta1(pair);
    const VoltaEnding& v2 = volta2(pair);
    if (v1.firstBar < 0 || v1.lastBar > last) return false;
    if ((v1.lastBar2 && *v1.lastBar2 > last) || pair.volta2FirstBar() > last) return false;
    if (v2.lastBar > last || (v2.lastBar2 && *v2.lastBar2 > last)) return false;
    // Volta 1, with its second segment, must end before volta 2 begins; sharing a single bar is
    // already refused.
    if (v1.definitiveLastBar() >= pair.volta2FirstBar()) return false;
    for (const VoltaPairPtr& other : song.voltaPairs) {
        // During a drag the old pair is still in the song and would nearly always collide with its
        // own proposal, so it is passed as `ignored` and skipped.
        if (other == ignored || other.get() == &pair) continue;
        if (shareABar(pair, *other)) return false;
    }
    return true;
}

VoltaPairPtr normalizeVoltaPairAfterResize(const Song& song, const VoltaPairPtr& pair) {
    if (song.barsPerLine < 1 || !pair || pair->endings.isEmpty()) return pair;
    const VoltaEnding& v2 = volta2(*pair);
    std::optional<int> first2 = v2.firstBar2;
    std::optional<int> last2 = v2.lastBar2;
    int last = v2.lastBar;
    // Volta 2 is split only while it has no second segment. On a line of bars 4 to 7, a volta 2
    // over bars 6 to 9 becomes 6 to 7 with a second segment 8 to 9.
    if (!first2) {
        const int line = lineOfBar(song, pair->volta2FirstBar());
        const int lineEnd = firstBarOfLine(song, line) + barsInLine(song, line) - 1;
        if (last > lineEnd) {
            first2 = lineEnd + 1;
            last2 = last;
            last = lineEnd;
        }
    } else if (last2 && *last2 < *first2) {
        first2.reset();
        last2.reset();
    }
    if (first2 == v2.firstBar2 && last2 == v2.lastBar2 && last == v2.lastBar) return pair;
    VoltaEnding changed = v2;
    changed.lastBar = last;
    changed.firstBar2 = first2;
    changed.lastBar2 = last2;
    QList<VoltaEndingPtr> endings = pair->endings;
    // The index mirrors volta2(): with one ending, that one is replaced.
    endings[endings.size() > 1 ? 1 : 0] = VoltaEnding::make(changed);
    return pair->copyWith(endings);
}

// Works on one copy of the bar list, volta 1 before volta 2, so a repeat end that volta 1 gives up
// is gone before volta 2's new closing bar is tested. A refused proposal leaves the song alone and
// only reports the old pair to the page.
EditOutcome handleVoltaChanged(const Song& song, const VoltaPairPtr& old, const VoltaPairPtr& proposed) {
    const qsizetype i = song.voltaPairs.indexOf(old);
    if (i < 0 || !proposed || proposed->endings.isEmpty()) return EditOutcome::nothing();
    if (!isVoltaValid(song, *proposed, old)) {
        EditOutcome o;
        o.effects << VoltaChangeRefused{old};
        return o;
    }
    QList<BarPtr> bars = song.bars;
    const int old1 = volta1(*old).definitiveLastBar();
    const int new1 = volta1(*proposed).definitiveLastBar();
    const int old2 = volta2(*old).definitiveLastBar();
    const int new2 = volta2(*proposed).definitiveLastBar();
    // An unmoved closing bar is not touched, so a barline set there by other means survives the
    // drag step.
    if (old1 != new1) {
        if (validBar(song, old1)) setBarline(bars, old1, withoutRepeatEnd(bars[old1]->endBarline));
        if (validBar(song, new1)) setBarline(bars, new1, withRepeatEnd(bars[new1]->endBarline));
    }
    if (old2 != new2) {
        if (validBar(song, old2) && bars[old2]->endBarline == Barline::doubleBarline) {
            setBarline(bars, old2, Barline::normal);
        }
        if (validBar(song, new2)) {
            const Barline b = bars[new2]->endBarline;
            // A repeat or final barline already on the new closing bar outranks the double barline
            // and is kept.
            if (b == Barline::normal || b == Barline::finalThin)
                setBarline(bars, new2, Barline::doubleBarline);
        }
    }
    const VoltaPairPtr installed = normalizeVoltaPairAfterResize(song, proposed);
    QList<VoltaPairPtr> pairs = song.voltaPairs;
    pairs[i] = installed;
    EditOutcome o = EditOutcome::commit(song.copyWith({.bars = bars, .voltaPairs = pairs}), false);
    o.pushUndo = false;
    // The old pair is no longer in the song, so a selection that held it must follow to the
    // installed one; another selection stays as it is.
    o.selection = [old, installed](Selection& s, const Song&) {
        if (s.volta == old) s.volta = installed;
    };
    o.effects << VoltaChangeInstalled{installed};
    return o;
}

EditOutcome handleVoltaDelete(const Song& song, const VoltaPairPtr& pair) {
    const qsizetype i = song.voltaPairs.indexOf(pair);
    // This test comes before any use of `pair`, which is read only once it has been found in the
    // song.
    if (i < 0 || pair->endings.isEmpty()) return EditOutcome::nothing();
    QList<BarPtr> bars = song.bars;
    dropPairBarlines(bars, volta1(*pair).definitiveLastBar(), volta2(*pair).definitiveLastBar());
    QList<VoltaPairPtr> pairs = song.voltaPairs;
    pairs.removeAt(i);
    return EditOutcome::commit(song.copyWith({.bars = bars, .voltaPairs = pairs}), false);
}

SongPtr normalizeVoltaBarlines(const SongPtr& song) {
    QList<BarPtr> bars = song->bars;
    bool changed = false;
    for (const VoltaPairPtr& p : song->voltaPairs) {
        if (p->endings.isEmpty()) continue;
        const int close = volta2(*p).definitiveLastBar();
        if (!validBar(*song, close)) continue;
        const Barline b = bars[close]->endBarline;
        // Repeat and final barlines already close the ending and are left as they are.
        if (b == Barline::normal || b == Barline::finalThin) {
            bars[close] = bars[close]->copyWith({.endBarline = Barline::doubleBarline});
            changed = true;
        }
    }
    return changed ? song->copyWith({.bars = bars}) : song;
}

// The provisional pair is added to a copy of the list only while volta 2 is being set and both
// ends of volta 1 are known; the song itself never receives it.
QList<VoltaPairPtr> effectiveVoltaPairs(const Song& song, const VoltaModeController& voltaMode) {
    if (voltaMode.state() != VoltaModeState::settingVolta2 || !voltaMode.volta1Start() ||
        !voltaMode.volta1End()) {
        return song.voltaPairs;
    }
    // Volta 2 of the provisional pair lies beyond every bar a song can have: no line draws it.
    constexpr int kNowhere = std::numeric_limits<int>::max();
    QList<VoltaPairPtr> pairs = song.voltaPairs;
    pairs << VoltaPair::make(*voltaMode.volta1Start(), *voltaMode.volta1End(), kNowhere, kNowhere);
    return pairs;
}

} // namespace cv
