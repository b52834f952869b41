/*
 * Fixes the contract of the request buses: a request fills a slot and emits changed, a listener
 * empties the slot, and emptying it emits nothing. Signals arrive synchronously here, so a
 * listener runs inside the request call and may post again from there. SongInfoBus, UndoRedoBus
 * and TransposeBus also mirror current values, and setting a mirror notifies only when the value
 * differs. SongIoBus carries several fields per request, plus a completer that gets its answer
 * even when the request is replaced or the bus destroyed.
 */
#include "buses/edit_request_buses.h"
#include "buses/export_import_buses.h"
#include "buses/song_info_bus.h"
#include "buses/song_io_bus.h"
#include "support/event_loop.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace cv;
using namespace Qt::StringLiterals;

TEST(OneSlotBus, NewerRequestReplacesOneNotTakenAndNothingQueues) {
    BarMutationBus bus;
    QSignalSpy spy(&bus, &RequestBus::changed);
    bus.request(BarMutationIntent::insertBarBefore);
    bus.request(BarMutationIntent::deleteSelectedBars);
    // The replaced request has notified too, so there can be more signals than requests left to
    // take; a listener has to accept an empty slot.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(bus.take(), BarMutationIntent::deleteSelectedBars);
    EXPECT_EQ(bus.take(), std::nullopt);
    EXPECT_EQ(spy.count(), 2) << "taking never notifies";
}

TEST(OneSlotBus, ListenerTakesBeforeActingSoARequestFromItsOwnWorkIsNewAndDoneOnce) {
    BarMutationBus bus;
    std::vector<BarMutationIntent> done;
    QObject::connect(&bus, &RequestBus::changed, [&] {
        // Posting openSongHeader runs this listener, which takes it and records it, then posts
        // insertLineAtEnd. That second request runs the listener again, nested inside the first
        // call, and finds its own intent in the slot. If the slot were cleared only after acting,
        // the clearing could wipe out a request that the action had just posted.
        auto intent = bus.take();
        if (!intent) return;
        EXPECT_FALSE(bus.pending().has_value()) << "the slot is clear while the listener acts";
        done.push_back(*intent);
        // Acting on the header dialog posts another request, as a dialog may.
        if (*intent == BarMutationIntent::openSongHeader) bus.request(BarMutationIntent::insertLineAtEnd);
    });
    bus.request(BarMutationIntent::openSongHeader);
    EXPECT_EQ(done, (std::vector{BarMutationIntent::openSongHeader, BarMutationIntent::insertLineAtEnd}));
    EXPECT_FALSE(bus.pending().has_value());
}

TEST(OneSlotBus, ExportAndImportBusesReplaceAndConsumeWithoutNotifying) {
    PdfExportBus pdf;
    MusicXmlExportBus xmlOut;
    MusicXmlImportBus xmlIn;
    QSignalSpy pdfSpy(&pdf, &RequestBus::changed), outSpy(&xmlOut, &RequestBus::changed),
        inSpy(&xmlIn, &RequestBus::changed);

    pdf.requestExport();
    xmlOut.requestExport();
    xmlIn.requestImport(u"/a/first.musicxml"_s);
    xmlIn.requestImport(u"/b/Zweite Datei.mxl"_s);
    EXPECT_EQ(pdf.pending(), PdfExportAction::exportPdf);
    EXPECT_TRUE(xmlOut.isPending());
    EXPECT_EQ(xmlIn.pending(), u"/b/Zweite Datei.mxl"_s);

    pdf.consume();
    xmlOut.consume();
    xmlIn.consume();
    EXPECT_FALSE(pdf.pending().has_value());
    EXPECT_FALSE(xmlOut.isPending());
    EXPECT_FALSE(xmlIn.pending().has_value());
    // One signal per request and none for consume(). The import bus counts two because its
    // replaced request had already notified.
    EXPECT_EQ(pdfSpy.count(), 1);
    EXPECT_EQ(outSpy.count(), 1);
    EXPECT_EQ(inSpy.count(), 2);
}

