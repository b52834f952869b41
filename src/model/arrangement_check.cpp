/*
 * Checks a song in two stages. First it gathers the bar indexes of all marks and jumps in one pass
 * and compares these lists with each other, which needs no knowledge of the playing order. Then it
 * expands the song once into that order and compares what is played with what is written. The same
 * expansion also supplies the segments and the order of the report, so findings and displayed flow
 * cannot disagree. Bars are zero-based indexes into song.bars throughout.
 */
#include "model/arrangement_check.h"

#include "model/bar_rules.h"
#include "model/playback_order.h"

#include <QSet>
#include <algorithm>

namespace cv {

namespace {

using Kind = ArrangementIssueKind;
using Severity = ArrangementSeverity;

bool hasJump(const Bar& bar, std::initializer_list<JumpInstruction> jumps) {
    return bar.jumpInstruction && std::find(jumps.begin(), jumps.end(), *bar.jumpInstruction) != jumps.end();
}

// The end of an ending as the check reads it: its second segment's last bar when that is set.
int endingEnd(const VoltaEnding& e) {
    return e.lastBar2.value_or(e.lastBar);
}

// First bar from `from` to `to` (cut to the song) that ends with a repeat sign, or none.
std::optional<int> firstRepeatEnd(const Song& song, int from, int to) {
    // The range is cut at both ends, so an ending that reaches past the song is harmless: in a
    // song of 10 bars, 8 to 12 looks at bars 8 and 9. A range wholly outside finds nothing.
    const int last = std::min(to, static_cast<int>(song.bars.size()) - 1);
    for (int i = std::max(from, 0); i <= last; ++i) {
        if (closesRepeat(song.bars[i]->endBarline)) return i;
    }
    return std::nullopt;
}

// No previous run means the start of the song, whatever the jump says. A later run without a
// recorded jump counts as reached by skipping.
ArrangementLink linkVon(std::optional<PlaybackJump> jump, std::optional<int> previousLastBar) {
    if (!previousLastBar) return ArrangementLink::anfang;
    if (!jump) return ArrangementLink::uebersprungen;
    switch (*jump) {
    case PlaybackJump::wiederholung:
        return ArrangementLink::wiederholung;
    case PlaybackJump::daCapo:
        return ArrangementLink::daCapo;
    case PlaybackJump::dalSegno:
        return ArrangementLink::dalSegno;
    case PlaybackJump::zurCoda:
        return ArrangementLink::zurCoda;
    }
    return ArrangementLink::uebersprungen;
}

QList<ArrangementSegment> flowSegments(const Song& song, const PlaybackExpansion& e) {
    QList<ArrangementSegment> segments;
    QSet<std::pair<int, int>> seen;
    const QList<int>& order = e.order;
    for (qsizetype s = 0; s < order.size();) {
        qsizetype t = s;
        // Extends the run while the bar numbers rise by one. The order 0 1 2 3 0 1 4 gives the
        // runs 0-3, 0-1 and 4-4.
        while (t + 1 < order.size() && order[t + 1] == order[t] + 1)
            ++t;
        ArrangementSegment seg;
        seg.firstBar = order[s];
        seg.lastBar = order[t];
        const auto range = std::make_pair(seg.firstBar, seg.lastBar);
        // Both ends must match an earlier run: 0-1 after 0-3 is not seen before, although its bars
        // have sounded.
        seg.seenBefore = seen.contains(range);
        seen.insert(range);
        const std::optional<int> previous =
            segments.isEmpty() ? std::nullopt : std::optional<int>(segments.last().lastBar);
        // Jumps are keyed by position in the order, not by bar number, hence the lookup with s.
        // Only the run's first position is asked, so a jump that lands on the directly following
        // bar starts no new run.
        const auto jump = e.jumps.constFind(static_cast<int>(s));
        seg.link =
            linkVon(jump == e.jumps.constEnd() ? std::nullopt : std::optional<PlaybackJump>(*jump), previous);
        for (int b = seg.firstBar; b <= seg.lastBar; ++b) {
            const auto& label = song.bars[b]->sectionLabel;
            if (label && !label->trimmed().isEmpty()) seg.labels << label->trimmed();
        }
        // True only for a forward gap: from bar 1 to bar 4 the skipped bars are 2 and 3. A jump
        // backwards skips none.
        if (previous && *previous + 1 < seg.firstBar) {
            for (int b = *previous + 1; b < seg.firstBar; ++b)
                seg.skippedBars << b;
        }
        segments << seg;
        s = t + 1;
    }
    return segments;
}

} // namespace

ArrangementReport checkArrangement(const Song& song) {
    ArrangementReport report;
    const int n = static_cast<int>(song.bars.size());
    QList<int> segnos, codas, fines, toCodas, dsBars, alCodaBars, alFineBars;
    for (int i = 0; i < n; ++i) {
        // One bar can enter several lists. A dsAlCoda bar lands in dsBars and alCodaBars, so
        // without segno, coda and toCoda it earns three separate errors below.
        const Bar& b = *song.bars[i];
        if (b.segnoMarker) segnos << i;
        if (b.codaMarker) codas << i;
        if (b.fineMarker) fines << i;
        if (hasJump(b, {JumpInstruction::toCoda})) toCodas << i;
        if (hasJump(b, {JumpInstruction::ds, JumpInstruction::dsAlFine, JumpInstruction::dsAlCoda}))
            dsBars << i;
        if (hasJump(b, {JumpInstruction::dcAlCoda, JumpInstruction::dsAlCoda})) alCodaBars << i;
        if (hasJump(b, {JumpInstruction::dcAlFine, JumpInstruction::dsAlFine})) alFineBars << i;
    }

    QList<ArrangementIssue>& issues = report.issues;
    const auto add = [&](Kind kind, Severity severity, std::optional<int> bar, QList<int> related = {}) {
        issues << ArrangementIssue{kind, severity, bar, std::move(related)};
    };
    // Every jump that lacks its target is reported at its own bar, whereas an unused kind of mark
    // is reported once, at its first occurrence.
    const auto eachAt = [&](const QList<int>& bars, Kind kind) {
        for (int b : bars)
            add(kind, Severity::fehler, b);
    };
    // Jumps without their targets.
    if (segnos.isEmpty()) eachAt(dsBars, Kind::dsOhneSegno);
    if (codas.isEmpty()) eachAt(alCodaBars, Kind::alCodaOhneCoda);
    if (toCodas.isEmpty()) eachAt(alCodaBars, Kind::alCodaOhneToCoda);
    if (fines.isEmpty()) eachAt(alFineBars, Kind::alFineOhneFine);
    // Marks that nothing uses, and marks written twice.
    if (!segnos.isEmpty() && dsBars.isEmpty()) add(Kind::segnoOhneDs, Severity::hinweis, segnos.first());
    if (!codas.isEmpty() && alCodaBars.isEmpty()) add(Kind::codaOhneAlCoda, Severity::hinweis, codas.first());
    if (!fines.isEmpty() && alFineBars.isEmpty()) add(Kind::fineOhneAlFine, Severity::hinweis, fines.first());
    if (!toCodas.isEmpty() && alCodaBars.isEmpty())
        add(Kind::toCodaOhneAlCoda, Severity::hinweis, toCodas.first());
    // Starts at the second mark, so segnos at bars 2, 7 and 9 give findings at 7 and 9.
    for (qsizetype k = 1; k < segnos.size(); ++k)
        add(Kind::zweitesSegno, Severity::hinweis, segnos[k]);
    for (qsizetype k = 1; k < codas.size(); ++k)
        add(Kind::zweiteCoda, Severity::hinweis, codas[k]);
    // Endings that distinguish nothing: no repeat sign across the group, or one in its last ending.
    for (const VoltaPairPtr& group : song.voltaPairs) {
        // first() and last() require a non-empty list.
        if (group->endings.isEmpty()) continue;
        const VoltaEnding& first = *group->endings.first();
        const VoltaEnding& last = *group->endings.last();
        // Searches from the start of the first ending to the end of the last, bars between endings
        // included, while the next check looks at the last ending alone. A group with a single
        // ending searches the same range twice and so gets exactly one of the two findings.
        if (!firstRepeatEnd(song, first.firstBar, endingEnd(last))) {
            add(Kind::voltaOhneWiederholung, Severity::hinweis, first.firstBar);
        }
        if (const auto b = firstRepeatEnd(song, last.firstBar, endingEnd(last))) {
            add(Kind::letzteVoltaMitWiederholung, Severity::hinweis, *b);
        }
    }

    // What the playing order shows.
    const PlaybackExpansion e = expandPlaybackOrderDetailed(song);
    // Concerns the flow as a whole, so it has no bar and is sorted to the top.
    if (e.abgebrochen) add(Kind::ablaufDrehtSich, Severity::fehler, std::nullopt);
    QList<bool> sounds(n, false);
    for (int b : e.order)
        sounds[b] = true;
    QList<int> silent;
    for (int i = 0; i < n; ++i) {
        // Hidden bars are not expected to sound and are left out.
        if (!sounds[i] && !song.bars[i]->hidden) silent << i;
    }
    // All silent bars share one finding: for 3, 4 and 8 it sits at bar 3 with 4 and 8 as related
    // bars.
    if (!silent.isEmpty()) add(Kind::taktKlingtNie, Severity::fehler, silent.first(), silent.mid(1));
    QSet<int> repeatedFrom;
    for (auto it = e.jumps.constBegin(); it != e.jumps.constEnd(); ++it) {
        // The key is the position the jump arrives at, so the bar it left is one position earlier.
        // In the order 0 1 2 3 0 with a repeat at key 4 that is bar 3. The test for a key above 0
        // keeps the index from going negative.
        if (*it == PlaybackJump::wiederholung && it.key() > 0) repeatedFrom.insert(e.order[it.key() - 1]);
    }
    for (int i = 0; i < n; ++i) {
        const Bar& b = *song.bars[i];
        if (!b.hidden && closesRepeat(b.endBarline) && !repeatedFrom.contains(i)) {
            add(Kind::wiederholungGreiftNie, Severity::fehler, i);
        }
    }

    // Errors first, then by bar with findings without a bar first; equal ones keep their order.
    std::stable_sort(issues.begin(), issues.end(), [](const ArrangementIssue& a, const ArrangementIssue& b) {
        // Relies on fehler being declared before hinweis in ArrangementSeverity; reordering the
        // enum would reverse the list.
        if (a.severity != b.severity) return a.severity < b.severity;
        if (a.bar.has_value() != b.bar.has_value()) return !a.bar.has_value();
        // Two findings without a bar compare as equal here, which the sort needs for a consistent
        // order.
        return a.bar && *a.bar < *b.bar;
    });

    report.segments = flowSegments(song, e);
    report.order = e.order;
    return report;
}

} // namespace cv
