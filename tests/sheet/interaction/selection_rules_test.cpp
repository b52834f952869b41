// The sheet's selection rules: which kinds each way of selecting clears, the chord selection with
// its anchor, the keyboard moves between chord slots, playback start and loop, what a press on the
// sheet selects, and single items whose object an installed song no longer holds.
#include "sheet/interaction/selection_rules.h"

#include "model/free_text.h"
#include "model/volta.h"
#include "sheet/edit/chord_fixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace cv;
using namespace cv::test;

namespace {

// Which kinds a selection holds.
struct Kinds {
    bool chords, region, barline, volta, section, marker, freeText, note;
    friend bool operator==(const Kinds&, const Kinds&) = default;
};

Kinds kindsOf(const Selection& s) {
    return {!s.chords.isEmpty() || !s.bars.isEmpty(),
            !s.repeatBars.isEmpty(),
            s.barline.has_value(),
            s.volta != nullptr,
            s.section.has_value(),
            s.marker.has_value(),
            s.freeTextId.has_value(),
            s.note.has_value()};
}

std::ostream& operator<<(std::ostream& os, const Kinds& k) {
    return os << "chords=" << k.chords << " region=" << k.region << " barline=" << k.barline
              << " volta=" << k.volta << " section=" << k.section << " marker=" << k.marker
              << " freeText=" << k.freeText << " note=" << k.note;
}

const VoltaPairPtr kVolta = VoltaPair::make(2, 2, 3, 3);
const VoltaPairPtr kOtherVolta = VoltaPair::make(6, 6, 7, 7);

// Every kind selected at once (as no rule leaves it), note edit mode on.
Selection everything() {
    Selection s;
    s.chords = {ChordRef{1, 0}};
    s.anchor = ChordRef{1, 0};
    s.repeatBars = {3};
    s.barline = 4;
    s.volta = kVolta;
    s.section = 5;
    s.marker = MarkerRef{6, MarkerKind::coda};
    s.freeTextId = QStringLiteral("t1");
    s.note = NoteRef{6, 0};
    return s;
}

SongPtr eightBars() {
    return chordSong("C@0+2 G@2+2|F@0+4|Am@0+4|-|D@0+4|-|-|E@0+4");
}

} // namespace

