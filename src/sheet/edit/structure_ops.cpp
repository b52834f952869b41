/*
 * Builds new songs with bars inserted, deleted or moved between lines, and leaves the song passed
 * in as it was. Insertions end in insertBarsAt and deletions in deleteBarRange, which adjust
 * multi-bar rests, volta pairs, barlines and linked texts along with the bars. Their outcome also
 * carries an index map and a selection function, with which selections can follow the change. Line
 * moves first write the layout out as manual breaks, then shift one break and lay out the lines
 * below it anew.
 */
#include "sheet/edit/structure_ops.h"

#include "model/bar_rules.h"
#include "model/free_text_links.h"
#include "model/multi_rest.h"
#include "model/song_geometry.h"

#include <algorithm>

namespace cv {

namespace {

using Segment = std::pair<int, int>;

// The ending with its segments mapped; passes are kept.
template <typename MapSegment> VoltaEndingPtr mapEnding(const VoltaEnding& e, MapSegment map) {
    VoltaEnding out = e;
    std::tie(out.firstBar, out.lastBar) = map(Segment{e.firstBar, e.lastBar});
    // The second segment's bars are optional and may be read only when the segment exists.
    if (e.hasSecondSegment()) {
        const Segment second = map(Segment{*e.firstBar2, *e.lastBar2});
        out.firstBar2 = second.first;
        out.lastBar2 = second.second;
    }
    return VoltaEnding::make(out);
}

// Volta 1's and volta 2's closing bars of a pair (the last bar of each segment that exists).
QList<int> closingBars(const VoltaPair& pair) {
    QList<int> out;
    for (const VoltaEndingPtr& e : pair.endings) {
        out << e->lastBar;
        if (e->hasSecondSegment()) out << *e->lastBar2;
    }
    return out;
}

// Both ends of each segment, where closingBars gives only the last bars. A deletion that hits one
// of these bars removes the whole pair.
QList<int> boundaryBars(const VoltaPair& pair) {
    QList<int> out;
    for (const VoltaEndingPtr& e : pair.endings) {
        out << e->firstBar << e->lastBar;
        if (e->firstBar2) out << *e->firstBar2;
        if (e->lastBar2) out << *e->lastBar2;
    }
    return out;
}

// The selected pair follows its replacement (none when the pair went).
std::function<void(Selection&, const Song&)> followVolta(QList<VoltaPairPtr> before,
                                                         QList<VoltaPairPtr> after) {
    return [before = std::move(before), after = std::move(after)](Selection& s, const Song&) {
        if (!s.volta) return;
        // Both lists must run in parallel: the place of the selected pair in `before` picks its
        // replacement in `after`. A null entry there clears the selection.
        const qsizetype i = before.indexOf(s.volta);
        if (i >= 0) s.volta = after[i];
    };
}

EditOutcome withBreaks(EditOutcome o, const QList<int>& breakBars) {
    QList<BarPtr> bars = o.song->bars;
    bool changed = false;
    for (int b : breakBars) {
        // Indices outside the song are skipped, so callers may pass -1 for an insertion at the
        // start.
        if (validBar(bars, b) && !bars[b]->breakAfter) {
            bars[b] = bars[b]->copyWith({.breakAfter = true});
            changed = true;
        }
    }
    if (changed) o.song = o.song->copyWith({.bars = bars});
    return o;
}

} // namespace

int barAfterInsert(int bar, int at, int count) {
    return bar >= at ? bar + count : bar;
}

// With bars 2..4 deleted, bar 1 stays, bar 3 is gone and bar 6 becomes 3.
std::optional<int> barAfterDelete(int bar, int first, int last) {
    if (bar < first) return bar;
    if (bar <= last) return std::nullopt;
    return bar - (last - first + 1);
}

VoltaPairPtr shiftVoltaForInsert(const VoltaPair& pair, int at, int count) {
    QList<VoltaEndingPtr> endings;
    for (const VoltaEndingPtr& e : pair.endings) {
        endings << mapEnding(*e, [&](Segment s) {
            // Testing the bar before the insertion makes an ending grow when the new bars come
            // right after it, but move when they come right before it. With two new bars, segment
            // 2..3 becomes 2..5 for `at` 4, and 4..5 for `at` 2.
            if (s.first <= at - 1 && at - 1 <= s.second) return Segment{s.first, s.second + count};
            if (s.first < at) return s;
            return Segment{s.first + count, s.second + count};
        });
    }
    return pair.copyWith(endings);
}

VoltaPairPtr shiftVoltaForDelete(const VoltaPair& pair, int first, int last) {
    for (int b : boundaryBars(pair)) {
        if (b >= first && b <= last) return nullptr;
    }
    const int count = last - first + 1;
    // No boundary bar is deleted at this point, so a deletion lies either outside a segment or
    // wholly inside it, where the segment shrinks: 2..6 without bars 3..4 becomes 2..4.
    const auto move = [&](int b) { return b > last ? b - count : b; };
    QList<VoltaEndingPtr> endings;
    for (const VoltaEndingPtr& e : pair.endings) {
        VoltaEnding out = *e;
        out.firstBar = move(e->firstBar);
        out.lastBar = move(e->lastBar);
        if (e->firstBar2) out.firstBar2 = move(*e->firstBar2);
        if (e->lastBar2) out.lastBar2 = move(*e->lastBar2);
        endings << VoltaEnding::make(out);
    }
    return pair.copyWith(endings);
}

EditOutcome selectionRequired() {
    EditOutcome o = EditOutcome::refused(QStringLiteral("toolNeedsSelection"));
    o.refusal->style = EditRefusal::Style::snackBar;
    o.refusal->durationMs = 2000;
    return o;
}

EditOutcome insertBarsAt(const Song& song, int after, int count) {
    if (count <= 0) return EditOutcome::nothing();
    const int n = static_cast<int>(song.bars.size());
    // An `after` of -1 gives 0, the start; anything past the last bar appends.
    const int at = std::clamp(after + 1, 0, n);
    QList<BarPtr> bars = song.bars;
    // A multi-bar rest the blank bars land inside grows over them, so it still holds the bars it held.
    for (int h = 0; h < at; ++h) {
        // Spans are read from the old song and written before the blank bars go in, while the
        // indices still agree. A rest of 4 at bar 3 covers 3..6: `at` 5 makes it grow, `at` 7 lies
        // behind it and doesn't.
        const auto span = multiRestLengthIn(song.bars, h);
        if (span && at < h + *span) bars[h] = bars[h]->copyWith({.multiRestCount = *span + count});
    }
    for (int i = 0; i < count; ++i)
        bars.insert(at, Bar::make());

    QList<VoltaPairPtr> pairs;
    QList<int> closingBefore;
    for (const VoltaPairPtr& p : song.voltaPairs) {
        pairs << shiftVoltaForInsert(*p, at, count);
        for (int c : closingBars(*p)) {
            // The old pair is asked, since the shifted one already closes at its new bar. Voltas
            // may share a closing bar, which is listed once.
            if (c + 1 == at && !closingBefore.contains(c)) closingBefore << c;
        }
    }
    // The ending that closed right before the insertion now closes at its last new bar: so does its barline.
    for (int c : closingBefore) {
        // Bar c lies before the insertion, so its index still holds, and c + count is the last
        // blank bar. With `at` 4 and two new bars, the barline moves from bar 3 to bar 5.
        const Barline line = bars[c]->endBarline;
        if (line == Barline::normal) continue;
        bars[c] = bars[c]->copyWith({.endBarline = Barline::normal});
        bars[c + count] = bars[c + count]->copyWith({.endBarline = line});
    }

    EditOutcome o =
        EditOutcome::commit(song.copyWith({.bars = bars,
                                           .freeTexts = shiftLinkedTextsForInsert(song.freeTexts, at, count),
                                           .voltaPairs = pairs}),
                            true);
    o.barIndexMap = [at, count](int bar) -> std::optional<int> { return barAfterInsert(bar, at, count); };
    // Pairs were appended one for one above, which gives followVolta the parallel lists it needs.
    o.selection = followVolta(song.voltaPairs, pairs);
    return o;
}

EditOutcome insertBarBeforeSelection(const Song& song, const Selection& selection) {
    const QList<int> bars = barsForMutation(selection);
    if (bars.isEmpty()) return selectionRequired();
    // Inserting after the bar before the lowest selected one puts the blank bar in front of the
    // selection; for bar 0 this passes -1.
    return insertBarsAt(song, *std::min_element(bars.begin(), bars.end()) - 1, 1);
}

EditOutcome insertBarAfterSelection(const Song& song, const Selection& selection) {
    const QList<int> bars = barsForMutation(selection);
    if (bars.isEmpty()) return selectionRequired();
    return insertBarsAt(song, *std::max_element(bars.begin(), bars.end()), 1);
}

EditOutcome insertBlankLineAt(const Song& song, int after) {
    const int perLine = song.barsPerLine;
    if (perLine <= 0) return EditOutcome::nothing();
    EditOutcome o = insertBarsAt(song, after, perLine);
    // Without manual breaks there are no break flags to set here, so the inserted bars are enough.
    if (!o.song || !song.manualLineBreaks) return o;
    // The new bars form a line of their own: the bar before them ends its line (also the song's
    // last bar, which has no break yet), the last new bar ends theirs unless it ends the song.
    QList<int> breaks{after};
    // The last new bar: after bar 3 with 4 bars per line, the new bars are 4..7 and k is 7.
    const int k = after + perLine;
    if (k < o.song->bars.size() - 1) breaks << k;
    return withBreaks(std::move(o), breaks);
}

EditOutcome insertLineAfterBar(const Song& song, int bar) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    const int line = lineOfBar(song, bar);
    // The line's last bar, so the blank line comes below the whole line and doesn't split it.
    return insertBlankLineAt(song, firstBarOfLine(song, line) + barsInLine(song, line) - 1);
}

