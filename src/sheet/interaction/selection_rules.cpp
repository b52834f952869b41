/*
 * Changes a Selection owned by the caller and reports the consequences as SelectionEffects, merged
 * with |= where one rule is built from others. The single-item setters clear the other kinds
 * through clearOtherSelections, while the chord and bar rules use smaller helpers and do not touch
 * section, marker or free text. The arrow, playback and press rules only read and answer a target,
 * which the caller then applies. dropGoneSingleItems checks the single items against the song, so
 * it belongs after a change of song.
 */
#include "sheet/interaction/selection_rules.h"

#include "model/song_geometry.h"
#include "model/volta.h"

#include <algorithm>

namespace cv {

namespace {

// Only the index is tested, so a hidden bar passes; callers that care must ask for hidden
// themselves.
bool validBar(const Song& song, int bar) {
    return bar >= 0 && bar < song.bars.size();
}

bool validSlot(const Song& song, int bar, int slot) {
    return validBar(song, bar) && slot >= 0 && slot < song.bars[bar]->chordBars.size();
}

// Each kind's clearing: true when it was set.
template <typename T> bool reset(std::optional<T>& v) {
    const bool had = v.has_value();
    v.reset();
    return had;
}

SelectionEffects changedIf(bool changed) {
    SelectionEffects e;
    e.changed = changed;
    return e;
}

// The note, its moved flag and (on the page) the step cursor go; note edit mode ends.
SelectionEffects dropNoteForChordPath(Selection& s, bool noteEditMode) {
    SelectionEffects e;
    if (s.note) {
        s.note.reset();
        s.noteMoved = false;
        e.changed = true;
        e.dropStepCursor = true;
    }
    // Asked for even without a selected note, since the mode can be on while none is selected.
    if (noteEditMode) e.endNoteEditMode = true;
    return e;
}

SelectionEffects clearBarlineOnly(Selection& s) {
    const bool region = !s.repeatBars.isEmpty();
    s.repeatBars.clear();
    // reset has to stand left of the ||: the other way round, a region that was set would
    // short-circuit it and the barline would stay selected.
    return changedIf(reset(s.barline) || region);
}

SelectionEffects clearVoltaOnly(Selection& s) {
    const bool had = s.volta != nullptr;
    s.volta.reset();
    return changedIf(had);
}

bool sameChordSet(const QList<ChordRef>& chords, ChordRef only) {
    return chords.size() == 1 && chords.first() == only;
}

bool endingCovers(const VoltaEnding& e, int bar) {
    if (bar >= e.firstBar && bar <= e.lastBar) return true;
    // The second segment counts only when both its bounds are set. Bounds are inclusive: 3 to 4
    // with a second segment 7 to 7 covers 3, 4 and 7.
    return e.firstBar2 && e.lastBar2 && bar >= *e.firstBar2 && bar <= *e.lastBar2;
}

bool barCarriesMarker(const Bar& bar, MarkerKind kind) {
    // A bar holds a single jump instruction, so at most one of the jump kinds below matches it.
    const auto jump = [&](JumpInstruction j) { return bar.jumpInstruction == j; };
    switch (kind) {
    case MarkerKind::segno:
        return bar.segnoMarker;
    case MarkerKind::coda:
        return bar.codaMarker;
    case MarkerKind::fine:
        return bar.fineMarker;
    case MarkerKind::daCapo:
        return jump(JumpInstruction::dc);
    case MarkerKind::daCapoFine:
        return jump(JumpInstruction::dcAlFine);
    case MarkerKind::daCapoCoda:
        return jump(JumpInstruction::dcAlCoda);
    case MarkerKind::dalSegno:
        return jump(JumpInstruction::ds);
    case MarkerKind::dalSegnoFine:
        return jump(JumpInstruction::dsAlFine);
    case MarkerKind::dalSegnoCoda:
        return jump(JumpInstruction::dsAlCoda);
    case MarkerKind::toCoda:
        return jump(JumpInstruction::toCoda);
    default:
        // True lets such a selection survive dropGoneSingleItems for as long as its bar exists.
        return true; // the other kinds are no glyph of their own on the bar
    }
}

} // namespace

// Flags only accumulate, so an effect asked for by an early step survives later steps that do not
// ask for it, and the order of merging does not matter.
SelectionEffects& SelectionEffects::operator|=(const SelectionEffects& o) {
    changed = changed || o.changed;
    publishChords = publishChords || o.publishChords;
    endNoteEditMode = endNoteEditMode || o.endNoteEditMode;
    dropStepCursor = dropStepCursor || o.dropStepCursor;
    focusSheet = focusSheet || o.focusSheet;
    dropLastPlacedMarker = dropLastPlacedMarker || o.dropLastPlacedMarker;
    return *this;
}

SelectionEffects clearOtherSelections(Selection& s, ClearOthers keep, bool noteEditMode) {
    SelectionEffects e;
    if (!keep.skipVolta) e |= clearVoltaOnly(s);
    if (!keep.skipBarline) e |= changedIf(reset(s.barline));
    if (!s.repeatBars.isEmpty()) {
        s.repeatBars.clear();
        e.changed = true;
    }
    if (!keep.skipSection) e |= changedIf(reset(s.section));
    if (!keep.skipFreeText) e |= changedIf(reset(s.freeTextId));
    if (!keep.skipMarker) e |= changedIf(reset(s.marker));
    // noteMoved describes the selected note and falls with it. Unlike the chord path, this does
    // not ask for the step cursor to go.
    if (!keep.skipNote && s.note) {
        s.note.reset();
        s.noteMoved = false;
        e.changed = true;
    }
    if (s.clearChordsAndBars()) {
        e.changed = true;
        e.publishChords = true;
    }
    // Needs both the caller's leave and the mode being on, so the page is not told to end a mode
    // that is already off.
    if (keep.deactivateNoteEditMode && noteEditMode) e.endNoteEditMode = true;
    return e;
}

SelectionEffects setSelectedBarline(Selection& s, std::optional<int> bar, bool noteEditMode) {
    SelectionEffects e;
    // Stands before the early return so that choosing the same barline again, or none, still
    // empties the region.
    if (!s.repeatBars.isEmpty()) {
        s.repeatBars.clear();
        e.changed = true;
    }
    if (bar == s.barline) return e;
    // Only a real bar clears the other kinds; going to none leaves them alone. The old barline is
    // kept through the clearing and replaced just below.
    if (bar) e |= clearOtherSelections(s, {.skipBarline = true}, noteEditMode);
    s.barline = bar;
    e.changed = true;
    return e;
}

SelectionEffects setSelectedVolta(Selection& s, const VoltaPairPtr& group, bool noteEditMode) {
    // Groups are compared by pointer, not by content, so another object with the same endings
    // counts as a new selection.
    if (group == s.volta) return {};
    SelectionEffects e;
    if (group) e |= clearOtherSelections(s, {.skipVolta = true}, noteEditMode);
    s.volta = group;
    e.changed = true;
    return e;
}

SelectionEffects setSelectedSection(Selection& s, std::optional<int> bar, bool noteEditMode) {
    if (bar == s.section) return {};
    SelectionEffects e;
    if (bar) e |= clearOtherSelections(s, {.skipSection = true}, noteEditMode);
    s.section = bar;
    e.changed = true;
    // Delete and Escape must reach the sheet.
    if (bar) e.focusSheet = true;
    return e;
}

SelectionEffects setSelectedMarker(Selection& s, std::optional<MarkerRef> marker, bool noteEditMode) {
    if (marker == s.marker) return {};
    // Deselecting neither takes the focus nor drops the highlight of the marker placed last; both
    // belong to selecting one.
    if (!marker) return changedIf(reset(s.marker));
    SelectionEffects e = clearOtherSelections(s, {.skipMarker = true}, noteEditMode);
    e.dropLastPlacedMarker = true;
    s.marker = marker;
    e.changed = true;
    e.focusSheet = true;
    return e;
}

SelectionEffects selectFreeText(Selection& s, const QString& id, bool noteEditMode) {
    // With no free text selected this comparison is false whatever the id, so a first selection
    // takes the full path.
    if (s.freeTextId == id) return {};
    SelectionEffects e = clearOtherSelections(s, {.skipFreeText = true}, noteEditMode);
    s.freeTextId = id;
    e.changed = true;
    return e;
}

SelectionEffects setSelectedNote(Selection& s, std::optional<NoteRef> note, bool noteEditMode) {
    if (!note) {
        const bool had = s.note.has_value();
        s.note.reset();
        s.noteMoved = false;
        return changedIf(had);
    }
    // Runs even when the same note is chosen again, so anything selected beside it still goes.
    // skipNote matters here: without it the note would be cleared first, would always look new
    // below, and would lose its moved flag.
    SelectionEffects e =
        clearOtherSelections(s, {.skipNote = true, .deactivateNoteEditMode = false}, noteEditMode);
    if (s.note != note) {
        s.note = note;
        s.noteMoved = false;
        e.changed = true;
    }
    return e;
}

SelectionEffects noteEditModeSwitchedOn(Selection& s) {
    // The mode is passed as on, but deactivateNoteEditMode is false, so the result cannot ask to
    // end the mode that has just begun.
    return clearOtherSelections(s, {.skipNote = true, .deactivateNoteEditMode = false}, true);
}

SelectionEffects clearNoteSelectionForChordPath(Selection& s, bool noteEditMode) {
    return dropNoteForChordPath(s, noteEditMode);
}

SelectionEffects setSingleSelection(Selection& s, ChordRef ref, bool noteEditMode) {
    // Chords, bars and anchor must all match: the same slot with bars marked or with another
    // anchor still goes through the full change and is published.
    if (sameChordSet(s.chords, ref) && s.bars.isEmpty() && s.anchor == ref) return {};
    SelectionEffects e = clearVoltaOnly(s);
    e |= clearBarlineOnly(s);
    e |= dropNoteForChordPath(s, noteEditMode);
    s.chords = {ref};
    s.anchor = ref;
    s.bars.clear();
    e.changed = true;
    e.publishChords = true;
    return e;
}

SelectionEffects toggleSelection(Selection& s, ChordRef ref, bool noteEditMode) {
    SelectionEffects e = clearVoltaOnly(s);
    e |= clearBarlineOnly(s);
    e |= dropNoteForChordPath(s, noteEditMode);
    // Marked bars and single chord slots are not kept together, so toggling a slot starts from the
    // chords alone.
    s.bars.clear();
    if (s.chords.contains(ref)) {
        s.chords.removeAll(ref);
        // Chords are appended as they are picked, so last() is the latest one left. After picking
        // A, B and C, removing C moves the anchor to B, while removing B leaves it at C.
        if (s.anchor == ref) {
            s.anchor = s.chords.isEmpty() ? std::nullopt : std::optional(s.chords.last());
        }
    } else {
        s.chords.append(ref);
        s.anchor = ref;
    }
    e.changed = true;
    e.publishChords = true;
    return e;
}

SelectionEffects extendSelectionByBar(Selection& s, const Song& song, ChordRef ref, bool noteEditMode) {
    if (!s.anchor) return setSingleSelection(s, ref, noteEditMode);
    SelectionEffects e = dropNoteForChordPath(s, noteEditMode);
    // The range is rebuilt, not added to, and the anchor stays where it is, so a later call can
    // shrink or turn it: from an anchor in bar 3, bar 5 selects 3 to 5 and then bar 2 selects 2 to
    // 3.
    s.chords.clear();
    s.bars.clear();
    const int from = std::min(s.anchor->bar, ref.bar);
    const int to = std::max(s.anchor->bar, ref.bar);
    // The range is cut to the song, because neither the anchor nor ref has been checked before
    // this point.
    for (int b = std::max(from, 0); b <= to && b < song.bars.size(); ++b) {
        for (int slot = 0; slot < song.bars[b]->chordBars.size(); ++slot)
            s.chords.append(ChordRef{b, slot});
    }
    e.changed = true;
    e.publishChords = true;
    return e;
}

SelectionEffects handleSelectionRequest(Selection& s, const Song& song, ChordRef ref, SelectionMode mode,
                                        bool noteEditMode) {
    // Any mode other than extend selects the slot alone; toggling is not reached through here.
    if (mode == SelectionMode::extend) return extendSelectionByBar(s, song, ref, noteEditMode);
    return setSingleSelection(s, ref, noteEditMode);
}

SelectionEffects clearSelection(Selection& s) {
    SelectionEffects e;
    if (s.clearChordsAndBars()) {
        e.changed = true;
        e.publishChords = true;
    }
    return e;
}

SelectionEffects clearForBarMarking(Selection& s, bool noteEditMode) {
    SelectionEffects e = clearVoltaOnly(s);
    e |= clearBarlineOnly(s);
    e |= dropNoteForChordPath(s, noteEditMode);
    if (!s.chords.isEmpty() || s.anchor) {
        s.chords.clear();
        s.anchor.reset();
        e.changed = true;
    }
    // Set even when nothing was cleared, because the caller puts in its bars afterwards and those
    // need publishing.
    e.publishChords = true;
    return e;
}

SelectionEffects clearForRubberband(Selection& s, bool repeatBarlines) {
    SelectionEffects e = clearVoltaOnly(s);
    e |= changedIf(reset(s.barline));
    // Each branch spares what the band is collecting: with repeat barlines repeatBars stays and
    // chords and bars go, otherwise s.bars stays and the region and chords go.
    if (repeatBarlines) {
        if (s.clearChordsAndBars()) e.changed = true;
    } else {
        if (!s.repeatBars.isEmpty()) {
            s.repeatBars.clear();
            e.changed = true;
        }
        if (!s.chords.isEmpty() || s.anchor) {
            s.chords.clear();
            s.anchor.reset();
            e.changed = true;
        }
    }
    e.publishChords = true;
    return e;
}

std::optional<ChordRef> chordArrowTarget(const Song& song, ChordRef from, bool backwards) {
    if (backwards) {
        int bar = from.bar;
        int slot = from.slot - 1;
        while (bar >= 0) {
            // The slot may be -1 and the bar may lie past the end; both simply fail here and the
            // walk goes on. From (2, 0), with bar 1 empty and two slots in bar 0, the slot runs
            // -1, -1, 1 and the answer is (0, 1).
            if (validBar(song, bar) && slot >= 0 && slot < song.bars[bar]->chordBars.size())
                return ChordRef{bar, slot};
            --bar;
            slot = validBar(song, bar) ? static_cast<int>(song.bars[bar]->chordBars.size()) - 1 : -1;
        }
        return std::nullopt;
    }
    int bar = std::max(from.bar, 0);
    // A start before the song wants the very first slot, not the one after it.
    int slot = from.bar < 0 ? 0 : from.slot + 1;
    while (bar < song.bars.size()) {
        if (slot >= 0 && slot < song.bars[bar]->chordBars.size()) return ChordRef{bar, slot};
        ++bar;
        slot = 0;
    }
    return std::nullopt;
}

std::optional<ChordRef> chordVerticalArrowTarget(const Song& song, ChordRef from, bool up) {
    if (!validSlot(song, from.bar, from.slot)) return std::nullopt;
    const int line = lineOfBar(song, from.bar) + (up ? -1 : 1);
    if (line < 0 || line >= lineCount(song)) return std::nullopt;
    const int first = firstBarOfLine(song, line);
    if (!validBar(song, first)) return std::nullopt;
    const ChordBar& c = song.bars[from.bar]->chordBars[from.slot];
    const int ownFirst = firstBarOfLine(song, lineOfBar(song, from.bar));
    // The middle of the block, in beats from the start of its own line. In the second 4/4 bar of a
    // line, a block at beat 2 lasting 2 gives 4 + 2 + 1 = 7.
    const double point =
        barStartBeat(song, from.bar) - barStartBeat(song, ownFirst) + c.startBeat + c.lengthBeats / 2;
    const double lineStart = barStartBeat(song, first);
    // Cut to the song's size, since the loop indexes song.bars up to here without a further check.
    const int end = std::min(first + barsInLine(song, line), static_cast<int>(song.bars.size()));
    std::optional<ChordRef> firstWithChords;
    for (int b = first; b < end; ++b) {
        const double barStart = barStartBeat(song, b) - lineStart;
        const QList<ChordBar>& blocks = song.bars[b]->chordBars;
        for (int j = 0; j < blocks.size(); ++j) {
            const double s = barStart + blocks[j].startBeat;
            // Both ends count, so a point on a seam goes to the earlier block: with blocks 0 to 2
            // and 2 to 4, point 2 answers the first.
            if (s <= point && point <= s + blocks[j].lengthBeats) return ChordRef{b, j};
        }
        // Remembered as the fallback for a line that ends before the point or has a gap there; it
        // stays empty when the line has no chords at all.
        if (!blocks.isEmpty() && !firstWithChords) firstWithChords = ChordRef{b, 0};
    }
    return firstWithChords;
}

PlaybackSelection playbackSelectionOf(const Song& song, const Selection& s,
                                      std::optional<int> lastEditedBar) {
    PlaybackSelection p;
    p.startBeat = barStartBeat(song, currentBarOf(s, lastEditedBar, song).value_or(0));
    QList<int> bars;
    for (int b : s.bars) {
        // Indices outside the song are dropped, so a selection made only of such bars gives no
        // loop.
        if (validBar(song, b)) bars << b;
    }
    if (!bars.isEmpty()) {
        std::sort(bars.begin(), bars.end());
        // The bars need not adjoin: 5 and 2 marked loop from the start of 2 to the start of 6,
        // with all between. After the song's last bar this asks for the start one past the end,
        // which barStartBeat must answer with the song's end.
        p.loop = std::pair(barStartBeat(song, bars.first()), barStartBeat(song, bars.last() + 1));
    }
    return p;
}

VoltaPairPtr voltaContainingBar(const Song& song, int bar) {
    for (const VoltaPairPtr& group : song.voltaPairs) {
        if (!group) continue;
        for (const VoltaEndingPtr& e : group->endings) {
            if (e && endingCovers(*e, bar)) return group;
        }
    }
    return nullptr;
}

SheetTapDown decideSheetTapDown(const Song& song, const SheetPointHit& hit, bool placingSectionLabel) {
    SheetTapDown d;
    // While a label is being placed, a press can do nothing else. Outside the wider band the
    // answer stays none and unconsumed.
    if (placingSectionLabel) {
        if (hit.bar37 && validBar(song, *hit.bar37)) {
            d.kind = SheetTapDown::Kind::placeSectionLabel;
            d.bar = *hit.bar37;
            d.consumed = true;
        }
        return d;
    }
    if (!hit.bar || !validBar(song, *hit.bar)) return d;
    const int bar = *hit.bar;
    if (hit.inBracketStrip) {
        // In the strip but without a group over this bar, the press goes on to the barline test.
        if (VoltaPairPtr group = voltaContainingBar(song, bar)) {
            d.kind = SheetTapDown::Kind::selectVolta;
            d.volta = std::move(group);
            d.consumed = true;
            return d;
        }
    }
    std::optional<int> target;
    // A barline is stored on the bar it ends. The right edge is tried first, but a normal barline
    // there still lets the left edge be tested.
    if (hit.onRightEdge && song.bars[bar]->endBarline != Barline::normal) {
        target = bar;
    } else if (bar >= 1 && hit.onLeftEdge) {
        const Barline before = song.bars[bar - 1]->endBarline;
        // From the left only barlines that open a repeat count, and the selection names the bar
        // before: pressing the left edge of bar 4 on a repeatStart selects bar 3.
        if (before == Barline::repeatStart || before == Barline::repeatBoth) target = bar - 1;
    }
    if (!target) return d;
    d.kind = SheetTapDown::Kind::selectBarline;
    d.bar = *target;
    d.consumed = true;
    return d;
}

SheetTapDown decideSheetDoubleTapDown(const Song& song, const SheetPointHit& hit) {
    SheetTapDown d;
    if (!hit.bar || !validBar(song, *hit.bar)) return d;
    const int bar = *hit.bar;
    const auto endsRepeat = [&](int b) {
        const Barline e = song.bars[b]->endBarline;
        return e == Barline::repeatEnd || e == Barline::repeatBoth;
    };
    std::optional<int> target;
    if (hit.onRightEdge && endsRepeat(bar)) {
        // Here both edges ask for a barline that ends a repeat, so the repeatEnd of bar 3 is
        // reached from the right edge of bar 3 and from the left edge of bar 4.
        target = bar;
    } else if (bar >= 1 && hit.onLeftEdge && endsRepeat(bar - 1)) {
        target = bar - 1;
    }
    if (!target) return d;
    d.kind = SheetTapDown::Kind::selectBarline;
    d.bar = *target;
    d.consumed = true;
    d.openRepeatStepper = true;
    return d;
}

// Chords, anchor and marked bars are not checked here. Each item is tested by itself, so one going
// leaves the others selected.
SelectionEffects dropGoneSingleItems(Selection& s, const Song& song) {
    SelectionEffects e;
    // Looked up by pointer: a song holding an equal group as another object counts as no longer
    // having this one.
    if (s.volta &&
        std::find(song.voltaPairs.begin(), song.voltaPairs.end(), s.volta) == song.voltaPairs.end()) {
        s.volta.reset();
        e.changed = true;
    }
    if (s.barline && !validBar(song, *s.barline)) e |= changedIf(reset(s.barline));
    const qsizetype region = s.repeatBars.size();
    s.repeatBars.removeIf([&](int b) { return !validBar(song, b); });
    if (s.repeatBars.size() != region) e.changed = true;
    // validBar has to come first, since it guards the indexing after it; the marker and note tests
    // rely on the same order.
    if (s.section && !(validBar(song, *s.section) && song.bars[*s.section]->sectionLabel))
        e |= changedIf(reset(s.section));
    if (s.marker &&
        !(validBar(song, s.marker->bar) && barCarriesMarker(*song.bars[s.marker->bar], s.marker->kind)))
        e |= changedIf(reset(s.marker));
    if (s.freeTextId) {
        const bool alive = std::any_of(song.freeTexts.begin(), song.freeTexts.end(),
                                       [&](const FreeTextPtr& t) { return t && t->id == *s.freeTextId; });
        if (!alive) e |= changedIf(reset(s.freeTextId));
    }
    if (s.note) {
        const NoteRef n = *s.note;
        // Only the position is checked, so a different note now at that index stays selected. A
        // note in a hidden bar counts as gone.
        const bool alive = validBar(song, n.bar) && !song.bars[n.bar]->hidden && n.note >= 0 &&
                           n.note < song.bars[n.bar]->notes.size();
        if (!alive) {
            s.note.reset();
            s.noteMoved = false;
            e.changed = true;
            e.dropStepCursor = true;
        }
    }
    return e;
}

} // namespace cv