TEST(SongToolsBus, EachListenerTakesOnlyItsOwnActionsWhateverTheirOrder) {
    // Qt calls directly connected listeners in the order of connection. Both orders are tried,
    // since a listener that took foreign actions would go unnoticed when it happens to run last.
    for (bool toolbarFirst : {false, true}) {
        SCOPED_TRACE(toolbarFirst ? "toolbar listens first" : "page listens first");
        SongToolsBus bus;
        std::vector<SongToolAction> page, toolbar;
        // takeFor() returns nothing for an action that belongs to the other taker and leaves it in
        // the slot, so the other listener still finds it.
        auto pageListener = [&] {
            if (auto a = bus.takeFor(SongToolTaker::page)) page.push_back(*a);
        };
        auto toolbarListener = [&] {
            if (auto a = bus.takeFor(SongToolTaker::songToolbar)) toolbar.push_back(*a);
        };
        if (toolbarFirst) QObject::connect(&bus, &RequestBus::changed, toolbarListener);
        QObject::connect(&bus, &RequestBus::changed, pageListener);
        if (!toolbarFirst) QObject::connect(&bus, &RequestBus::changed, toolbarListener);

        // Walks the enum from 0 to timeSig; an action placed after timeSig would not be reached.
        // Each request is taken inside its own signal, so the next one replaces nothing.
        for (int i = 0; i <= int(SongToolAction::timeSig); ++i)
            bus.request(SongToolAction(i));
        using A = SongToolAction;
        EXPECT_EQ(page, (std::vector{A::lyrics, A::text, A::scissors, A::noteEdit, A::dotNote,
                                     A::cycleAccidental}));
        EXPECT_EQ(toolbar, (std::vector{A::noten, A::wdh, A::section, A::volta, A::daCapo, A::segno, A::coda,
                                        A::noChord, A::strich, A::timeSig}));
        // An empty slot shows that the last action found its taker too.
        EXPECT_FALSE(bus.pending().has_value());
    }
}