EditOutcome insertLineBeforeBar(const Song& song, int bar) {
    if (!validBar(song, bar)) return EditOutcome::nothing();
    return insertBlankLineAt(song, firstBarOfLine(song, lineOfBar(song, bar)) - 1);
}

EditOutcome insertLinesAtEnd(const Song& song, int lines) {
    const int perLine = song.barsPerLine;
    if (lines <= 0 || perLine <= 0) return EditOutcome::nothing();
    const int n = static_cast<int>(song.bars.size());
    EditOutcome o = insertBarsAt(song, n - 1, lines * perLine);
    if (n == 0) return o;
    const Barline end = song.bars[n - 1]->endBarline;
    QList<BarPtr> bars = o.song->bars;
    bool changed = false;
    // A closing barline stays at the end of the song. The old last bar is checked again because
    // insertBarsAt has already moved its barline when a volta closed there; moving it twice must
    // not happen.
    if ((end == Barline::finalThin || end == Barline::doubleBarline || end == Barline::finalDouble) &&
        bars[n - 1]->endBarline == end && bars.last()->endBarline == Barline::normal) {
        bars[n - 1] = bars[n - 1]->copyWith({.endBarline = Barline::normal});
        bars.last() = bars.last()->copyWith({.endBarline = end});
        changed = true;
    }
    if (changed) o.song = o.song->copyWith({.bars = bars});
    if (!song.manualLineBreaks) return o;
    QList<int> breaks;
    // One break for the old last bar and one for each new line but the last. With 8 bars, 4 per
    // line and 2 new lines, these are bars 7 and 11; bar 15 ends the song and gets none.
    for (int i = 0; i < lines; ++i)
        breaks << n - 1 + i * perLine;
    return withBreaks(std::move(o), breaks);
}

