/*
 * Gathers what one sheet line needs from the song, the settings and the page geometry into a
 * single value, and tells whether two such values are equal. The building step cuts the line's
 * bars out of the song, walks them once to fill the per-bar lists, then adds the header, the
 * neighbours across the line's ends and the reserved rows. A separate check compares two songs and
 * lists the replaced bars when lyrics are all that changed. Nothing is cached here, so each result
 * depends on the arguments alone.
 */
#include "page/line_inputs.h"

#include "model/auto_chord_notes.h"
#include "model/bar_rules.h"
#include "model/multi_rest.h"
#include "model/song_geometry.h"
#include "page/page_geometry.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/edit/structure_ops.h"

#include <algorithm>
#include <tuple>

namespace cv {

double LineData::barLengthOf(int i) const {
    return i >= 0 && i < barLengths.size() ? barLengths[i] : 4.0;
}

namespace {
// Element by element: Qt's list equality hands an empty list's null data to memcmp.
template <typename T> bool sameItems(const QList<T>& a, const QList<T>& b) {
    return std::ranges::equal(a, b);
}
} // namespace

// Every field of LineData takes part. A field added to the struct must be added here too, or two
// lines that differ only in it would count as equal.
bool operator==(const LineData& a, const LineData& b) {
    return a.line == b.line && sameItems(a.bars, b.bars) && a.firstBarIndex == b.firstBarIndex &&
           sameItems(a.slotSpans, b.slotSpans) && a.slotCount == b.slotCount &&
           sameItems(a.barLengths, b.barLengths) && sameItems(a.beatUnits, b.beatUnits) &&
           sameItems(a.shownTimeSigs, b.shownTimeSigs) &&
           sameItems(a.visibleBarNumbers, b.visibleBarNumbers) &&
           sameItems(a.chordNotesModes, b.chordNotesModes) &&
           std::ranges::equal(a.voicings, b.voicings,
                              [](const BarVoicings& x, const BarVoicings& y) {
                                  return std::ranges::equal(x, y, [](const auto& v, const auto& w) {
                                      // Two blocks without a voicing are equal, while a missing
                                      // voicing and an empty one differ. The check also keeps the
                                      // next line from dereferencing an absent value.
                                      if (!v || !w) return v.has_value() == w.has_value();
                                      return std::ranges::equal(*v, *w);
                                  });
                              }) &&
           a.printHeader == b.printHeader && a.printHeaderWidth == b.printHeaderWidth &&
           a.barlineBeforeLine == b.barlineBeforeLine && a.nextLineFirstNote == b.nextLineFirstNote &&
           a.prevLineLastBowedNote == b.prevLineLastBowedNote &&
           a.nextLineLeadingPreExtensionBeats == b.nextLineLeadingPreExtensionBeats && a.topGap == b.topGap &&
           a.markerRowHeight == b.markerRowHeight && a.voltaRowHeight == b.voltaRowHeight &&
           a.nameRoom == b.nameRoom && a.printBottomPad == b.printBottomPad &&
           a.lineInModeB == b.lineInModeB && a.barHeight == b.barHeight && a.canPullUp == b.canPullUp &&
           a.canPushDown == b.canPushDown && a.print == b.print;
}

namespace {

// Every field of a bar but its lyrics.
auto barFieldsButLyrics(const Bar& b) {
    // The tuple holds references into the bar, so it must be compared while the bar is alive. A
    // bar field left out of this list would let a change to it pass as a change of lyrics.
    return std::tie(b.repeatPrevBar, b.multiRestCount, b.timeSigNumerator, b.timeSigDenominator, b.chordBars,
                    b.notes, b.modus, b.showNotation, b.slashes, b.bindingOverride, b.endBarline,
                    b.leadingRepeat, b.repeatCount, b.breakAfter, b.fineMarker, b.segnoMarker, b.codaMarker,
                    b.jumpInstruction, b.sectionLabel, b.sectionLabelOffset, b.sectionLabelSize,
                    b.autoChordNotesMode, b.jumpInstructionOffset, b.segnoOffset, b.codaOffset, b.fineOffset,
                    b.hidden);
}

// Every field of a song but its bars.
auto songFieldsButBars(const SongFields& s) {
    // Bars are left out because lyricsOnlyChanges goes through them one by one. As above, a field
    // missing here would hide its change.
    return std::tie(s.title, s.composer, s.tempoBpm, s.playStyle, s.feel, s.timeSigNumerator,
                    s.timeSigDenominator, s.keySigSharps, s.keySigFlats, s.keyName, s.clef, s.barsPerLine,
                    s.firstLineBarsPerLine, s.manualLineBreaks, s.modus, s.style, s.voltaPairs, s.freeTexts,
                    s.autoChordNotesMode, s.lineAutoChordNotes, s.transpose);
}

} // namespace

std::optional<QList<int>> lyricsOnlyChanges(const Song& before, const Song& now) {
    // Equal bar counts come first because one index then addresses the same place in both songs.
    if (before.bars.size() != now.bars.size() || songFieldsButBars(before) != songFieldsButBars(now))
        return std::nullopt;
    std::optional<QList<int>> changed = replacedBars(before, now);
    for (const int i : std::as_const(*changed)) {
        const BarPtr& a = before.bars[i];
        const BarPtr& b = now.bars[i];
        // A replaced bar is acceptable only if both objects exist and all fields listed above
        // match. One bar that fails rejects the whole change, even if the others differ in lyrics
        // alone.
        if (!a || !b || barFieldsButLyrics(*a) != barFieldsButLyrics(*b)) return std::nullopt;
    }
    // Line starts are compared only when some bar was replaced. With no such bar the result is an
    // empty list, which means nothing changed and is different from none.
    if (!changed->isEmpty() && lineStarts(before) != lineStarts(now)) return std::nullopt;
    return changed;
}

std::optional<Note> prevSystemLastBowedManualNote(const Song& song, int line) {
    if (line <= 0) return std::nullopt;
    const int before = firstBarOfLine(song, line) - 1;
    if (!validBar(song, before)) return std::nullopt;
    const QList<Note>& notes = song.bars[before]->notes;
    // The empty check must stay first, since last() needs a note to exist.
    if (notes.isEmpty() || notes.last().bowToNext == BowToNext::none || notes.last().isRest)
        return std::nullopt;
    return notes.last();
}

std::optional<Note> nextSystemFirstManualNote(const Song& song, int line) {
    if (line + 1 >= lineCount(song)) return std::nullopt;
    const int next = firstBarOfLine(song, line + 1);
    if (!validBar(song, next) || song.bars[next]->notes.isEmpty()) return std::nullopt;
    return song.bars[next]->notes.first();
}

LineData buildLineData(const Song& song, int line, const AppSettings& settings, bool print,
                       const PageGeometry& geometry, const QList<BarVoicings>& songVoicings) {
    LineData d;
    d.line = line;
    d.print = print;
    const int barCount = int(song.bars.size());
    const bool hasLine = line >= 0 && line < lineCount(song);
    // A line outside the song starts at the bar count and holds no bars, so the loop below does
    // not run. The clamp keeps a line inside the song: with 10 bars, a line that starts at bar 8
    // and claims 4 gets 2.
    const int first = hasLine ? firstBarOfLine(song, line) : barCount;
    const int count = hasLine ? std::clamp(barsInLine(song, line), 0, barCount - first) : 0;
    d.firstBarIndex = first;
    d.bars = song.bars.mid(first, count);
    d.slotCount = hasLine ? slotsInLine(song, line) : 0;

    // After this loop every per-bar list holds one entry per bar of the line.
    int visible = songBarTable(song).shownBefore.value(first);
    // In mode B with notation switched on, bars whose chord-notes mode is none are given root
    // instead. Other modes pass through unchanged.
    const bool rootForNone = settings.globalModus == SongModus::modeB && settings.showNotationInModeB;
    for (int b = first; b < first + count; ++b) {
        const std::optional<int> head = multiRestHeadOf(song, b);
        // A rest of three bars headed by bar 4 gives 3, 0, 0 for bars 4 to 6. A bar without a head
        // gets its own length, or 1 when it has none.
        d.slotSpans << (!head || *head == b ? multiRestLengthAt(song, b).value_or(1) : 0);
        const TimeSig sig = timeSigAt(song, b);
        d.barLengths << barLengthInBeatsAt(song, b);
        d.beatUnits << beatUnitInBeats(sig.num, sig.den);
        d.shownTimeSigs << (showsTimeSigAt(song, b) ? std::optional<TimeSig>(sig) : std::nullopt);
        // A hidden bar does not advance the count and repeats the number before it: after 5, a
        // hidden bar also gets 5 and the next shown bar gets 6.
        visible += song.bars[b]->hidden ? 0 : 1;
        d.visibleBarNumbers << visible;
        const AutoChordNotesMode mode = effectiveAutoChordNotesMode(song, b);
        d.chordNotesModes << (rootForNone && mode == AutoChordNotesMode::none ? AutoChordNotesMode::root
                                                                              : mode);
    }
    // The voicings may cover fewer bars than the song, so both start and count are limited to what
    // is there. With 10 voicings, a line of 4 bars from bar 8 receives 2, which is why the loop
    // below checks both list sizes.
    const int vFirst = std::clamp(first, 0, int(songVoicings.size()));
    d.voicings = songVoicings.mid(vFirst, std::clamp(count, 0, int(songVoicings.size()) - vFirst));
    // Only triad chord notes are drawn from a voicing. A chord edit re-voices the chords after it (voice
    // leading); bars that draw no voicing must not see that as a change of theirs.
    for (qsizetype i = 0; i < d.voicings.size() && i < d.chordNotesModes.size(); ++i) {
        if (!drawsVoicings(d.chordNotesModes[i])) d.voicings[i].clear();
    }

    // The first printed line gets a header whatever the setting says; later lines need
    // showRepeatedHeaders. Without a header the width stays 0.
    if (print && (line == 0 || settings.showRepeatedHeaders)) {
        d.printHeader = PrintHeaderSpec{.height = geometry.lineBarHeight(line),
                                        .modeB = settings.globalModus == SongModus::modeB,
                                        .bassClef = song.clef == Clef::bass,
                                        .sharps = song.keySigSharps,
                                        .flats = song.keySigFlats,
                                        .numerator = song.timeSigNumerator,
                                        .denominator = song.timeSigDenominator,
                                        .firstLine = line == 0,
                                        .repeatStart = repeatStartsAt(song.bars, first)};
        d.printHeaderWidth = kPrintHeaderWidth;
    }

    // The first line has no bar before it, so a repeat that opens the song comes from its own
    // first bar. Later lines take the end barline of the preceding bar. The range check also
    // admits a start equal to the bar count, where the preceding bar is the song's last.
    if (line == 0) {
        if (barCount > 0 && song.bars[0]->leadingRepeat) d.barlineBeforeLine = Barline::repeatStart;
    } else if (first >= 1 && first <= barCount) {
        d.barlineBeforeLine = song.bars[first - 1]->endBarline;
    }
    d.prevLineLastBowedNote = prevSystemLastBowedManualNote(song, line);
    d.nextLineFirstNote = nextSystemFirstManualNote(song, line);
    d.nextLineLeadingPreExtensionBeats = nextSystemLeadingPreExtensionBeats(song, line);

    d.topGap = geometry.lineTopGap(line);
    d.markerRowHeight = geometry.lineMarkerHeight(line);
    d.voltaRowHeight = geometry.lineVoltaHeight(line);
    d.nameRoom = geometry.linePrintNameRoom(line);
    // On screen the pad stays unset, which differs from a printed pad of 0 when lines are
    // compared.
    if (print) d.printBottomPad = geometry.linePrintBottomPad(line);
    d.lineInModeB = geometry.lineHasEffectiveModeB(line);
    d.barHeight = geometry.lineBarHeight(line);
    // Print leaves both flags false, so they cannot make two printed lines differ.
    if (!print) {
        d.canPullUp = canPullUp(song, line);
        d.canPushDown = canPushDown(song, line);
    }
    return d;
}

} // namespace cv