TEST(Mirrors, SettingTheCurrentValueNotifiesNobody) {
    SongInfoBus info;
    UndoRedoBus undo;
    TransposeBus transpose;
    struct Case {
        const char* name;
        RequestBus* bus;
        std::function<void()> change; // sets a new value; applied twice
    };
    // The cases share the three buses and run in this order, so each new value has to differ from
    // what the bus holds by then, for instance 6 bars against the initial 4. The lambdas refer to
    // the local buses and must not outlive them.
    const std::vector<Case> cases = {
        {"setInfo", &info, [&] { info.setInfo(u"Blue"_s, u"Ann"_s, 96); }},
        {"setBarsPerLine", &info, [&] { info.setBarsPerLine(6); }},
        {"setFirstLineBarsPerLine", &info, [&] { info.setFirstLineBarsPerLine(3); }},
        {"setAutoChordNotesMode", &info, [&] { info.setAutoChordNotesMode(AutoChordNotesMode::triad); }},
        {"setFileBaseName", &info, [&] { info.setFileBaseName(u"Lied"_s); }},
        {"setFilePath", &info, [&] { info.setFilePath(u"/songs/Lied.cvt"_s); }},
        {"setDirty", &info, [&] { info.setDirty(true); }},
        {"setAvailability", &undo, [&] { undo.setAvailability(true, false); }},
        {"setCurrent", &transpose, [&] { transpose.setCurrent(-2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy spy(c.bus, &RequestBus::changed);
        // The first call changes the value and notifies; the second sets what is already there,
        // which leaves the count at one.
        c.change();
        c.change();
        EXPECT_EQ(spy.count(), 1);
    }
    // The initial values count as current too; none is a value of its own.
    QSignalSpy spy(&info, &RequestBus::changed);
    info.setFirstLineBarsPerLine(std::nullopt);
    info.setFileBaseName(u""_s);
    info.setFileBaseName(std::nullopt);
    // The steps are 3 to none, "Lied" to empty and empty to none. An empty base name and a missing
    // one are therefore different values, and going from one to the other notifies.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(info.title(), u"Blue"_s);
    EXPECT_EQ(info.composer(), u"Ann"_s);
    EXPECT_EQ(info.tempoBpm(), 96);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

TEST(SongInfoBus, SetInfoNotifiesOnceWhenAnyOfTheThreeChanged) {
    SongInfoBus info;
    EXPECT_EQ(info.tempoBpm(), 76);
    EXPECT_EQ(info.barsPerLine(), 4);
    QSignalSpy spy(&info, &RequestBus::changed);
    // These are the values a new bus starts with, so nothing differs and nobody is told.
    info.setInfo(u""_s, u""_s, 76);
    EXPECT_EQ(spy.count(), 0);
    // Tempo, composer and title change one after the other, so a comparison that left out one of
    // them would lose a signal.
    info.setInfo(u""_s, u""_s, 77);
    info.setInfo(u""_s, u"C"_s, 77);
    info.setInfo(u"T"_s, u"C"_s, 77);
    EXPECT_EQ(spy.count(), 3);
}

TEST(SongInfoBus, AnzeigeNameTrimsTitleThenFileBaseName) {
    struct Case {
        QString title;
        std::optional<QString> base;
        std::optional<QString> expected;
    };
    // A title of blanks counts as missing and the base name takes over. Only the ends are trimmed:
    // " Lied 2 " keeps its inner space. If both are blank the result is nullopt and not an empty
    // string, so the caller has to supply its own label.
    const Case cases[] = {
        {u"  Autumn  "_s, u"Lied"_s, u"Autumn"_s}, {u"  "_s, u"Lied"_s, u"Lied"_s},
        {u""_s, u" Lied 2 "_s, u"Lied 2"_s},       {u"  "_s, u" "_s, std::nullopt},
        {u""_s, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SongInfoBus info;
        info.setInfo(c.title, u""_s, 120);
        info.setFileBaseName(c.base);
        EXPECT_EQ(info.anzeigeName(), c.expected) << c.title.toStdString();
    }
}

TEST(SongInfoBus, ValueRequestsPostOnlyADifferenceOrOverAPendingOne) {
    SongInfoBus info;
    info.setInfo(u""_s, u""_s, 120);
    QSignalSpy spy(&info, &RequestBus::changed);

    info.requestTempoUpdate(120); // shown already, nothing pending
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(info.pendingTempo());
    info.requestTempoUpdate(90);
    // Dropping this call because 120 is already shown would leave the 90 in its slot, and the page
    // would apply a tempo that has since been withdrawn.
    info.requestTempoUpdate(120); // replaces the pending 90; the page then finds no difference
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(info.consumePendingTempoUpdate(), 120);
    EXPECT_EQ(info.consumePendingTempoUpdate(), std::nullopt);

    // Four bars and no chord notes are the initial values and nothing is pending for either, so
    // both calls post nothing and the count stays at 2.
    info.requestBarsPerLineUpdate(4);
    info.requestAutoChordNotesModeUpdate(AutoChordNotesMode::none);
    EXPECT_EQ(spy.count(), 2);
    info.requestBarsPerLineUpdate(5);
    info.requestAutoChordNotesModeUpdate(AutoChordNotesMode::root);
    EXPECT_EQ(info.consumePendingBarsPerLineUpdate(), 5);
    EXPECT_EQ(info.consumePendingAutoChordNotesModeUpdate(), AutoChordNotesMode::root);
    EXPECT_EQ(info.consumePendingAutoChordNotesModeUpdate(), std::nullopt);

    spy.clear();
    info.requestEdit();
    info.requestEdit(); // already pending
    info.markPristine();
    info.markPristine(); // always notifies
    // The two edit requests give one signal and the two pristine marks give two.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(info.consumeEditRequest());
    EXPECT_FALSE(info.consumeEditRequest());
    // The mark is a flag and not a counter: two calls of markPristine() are used up by one
    // consume.
    EXPECT_TRUE(info.consumePendingPristine());
    EXPECT_FALSE(info.consumePendingPristine());
    EXPECT_EQ(spy.count(), 3) << "consuming never notifies";
}

TEST(SongIoBus, EachRequestSetsItsIntentAndFieldsAndLeavesTheOthers) {
    SongIoBus bus;
    QSignalSpy spy(&bus, &RequestBus::changed);
    const SongPtr song = Song::make({.title = u"Adopted"_s});
    const SongPtr backup = Song::make({.title = u"Backup"_s});

    // Loading a preset carries the bookmark of the file and that of its folder, and both have to
    // arrive unswapped.
    bus.requestPresetLaden(u"/p/Blues.cvt"_s, u"file-bm"_s, u"folder-bm"_s);
    EXPECT_EQ(bus.intent(), SongIoIntent::presetLaden);
    EXPECT_EQ(bus.path(), u"/p/Blues.cvt"_s);
    ASSERT_TRUE(bus.presetBookmarks());
    EXPECT_EQ(bus.presetBookmarks()->dateiBookmark, u"file-bm"_s);
    EXPECT_EQ(bus.presetBookmarks()->ordnerBookmark, u"folder-bm"_s);

    bus.requestAdopt(song); // path cleared, song set, bookmarks kept (stale, unread for adopt)
    EXPECT_EQ(bus.intent(), SongIoIntent::adopt);
    EXPECT_EQ(bus.path(), std::nullopt);
    EXPECT_EQ(bus.song(), song);
    EXPECT_TRUE(bus.presetBookmarks());

    CvtEditorState state;
    state.zoomLevel = 1.25;
    bus.requestWiederherstellen(state, u"1700000000000-42"_s, u"/songs/a.cvt"_s, backup);
    EXPECT_EQ(bus.intent(), SongIoIntent::wiederherstellen);
    EXPECT_EQ(bus.path(), u"/songs/a.cvt"_s);
    EXPECT_EQ(bus.song(), backup);
    // Restoring clears the preset bookmarks, whereas adopting left them in place. A reader should
    // look at the intent first and then read only the fields that belong to it.
    EXPECT_FALSE(bus.presetBookmarks());
    ASSERT_TRUE(bus.restore());
    EXPECT_EQ(bus.restore()->editorState, state);
    EXPECT_EQ(bus.restore()->sicherungId, u"1700000000000-42"_s);

    // Saving as a preset clears path and song, so the restored song cannot be mistaken for part of
    // this request.
    bus.requestPresetSpeichern();
    EXPECT_EQ(bus.intent(), SongIoIntent::presetSpeichern);
    EXPECT_EQ(bus.path(), std::nullopt);
    EXPECT_EQ(bus.song(), nullptr);
    EXPECT_TRUE(bus.restore()) << "fields a request does not name keep what they held";

    bus.requestOpenPath(u"/songs/b.cvt"_s);
    EXPECT_EQ(bus.path(), u"/songs/b.cvt"_s);
    // The path of the open request is cleared here; otherwise the save would seem to name b.cvt as
    // its target.
    bus.requestSave();
    EXPECT_EQ(bus.intent(), SongIoIntent::save);
    EXPECT_EQ(bus.path(), std::nullopt);
    bus.requestSaveAs();
    EXPECT_EQ(bus.intent(), SongIoIntent::saveAs);
    // Seven requests and seven signals, however many fields each of them touched.
    EXPECT_EQ(spy.count(), 7);

    bus.consume();
    EXPECT_EQ(spy.count(), 7);
    // consume() also clears the fields that had gone stale, such as the restore data left over
    // from three requests earlier or more.
    EXPECT_FALSE(bus.intent() || bus.path() || bus.song() || bus.presetBookmarks() || bus.restore() ||
                 bus.title() || bus.completer());
}

TEST(SongIoBus, ANewSongRequestAlwaysCompletesSoItsAskerNeverHangs) {
    SongIoBus bus;
    // Taken by the page, which completes after saving.
    auto taken = bus.requestNeuMitTitel(u"Neu"_s);
    EXPECT_EQ(bus.title(), u"Neu"_s);
    ASSERT_TRUE(bus.completer());
    // Copied before consume(), which empties the bus's own field. The copy still completes the
    // same future, and from then on the answer is up to the page.
    auto completer = *bus.completer();
    bus.consume();
    EXPECT_FALSE(taken.isComplete()) << "consuming hands the completion to the page";
    completer.complete(Done{});
    EXPECT_TRUE(taken.isComplete());

    // Replaced before the page took it, by another new song or by another request.
    auto replacedByNew = bus.requestNeuMitTitel(u"A"_s);
    // B's arrival completes A, and the save below completes B. A completed future therefore tells
    // the asker that waiting is over, not that a new song was made.
    auto second = bus.requestNeuMitTitel(u"B"_s);
    EXPECT_TRUE(replacedByNew.isComplete());
    EXPECT_FALSE(second.isComplete());
    bus.requestSave();
    EXPECT_TRUE(second.isComplete());
    EXPECT_FALSE(bus.completer());

    // Left in a bus whose tab is gone.
    auto orphan = std::make_unique<SongIoBus>();
    auto pending = orphan->requestNeuMitTitel(std::nullopt);
    // Destroying the bus answers what is still in its slot, here a request without a title.
    orphan.reset();
    EXPECT_TRUE(pending.isComplete());
}

TEST(TransposeBus, SlotsAreIndependentAndTakenOctaveShiftFirst) {
    TransposeBus bus;
    QSignalSpy spy(&bus, &RequestBus::changed);
    // Four requests go into three slots: the -3 with its suffix replaces this 2, while the octave
    // shift and the step of 1 stay untouched.
    bus.requestTranspose(2);
    bus.requestOctaveShift(-12, true);
    bus.requestTransposeBy(1);
    bus.requestTransposeSaveAs(-3, u"in Eb"_s); // replaces the transpose-to slot only
    EXPECT_EQ(spy.count(), 4);

    // A page listener that takes at most one request per notification, in the page's order.
    std::vector<QString> done;
    // Connected only after the requests were made, so it has missed their four signals and depends
    // on later ones. The else-if chain takes one request per signal, in the order shift, by, to.
    auto takeOne = [&] {
        if (auto shift = bus.pendingOctaveShift()) {
            bus.consumeOctaveShift();
            // The flag is formatted as a number, so a shift limited to the selection ends in 1.
            done.push_back(u"shift %1 %2"_s.arg(shift->semitones).arg(shift->selectedOnly));
        } else if (auto by = bus.pendingTransposeBy()) {
            bus.consumeBy();
            done.push_back(u"by %1"_s.arg(*by));
        } else if (auto to = bus.pendingTranspose()) {
            bus.consume();
            done.push_back(u"to %1 %2"_s.arg(to->semitones).arg(to->saveAsSuffix.value_or(u"-"_s)));
        }
    };
    QObject::connect(&bus, &RequestBus::changed, takeOne);
    // Each value differs from the one before, so each call notifies and lets the listener take one
    // waiting request: shift at 5, by at 6, to at 7. Repeating a value would leave a request in
    // its slot.
    bus.setCurrent(5); // a mirror change is a notification too
    bus.setCurrent(6);
    bus.setCurrent(7);
    EXPECT_EQ(done, (std::vector<QString>{u"shift -12 1"_s, u"by 1"_s, u"to -3 in Eb"_s}));
    EXPECT_EQ(bus.current(), 7);
}