EditOutcome deleteBarRange(const Song& song, int first, int last) {
    const int n = static_cast<int>(song.bars.size());
    if (first < 0 || last >= n || last < first) return EditOutcome::nothing();
    const int count = last - first + 1;
    if (count >= n) return EditOutcome::nothing();

    QList<BarPtr> bars = song.bars;
    // A multi-bar rest that loses bars inside its span shrinks with them (below two bars it ends).
    for (int h = 0; h < first; ++h) {
        const auto span = multiRestLengthIn(song.bars, h);
        if (!span || h + *span <= first) continue;
        // The part of the span inside the deleted range. A rest of 5 at bar 2 covers 2..6;
        // deleting 4..8 takes bars 4..6 from it, so 3 are lost and 2 are left.
        const int lost = std::min(h + *span - 1, last) - first + 1;
        const int left = *span - lost;
        bars[h] = left >= 2 ? bars[h]->copyWith({.multiRestCount = left})
                            : bars[h]->copyWith({.clearMultiRest = true});
    }
    bars.remove(first, count);

    QList<VoltaPairPtr> kept;
    QList<VoltaPairPtr> after; // per old pair: its replacement or null
    QList<int> orphaned;
    for (const VoltaPairPtr& p : song.voltaPairs) {
        VoltaPairPtr shifted = shiftVoltaForDelete(*p, first, last);
        // Null entries are kept here so that the list stays parallel to the old pairs for
        // followVolta; the song itself gets only `kept`.
        after << shifted;
        if (shifted) {
            kept << shifted;
            continue;
        }
        for (int c : closingBars(*p)) {
            // The bars are already removed from the list, so a closing bar that survives must be
            // looked up at its new index.
            if (const auto moved = barAfterDelete(c, first, last)) orphaned << *moved;
        }
    }
    for (int c : orphaned) {
        const Barline line = bars[c]->endBarline;
        // With its volta gone, the closing bar loses the repeat or double barline that ended it;
        // other barlines stay.
        if (closesRepeat(line) || line == Barline::doubleBarline) {
            bars[c] = bars[c]->copyWith({.endBarline = Barline::normal});
        }
    }

    const QList<FreeTextPtr> texts = shiftLinkedTextsForDelete(song.freeTexts, first, last, n - count);
    EditOutcome o =
        EditOutcome::commit(song.copyWith({.bars = bars, .freeTexts = texts, .voltaPairs = kept}), true);
    o.barIndexMap = [first, last](int bar) { return barAfterDelete(bar, first, last); };
    const auto volta = followVolta(song.voltaPairs, after);
    o.selection = [volta, texts](Selection& s, const Song& installed) {
        volta(s, installed);
        // A selected text that isn't among the texts left after the deletion would be a dangling
        // id, so it is deselected.
        if (s.freeTextId && std::none_of(texts.begin(), texts.end(),
                                         [&](const FreeTextPtr& t) { return t->id == *s.freeTextId; })) {
            s.freeTextId.reset();
        }
    };
    o.effects << ReclaimSheetFocus{};
    return o;
}