TEST(SelectionRules, EachWayOfSelectingClearsWhatTheTableSays) {
    const SongPtr song = eightBars();
    struct Row {
        const char* operation;
        std::function<SelectionEffects(Selection&)> run;
        Kinds after; // what is left selected (the selected kind itself included)
        bool endsNoteEditMode;
    };
    const Row rows[] = {
        {"barline",
         [](Selection& s) { return setSelectedBarline(s, 7, true); },
         {false, false, true, false, false, false, false, false},
         true},
        {"volta",
         [](Selection& s) { return setSelectedVolta(s, kOtherVolta, true); },
         {false, false, false, true, false, false, false, false},
         true},
        {"section",
         [](Selection& s) { return setSelectedSection(s, 2, true); },
         {false, false, false, false, true, false, false, false},
         true},
        {"marker",
         [](Selection& s) {
             return setSelectedMarker(s, MarkerRef{2, MarkerKind::segno}, true);
         },
         {false, false, false, false, false, true, false, false},
         true},
        {"free text",
         [](Selection& s) { return selectFreeText(s, QStringLiteral("t2"), true); },
         {false, false, false, false, false, false, true, false},
         true},
        {"note",
         [](Selection& s) {
             return setSelectedNote(s, NoteRef{7, 0}, true);
         },
         {false, false, false, false, false, false, false, true},
         false},
        {"note edit mode on",
         [](Selection& s) { return noteEditModeSwitchedOn(s); },
         {false, false, false, false, false, false, false, true},
         false},
        {"chord single",
         [](Selection& s) {
             return setSingleSelection(s, ChordRef{0, 1}, true);
         },
         {true, false, false, false, true, true, true, false},
         true},
        {"chord toggle",
         [](Selection& s) {
             return toggleSelection(s, ChordRef{0, 1}, true);
         },
         {true, false, false, false, true, true, true, false},
         true},
        {"chord extend with anchor",
         [song](Selection& s) {
             return extendSelectionByBar(s, *song, ChordRef{4, 0}, true);
         },
         {true, true, true, true, true, true, true, false},
         true},
        {"bar click or keyboard marking",
         [](Selection& s) { return clearForBarMarking(s, true); },
         {false, false, false, false, true, true, true, false},
         true},
        {"rubber band over bars",
         [](Selection& s) { return clearForRubberband(s, false); },
         {false, false, false, false, true, true, true, true},
         false},
        {"rubber band over repeat barlines",
         [](Selection& s) { return clearForRubberband(s, true); },
         {false, true, false, false, true, true, true, true},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        Selection s = everything();
        const SelectionEffects effects = row.run(s);
        EXPECT_EQ(kindsOf(s), row.after);
        EXPECT_EQ(effects.endNoteEditMode, row.endsNoteEditMode);
        EXPECT_TRUE(effects.changed);
    }
}

TEST(SelectionRules, ClearingOneKindWithNoneClearsOnlyThatKind) {
    Selection s = everything();
    setSelectedBarline(s, std::nullopt, true);
    EXPECT_EQ(kindsOf(s), (Kinds{true, false, false, true, true, true, true, true}));
    setSelectedVolta(s, nullptr, true);
    setSelectedSection(s, std::nullopt, true);
    setSelectedMarker(s, std::nullopt, true);
    setSelectedNote(s, std::nullopt, true);
    EXPECT_EQ(kindsOf(s), (Kinds{true, false, false, false, false, false, true, false}));
    // The barline setter with none empties a rubber-band region even without a barline.
    Selection region;
    region.repeatBars = {2, 3};
    EXPECT_TRUE(setSelectedBarline(region, std::nullopt, false).changed);
    EXPECT_TRUE(region.repeatBars.isEmpty());
}

TEST(SelectionRules, ChordSelectionKeepsItsAnchorByTheRules) {
    const SongPtr song = eightBars();
    Selection s;
    const auto single = setSingleSelection(s, ChordRef{0, 0}, false);
    EXPECT_TRUE(single.publishChords);
    EXPECT_FALSE(setSingleSelection(s, ChordRef{0, 0}, false).changed); // already exactly that
    toggleSelection(s, ChordRef{1, 0}, false);
    toggleSelection(s, ChordRef{2, 0}, false);
    EXPECT_EQ(s.anchor, (ChordRef{2, 0}));
    // Toggling the anchor away makes the last remaining chord in insertion order the anchor.
    toggleSelection(s, ChordRef{2, 0}, false);
    EXPECT_EQ(s.chords, (QList<ChordRef>{{0, 0}, {1, 0}}));
    EXPECT_EQ(s.anchor, (ChordRef{1, 0}));
    toggleSelection(s, ChordRef{0, 0}, false);
    toggleSelection(s, ChordRef{1, 0}, false);
    EXPECT_TRUE(s.chords.isEmpty());
    EXPECT_EQ(s.anchor, std::nullopt);

    // Shift-click without an anchor is a plain click; with the anchor in bar 4 and a click in bar 1,
    // every slot of bars 1 to 4 is selected and the anchor stays.
    Selection e;
    handleSelectionRequest(e, *song, ChordRef{4, 0}, SelectionMode::extend, false);
    EXPECT_EQ(e.chords, (QList<ChordRef>{{4, 0}}));
    handleSelectionRequest(e, *song, ChordRef{1, 0}, SelectionMode::extend, false);
    EXPECT_EQ(e.chords, (QList<ChordRef>{{1, 0}, {2, 0}, {4, 0}}));
    EXPECT_EQ(e.anchor, (ChordRef{4, 0}));
    // Bars past the song's end are skipped.
    handleSelectionRequest(e, *song, ChordRef{20, 0}, SelectionMode::extend, false);
    EXPECT_EQ(e.chords, (QList<ChordRef>{{4, 0}, {7, 0}}));
    EXPECT_TRUE(clearSelection(e).publishChords);
    EXPECT_FALSE(clearSelection(e).changed);
}

TEST(SelectionRules, HorizontalArrowsWalkSlotsAcrossBars) {
    const SongPtr song = eightBars();
    struct Case {
        ChordRef from;
        bool backwards;
        std::optional<ChordRef> to;
    };
    for (const Case c : {Case{{0, 0}, false, ChordRef{0, 1}}, Case{{0, 1}, false, ChordRef{1, 0}},
                         Case{{2, 0}, false, ChordRef{4, 0}}, // bar 3 has no chords
                         Case{{7, 0}, false, std::nullopt}, Case{{4, 0}, true, ChordRef{2, 0}},
                         Case{{1, 0}, true, ChordRef{0, 1}}, Case{{0, 0}, true, std::nullopt}}) {
        EXPECT_EQ(chordArrowTarget(*song, c.from, c.backwards), c.to) << c.from.bar << "," << c.from.slot;
    }
    // Left from slot 0 of a bar whose predecessors have no chords changes nothing.
    EXPECT_EQ(chordArrowTarget(*chordSong("-|-|C@0+4"), ChordRef{2, 0}, true), std::nullopt);
}

TEST(SelectionRules, VerticalArrowsFindTheSlotUnderTheMiddleInTheNextLine) {
    // Two bars per line: line 0 = bars 0, 1; line 1 = bars 2, 3; line 2 = bars 4, 5.
    const SongPtr song = chordSong("C@0+1 D@1+3|E@0+4|F@0+2 G@2+2|A@0+4|-|-", {.barsPerLine = 2});
    struct Case {
        ChordRef from;
        bool up;
        std::optional<ChordRef> to;
    };
    for (const Case c : {Case{{0, 1}, false, ChordRef{2, 1}},  // middle of D at 2.5 lies in G
                         Case{{1, 0}, false, ChordRef{3, 0}},  // middle 6 lies in A (4..8)
                         Case{{0, 0}, false, ChordRef{2, 0}},  // 0.5 in F
                         Case{{2, 0}, true, ChordRef{0, 0}},   // 1 lies in C (both ends count)
                         Case{{0, 0}, true, std::nullopt},     // no line above
                         Case{{3, 0}, false, std::nullopt},    // no bar of line 2 has chords
                         Case{{0, 5}, false, std::nullopt}}) { // no such slot
        EXPECT_EQ(chordVerticalArrowTarget(*song, c.from, c.up), c.to) << c.from.bar << "," << c.from.slot;
    }
    // No slot under the middle: slot 0 of the line's first bar with chords.
    const SongPtr gappy = chordSong("C@0+4|-|-|D@3+1", {.barsPerLine = 2});
    EXPECT_EQ(chordVerticalArrowTarget(*gappy, ChordRef{0, 0}, false), (ChordRef{3, 0}));
}

TEST(SelectionRules, PlaybackStartsAtTheCurrentBarAndLoopsOverTheSelectedBars) {
    const SongPtr song = chordSong("C@0+4|-|-|-|-|-|-|-|-|-");
    Selection bars;
    bars.bars = {7, 3, 4};
    EXPECT_EQ(playbackSelectionOf(*song, bars, std::nullopt), (PlaybackSelection{12, std::pair(12.0, 32.0)}));
    Selection chord;
    chord.chords = {ChordRef{5, 0}};
    EXPECT_EQ(playbackSelectionOf(*song, chord, 2), (PlaybackSelection{20, std::nullopt}));
    EXPECT_EQ(playbackSelectionOf(*song, Selection{}, 2), (PlaybackSelection{8, std::nullopt}));
    EXPECT_EQ(playbackSelectionOf(*song, Selection{}, std::nullopt), (PlaybackSelection{0, std::nullopt}));
    // A note's bar comes first.
    Selection note = chord;
    note.note = NoteRef{9, 0};
    EXPECT_EQ(playbackSelectionOf(*song, note, 2).startBeat, 36);
}

TEST(SelectionRules, APressOnTheSheetSelectsAVoltaOrABarline) {
    QList<BarPtr> bars = emptyBars(6);
    bars[1] = bars[1]->copyWith({.endBarline = Barline::repeatStart});
    bars[3] = bars[3]->copyWith({.endBarline = Barline::repeatEnd});
    const SongPtr song = songWith(bars, {.voltaPairs = {kVolta}});
    using K = SheetTapDown::Kind;
    struct Case {
        const char* name;
        SheetPointHit hit;
        bool placingSection;
        K kind;
        int bar;
    };
    const Case cases[] = {
        {"bracket strip over a volta", {.bar = 2, .inBracketStrip = true}, false, K::selectVolta, 0},
        {"bracket strip without a volta", {.bar = 0, .inBracketStrip = true}, false, K::none, 0},
        {"right edge of a repeat end", {.bar = 3, .onRightEdge = true}, false, K::selectBarline, 3},
        {"right edge of a plain barline", {.bar = 0, .onRightEdge = true}, false, K::none, 0},
        {"left edge after a repeat start", {.bar = 2, .onLeftEdge = true}, false, K::selectBarline, 1},
        {"left edge after a repeat end", {.bar = 4, .onLeftEdge = true}, false, K::none, 0},
        {"inside a bar", {.bar = 2}, false, K::none, 0},
        {"section placing", {.bar = 2, .bar37 = 5, .onRightEdge = true}, true, K::placeSectionLabel, 5},
        {"section placing off the bars", {.bar = 2}, true, K::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SheetTapDown d = decideSheetTapDown(*song, c.hit, c.placingSection);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.consumed, c.kind != K::none);
        if (c.kind == K::selectBarline || c.kind == K::placeSectionLabel) {
            EXPECT_EQ(d.bar, c.bar);
        }
        if (c.kind == K::selectVolta) {
            EXPECT_EQ(d.volta, kVolta);
        }
    }
    // A double press: only repeat ends, and the repeat-count stepper opens.
    const SheetTapDown atEnd = decideSheetDoubleTapDown(*song, {.bar = 4, .onLeftEdge = true});
    EXPECT_EQ(atEnd.kind, K::selectBarline);
    EXPECT_EQ(atEnd.bar, 3);
    EXPECT_TRUE(atEnd.openRepeatStepper);
    EXPECT_EQ(decideSheetDoubleTapDown(*song, {.bar = 2, .onLeftEdge = true}).kind, K::none);
}

TEST(SelectionRules, SingleItemsWhoseObjectIsGoneAreDropped) {
    QList<BarPtr> bars = emptyBars(4);
    bars[1] = Bar::make({.notes = {note(0, 1)}, .codaMarker = true, .sectionLabel = QStringLiteral("A")});
    const FreeTextPtr text = FreeTextAnnotation::make({.id = QStringLiteral("t1")});
    const SongPtr before = songWith(bars, {.voltaPairs = {kVolta}, .freeTexts = {text}});
    Selection s;
    s.volta = kVolta;
    s.section = 1;
    s.marker = MarkerRef{1, MarkerKind::coda};
    s.freeTextId = QStringLiteral("t1");
    s.note = NoteRef{1, 0};
    s.barline = 3;
    // Everything still there: nothing goes.
    EXPECT_FALSE(dropGoneSingleItems(s, *before).changed);
    EXPECT_EQ(kindsOf(s), (Kinds{false, false, true, true, true, true, true, true}));
    // The song before the volta, the label, the marker, the text and the note existed (an undo).
    const SongPtr undone = emptySong(3);
    const SelectionEffects effects = dropGoneSingleItems(s, *undone);
    EXPECT_TRUE(effects.changed);
    EXPECT_TRUE(effects.dropStepCursor);
    EXPECT_EQ(kindsOf(s), (Kinds{false, false, false, false, false, false, false, false}));
    // An equal-looking volta that is another object is not the selected one.
    Selection v;
    v.volta = kVolta;
    dropGoneSingleItems(v, *songWith(emptyBars(4), {.voltaPairs = {VoltaPair::make(2, 2, 3, 3)}}));
    EXPECT_EQ(v.volta, nullptr);
}