EditOutcome deleteBars(const Song& song, QList<int> bars) {
    const int n = static_cast<int>(song.bars.size());
    std::sort(bars.begin(), bars.end());
    bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
    bars.removeIf([n](int b) { return b < 0 || b >= n; });
    // Checked after repeats and outside indices are dropped, so the count is the true number of
    // bars to delete. As it is below n, no single run can empty the song.
    if (bars.isEmpty() || bars.size() >= n) return EditOutcome::nothing();
    // Runs of neighbouring bars, deleted from the last run back so the earlier indices hold.
    QList<std::pair<int, int>> runs;
    for (int b : std::as_const(bars)) {
        if (!runs.isEmpty() && runs.last().second == b - 1) {
            runs.last().second = b;
        } else {
            runs.append({b, b});
        }
    }
    SongPtr current;
    QList<std::function<std::optional<int>(int)>> maps;
    QList<std::function<void(Selection&, const Song&)>> selections;
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        // Each run is cut from the song the step before left. For bars 1, 2 and 5, run 5..5 goes
        // first and 1..2 second, both with their original indices.
        const EditOutcome step = deleteBarRange(current ? *current : song, runs[i].first, runs[i].second);
        if (!step.song) return EditOutcome::nothing();
        current = step.song;
        if (step.barIndexMap) maps << step.barIndexMap;
        if (step.selection) selections << step.selection;
    }
    EditOutcome o = EditOutcome::commit(current, true);
    o.barIndexMap = [maps](int bar) -> std::optional<int> {
        std::optional<int> at = bar;
        // Maps are chained in the order of the deletions, each taking the index the one before
        // gave. With bars 1, 2 and 5 deleted, bar 6 becomes 5 and then 3; a bar that is gone ends
        // the chain.
        for (const auto& map : maps) {
            if (!at) break;
            at = map(*at);
        }
        return at;
    };
    o.selection = [selections](Selection& s, const Song& installed) {
        // The order matters here too: each step looks for the volta pair that the step before put
        // into the selection.
        for (const auto& step : selections)
            step(s, installed);
    };
    o.effects << ReclaimSheetFocus{};
    return o;
}

EditOutcome deleteSelectedBars(const Song& song, const Selection& selection) {
    const QList<int> bars = barsForMutation(selection);
    if (bars.isEmpty()) return selectionRequired();
    // Unlike deleteBars this takes the gaps as well: bars 2 and 5 selected delete 2..5.
    return deleteBarRange(song, *std::min_element(bars.begin(), bars.end()),
                          *std::max_element(bars.begin(), bars.end()));
}

SongPtr bakedManualSong(const Song& song) {
    QList<BarPtr> bars = song.bars;
    if (!song.manualLineBreaks) {
        for (int line = 1; line < lineCount(song); ++line) {
            const int b = firstBarOfLine(song, line) - 1;
            if (validBar(bars, b) && !bars[b]->breakAfter) bars[b] = bars[b]->copyWith({.breakAfter = true});
        }
    }
    return song.copyWith({.bars = bars, .manualLineBreaks = true});
}

void reflowBelow(QList<BarPtr>& bars, int bar, int barsPerLine) {
    if (barsPerLine <= 0) return;
    for (qsizetype i = std::max(bar + 1, 0); i < bars.size(); ++i) {
        if (bars[i]->breakAfter) bars[i] = bars[i]->copyWith({.breakAfter = false});
    }
    // The break of `bar` itself is left to the caller. With `bar` 2, 4 bars per line and 12 bars,
    // breaks land on 6 and 10; the song's last bar never gets one here.
    for (qsizetype i = static_cast<qsizetype>(bar) + barsPerLine; i >= 0 && i < bars.size() - 1;
         i += barsPerLine) {
        bars[i] = bars[i]->copyWith({.breakAfter = true});
    }
}

EditOutcome pushBarDownFromLine(const Song& song, int line) {
    if (line < 0 || line >= lineCount(song)) return EditOutcome::nothing();
    // The move works on break flags, so an automatic layout must be written out before one of them
    // can shift.
    const SongPtr baked = bakedManualSong(song);
    const int b = firstBarOfLine(*baked, line);
    const int c = firstBarOfLine(*baked, line + 1);
    // A line with a single bar has none to give away.
    if (c - 1 <= b) return EditOutcome::nothing();
    QList<BarPtr> bars = baked->bars;
    // For a line of bars 4..7, c is 8: the break moves from bar 7 to bar 6, bar 7 opens the next
    // line, and the lines after bar 6 are laid out anew.
    bars[c - 1] = bars[c - 1]->copyWith({.breakAfter = false});
    bars[c - 2] = bars[c - 2]->copyWith({.breakAfter = true});
    reflowBelow(bars, c - 2, baked->barsPerLine);
    return EditOutcome::commit(baked->copyWith({.bars = bars}), false);
}

EditOutcome pullBarUpToLine(const Song& song, int line) {
    if (line < 0 || line >= lineCount(song)) return EditOutcome::nothing();
    const SongPtr baked = bakedManualSong(song);
    const int b = firstBarOfLine(*baked, line + 1);
    if (!validBar(*baked, b)) return EditOutcome::nothing();
    QList<BarPtr> bars = baked->bars;
    bars[b - 1] = bars[b - 1]->copyWith({.breakAfter = false});
    bars[b] = bars[b]->copyWith({.breakAfter = b < bars.size() - 1});
    reflowBelow(bars, b, baked->barsPerLine);
    return EditOutcome::commit(baked->copyWith({.bars = bars}), false);
}

bool canPushDown(const Song& song, int line) {
    return barsInLine(song, line) > 1;
}

// The first bar of the next line must exist, the same condition pullBarUpToLine checks.
bool canPullUp(const Song& song, int line) {
    return firstBarOfLine(song, line + 1) < song.bars.size();
}

} // namespace cv
