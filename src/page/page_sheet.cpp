#include "page/page_sheet.h"

#include "page/chords_row.h"
#include "page/page_bar_host.h"
#include "page/page_bar_select.h"
#include "page/page_dialogs.h"
#include "page/page_free_texts.h"
#include "page/page_gestures.h"
#include "page/page_intents.h"
#include "page/page_items.h"
#include "page/page_keys.h"
#include "page/page_marks.h"
#include "page/page_midi_entry.h"
#include "page/page_note_keys.h"
#include "page/page_note_taps.h"
#include "page/page_playback.h"
#include "page/page_selection.h"
#include "page/page_sheet_menus.h"
#include "page/page_tools.h"
#include "page/page_type_ahead.h"

#include "audio/audio_engine.h"
#include "buses/frame_scheduler.h"
#include "buses/noten_ablage.h"
#include "model/song_geometry.h"
#include "platform/file_names.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/bar_mutation_dispatcher.h"
#include "sheet/edit/chord_ops.h"
#include "sheet/edit/commit_ops.h"
#include "sheet/edit/transpose_ops.h"

#include <QApplication>
#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWidget>

namespace cv {

namespace {
// The help ids of a bar's two rows.
const QString kHelpChordRow = QStringLiteral("sheet.balken");
const QString kHelpNotesRow = QStringLiteral("sheet.notensystem");
} // namespace

// One connection per listener the page attaches, so each can move on its own when an input changes.
struct PageSheet::Listeners {
    QList<QMetaObject::Connection> tools; // the six tool controllers
    QMetaObject::Connection songInfo;
    QMetaObject::Connection songInfoBackup;
    QMetaObject::Connection songTools;
    QMetaObject::Connection tabAktion;
    QMetaObject::Connection clipboard;
    QMetaObject::Connection midiMode;

    static void drop(QMetaObject::Connection& c) {
        QObject::disconnect(c);
        c = {};
    }
};

SongPtr HostedPage::startSong() {
    static const SongPtr song = [] {
        SongFields fields;
        for (int i = 0; i < kStartBars; ++i)
            fields.bars.append(Bar::make());
        return Song::make(std::move(fields));
    }();
    return song;
}

PageSheetInputs PageSheetInputs::ofTab(TabBuses& buses, FlagNotifier& barsSelected, IntNotifier& lineCount) {
    PageSheetInputs in;
    in.voltaMode = &buses.tools.volta;
    in.sectionMode = &buses.tools.section;
    in.textTool = &buses.tools.text;
    in.noteEditMode = &buses.tools.noteEdit;
    in.markerPlace = &buses.tools.marker;
    in.cutMode = &buses.tools.cut;
    in.songToolsBus = &buses.songTools;
    in.undoRedoBus = &buses.undoRedo;
    in.tabAktionBus = &buses.tabAktion;
    in.pdfExportBus = &buses.pdfExport;
    in.musicXmlExportBus = &buses.musicXmlExport;
    in.musicXmlImportBus = &buses.musicXmlImport;
    in.barMutationBus = &buses.barMutation;
    in.songInfoBus = &buses.songInfo;
    in.songIoBus = &buses.songIo;
    in.transposeBus = &buses.transpose;
    in.barsSelected = &barsSelected;
    in.lineCount = &lineCount;
    return in;
}

bool PageSheetInputs::showsAs(const PageSheetInputs& o) const {
    return pageWidth == o.pageWidth && voltaMode == o.voltaMode && sectionMode == o.sectionMode &&
           textTool == o.textTool && noteEditMode == o.noteEditMode && markerPlace == o.markerPlace &&
           cutMode == o.cutMode && songToolsBus == o.songToolsBus && undoRedoBus == o.undoRedoBus &&
           clipboard == o.clipboard && tabAktionBus == o.tabAktionBus && pdfExportBus == o.pdfExportBus &&
           musicXmlExportBus == o.musicXmlExportBus && musicXmlImportBus == o.musicXmlImportBus &&
           barMutationBus == o.barMutationBus && songInfoBus == o.songInfoBus && songIoBus == o.songIoBus &&
           transposeBus == o.transposeBus && presetBus == o.presetBus && recentFiles == o.recentFiles &&
           barsSelected == o.barsSelected && lineCount == o.lineCount;
}

std::unique_ptr<HostedPage> makeHostedPage(PageSheetInputs inputs, PageSheetServices services,
                                           QObject* parent) {
    return std::make_unique<PageSheet>(std::move(inputs), services, parent);
}

std::unique_ptr<PageParts> makePageParts(PageSheetInputs inputs, PageSheetServices services,
                                         QObject* parent) {
    return std::make_unique<PageSheet>(std::move(inputs), services, parent);
}

PageSheet::PageSheet(PageSheetInputs inputs, PageSheetServices services, QObject* parent)
    : PageParts(parent), inputs_(std::move(inputs)), services_(services),
      document_(std::make_unique<EditDocument>(startSong())), listeners_(std::make_unique<Listeners>()),
      scene_(new QGraphicsScene(this)), selection_(new PageSelection(*this, noteEntry_)),
      intents_(new PageIntents(*this)), tools_(std::make_unique<PageTools>(*this)),
      noteTaps_(std::make_unique<PageNoteTaps>(*this, noteEntry_)),
      noteKeys_(new PageNoteKeys(*this, *intents_, *noteTaps_, *selection_, noteEntry_)),
      midiEntry_(new PageMidiEntry(*this, *intents_, *noteKeys_)), dialogs_(new PageDialogs(*this, *tools_)),
      marks_(std::make_unique<PageMarks>(*this)), barSelect_(new PageBarSelect(*this, *selection_)),
      keys_(
          new PageKeys(*this, *intents_, *tools_, *selection_, *noteKeys_, *noteTaps_, *marks_, *barSelect_)),
      freeTexts_(std::make_unique<PageFreeTexts>(*this, *keys_, *marks_, *selection_)),
      menus_(new PageSheetMenus(*this, *dialogs_, *selection_)),
      gestures_(new PageGestures(*this, *menus_, *barSelect_)),
      barHost_(
          std::make_shared<PageBarHost>(*this, BarHostParts{*this, *selection_, *intents_, keys_->typeAhead(),
                                                            *noteTaps_, *noteKeys_, *dialogs_})) {
    scene_->setSceneRect(0, 0, inputs_.pageWidth, 0);
    startStep();
    dependencyStep();
    // The tab's header shows the start song from the window's first paint of the tab, not a frame
    // later (the title, tempo and tab name were painted twice).
    pushSongInfoToBus();
}

const ChordResizeDrag& PageSheet::resizeDrag() const {
    // No drag runs before the bars' host is made or after it is gone.
    static const ChordResizeDrag idle;
    return barHost_ ? barHost_->resizeDrag() : idle;
}

bool PageSheet::typingAhead() const {
    return keys_->typeAhead().awaiting();
}

void PageSheet::setNoticeDisplays(const NoticeDisplays& displays) {
    intents_->setDisplays(displays);
}

PageSheet::~PageSheet() {
    // The keyboard and pointer layers listen to the view and the application: they go first, so no
    // event reaches them while the page's own parts are being torn down.
    delete gestures_;
    gestures_ = nullptr;
    delete keys_;
    keys_ = nullptr;
    disposeStep();
    // The scene keeps the items added since the event loop last ran in two plain lists (to polish, to
    // index), and every deleted item is searched in them: polished and indexed first, the page's
    // thousands of items go in linear time. The index is a tree of one split only: a tree as deep as
    // the scene's item count files every item under a number of leaves that grows with the page.
    QMetaObject::invokeMethod(scene_, "_q_polishItems", Qt::DirectConnection);
    scene_->setBspTreeDepth(1);
    scene_->items(QPointF());
}

// After this step every listener of the tab is attached and the start song is published.
void PageSheet::startStep() {
    // The bar-click keys (Command with Shift) come with the sheet's interaction code.
    connect(document_.get(), &EditDocument::songChanged, this, [this] {
        publishLineCount();
        markNeedsBuild();
    });
    connect(document_.get(), &EditDocument::selectionChanged, this, &PageSheet::markNeedsBuild);
    connectBuses();
    tools_->wire();
    keys_->attach(inputs_.focusWidget);
    noteKeys_->installKeyActions(keys_->noteActions());
    noteKeys_->wire();
    gestures_->attach(inputs_.focusWidget);
    barSelect_->openBarMenu = [this](int bar, QPoint global) { menus_->showBarMenu(bar, global); };
    menus_->leaveStepCursor = [this] { noteKeys_->exitKompass(); };
    if (inputs_.songInfoBus) dirtyForBackup_ = inputs_.songInfoBus->dirty();
    makeBusHelpers();
    playback_ = new PagePlayback(*this);
    connect(playback_, &PagePlayback::takeStarts, midiEntry_, &PageMidiEntry::startTake);
    connect(playback_, &PagePlayback::stopped, midiEntry_, &PageMidiEntry::endTake);
    connectEngine(inputs_.audioEngine);
    connectMidi(inputs_.midiInput);
    setSong(startSong());
    markNeedsBuild(); // the first build, as the page is first shown

    // Focus: first away from whatever holds it, a frame later to the sheet. A sheet that holds it
    // already keeps it (taking it away and back repainted the sheet's frame twice).
    services_.frames.afterFrame(this, [this] {
        QWidget* holder = QApplication::focusWidget();
        if (holder && holder == inputs_.focusWidget) return;
        if (holder) holder->clearFocus();
        services_.frames.afterFrame(this, [this] { focusSheet(); });
    });
}

void PageSheet::connectBuses() {
    Listeners& l = *listeners_;
    // The tool layers appear and disappear with their controllers; what each tool does on a change
    // belongs to the tool modes.
    for (RequestBus* tool :
         std::initializer_list<RequestBus*>{inputs_.voltaMode, inputs_.sectionMode, inputs_.textTool,
                                            inputs_.noteEditMode, inputs_.cutMode, inputs_.markerPlace}) {
        if (tool) l.tools.append(connect(tool, &RequestBus::changed, this, &PageSheet::markNeedsBuild));
    }
    if (inputs_.songInfoBus) {
        l.songInfo =
            connect(inputs_.songInfoBus, &RequestBus::changed, this, &PageSheet::onSongInfoBusChanged);
        l.songInfoBackup =
            connect(inputs_.songInfoBus, &RequestBus::changed, this, &PageSheet::onDirtyForBackup);
    }
    if (inputs_.songToolsBus)
        l.songTools =
            connect(inputs_.songToolsBus, &RequestBus::changed, dialogs_, &PageDialogs::onSongToolsBus);
    if (inputs_.tabAktionBus)
        l.tabAktion = connect(inputs_.tabAktionBus, &RequestBus::changed, this, &PageSheet::onTabAktion);
    if (inputs_.clipboard)
        l.clipboard = connect(inputs_.clipboard, &RequestBus::changed, this, &PageSheet::onAblageChanged);
}

namespace {

// The bar-mutation requests that change no bars: the page's dialogs and its keyboard bar marking.
class PageSheetBarMutations final : public BarMutationPage {
  public:
    explicit PageSheetBarMutations(PageSheet& page) : page_(page) {}
    void moveBarMarking(int direction) override { page_.barSelect().startBarMarkMove(direction); }
    void openHeaderSettings() override { page_.dialogs().openHeaderSettings(); }
    void openHarmonyAnalysis() override { page_.dialogs().openHarmonyAnalysis(); }
    void openArrangementCheck() override { page_.dialogs().openArrangementCheck(); }

  private:
    PageSheet& page_;
};

} // namespace

// The edit requests of the bar-mutation, undo and transposition buses go through the editing
// layer's handlers, which commit on the document.
void PageSheet::makeBusHelpers() {
    dispatcher_.reset();
    busLink_.reset();
    transposeHandler_.reset();
    if (inputs_.barMutationBus) {
        barMutationPage_ = std::make_unique<PageSheetBarMutations>(*this);
        dispatcher_ =
            std::make_unique<BarMutationDispatcher>(*inputs_.barMutationBus, *document_, *barMutationPage_);
        connect(dispatcher_.get(), &BarMutationDispatcher::outcomeApplied, this,
                &PageSheet::onOutcomeApplied);
        connect(dispatcher_.get(), &BarMutationDispatcher::focusReturnRequested, this,
                &PageSheet::focusSheet);
    }
    if (inputs_.undoRedoBus && inputs_.songInfoBus)
        busLink_ = std::make_unique<DocumentBusLink>(*inputs_.undoRedoBus, *inputs_.songInfoBus, *document_);
    if (inputs_.transposeBus) {
        transposeHandler_ = std::make_unique<TransposeRequestHandler>(*inputs_.transposeBus, *document_);
        connect(transposeHandler_.get(), &TransposeRequestHandler::outcomeApplied, this,
                &PageSheet::onOutcomeApplied);
    }
}

void PageSheet::connectEngine(AudioEngine* engine) {
    // The playing flag, the take, the cursor and the triangle follow the engine there.
    playback_->setEngine(engine, inputs_.midiInput);
    midiEntry_->setInputs(inputs_.midiInput, engine);
}

void PageSheet::handEngineTheSong() {
    inputs_.audioEngine->song = song();
    playback_->placeAfterFrame();
}

void PageSheet::disconnectEngine() {
    playback_->setEngine(nullptr, inputs_.midiInput);
    midiEntry_->setInputs(inputs_.midiInput, nullptr);
}

void PageSheet::connectMidi(MidiInputController* midi) {
    playback_->setEngine(inputs_.audioEngine, midi);
    // Step entry, recording and the mode listener.
    midiEntry_->setInputs(midi, inputs_.audioEngine);
}

void PageSheet::disconnectMidi(MidiInputController*) {
    Listeners::drop(listeners_->midiMode);
    midiEntry_->setInputs(nullptr, nullptr);
}

void PageSheet::dependencyStep() {
    const AppSettings& settings = services_.settings.of(
        &dependencyReader_, {AppSettingsField::defaultTempoBpm, AppSettingsField::zwischenspeicherMinuten},
        [this] { dependencyStep(); });
    if (!depsInitialised_) {
        depsInitialised_ = true;
        // The start song takes the preferred tempo; no undo entry, the tab stays clean.
        if (song()->tempoBpm != settings.defaultTempoBpm) {
            Song::Changes c;
            c.tempoBpm = settings.defaultTempoBpm;
            setSong(song()->copyWith(c));
        }
    }
    if (fileSide_.setBackupMinutes) fileSide_.setBackupMinutes(settings.zwischenspeicherMinuten);
}

void PageSheet::updateInputs(PageSheetInputs next) {
    PageSheetInputs old = std::move(inputs_);
    inputs_ = std::move(next);
    const bool busesMoved = old.voltaMode != inputs_.voltaMode || old.sectionMode != inputs_.sectionMode ||
                            old.textTool != inputs_.textTool || old.noteEditMode != inputs_.noteEditMode ||
                            old.cutMode != inputs_.cutMode || old.markerPlace != inputs_.markerPlace ||
                            old.songInfoBus != inputs_.songInfoBus ||
                            old.tabAktionBus != inputs_.tabAktionBus || old.clipboard != inputs_.clipboard ||
                            old.songToolsBus != inputs_.songToolsBus;
    if (busesMoved) {
        Listeners& l = *listeners_;
        for (auto& c : l.tools)
            disconnect(c);
        l.tools.clear();
        Listeners::drop(l.songInfo);
        Listeners::drop(l.songInfoBackup);
        Listeners::drop(l.songTools);
        Listeners::drop(l.tabAktion);
        Listeners::drop(l.clipboard);
        connectBuses();
    }
    if (busesMoved || old.songToolsBus != inputs_.songToolsBus || old.focusWidget != inputs_.focusWidget) {
        tools_->wire();
        noteKeys_->wire();
    }
    keys_->attach(inputs_.focusWidget);
    gestures_->attach(inputs_.focusWidget);
    if (old.barMutationBus != inputs_.barMutationBus || old.undoRedoBus != inputs_.undoRedoBus ||
        old.songInfoBus != inputs_.songInfoBus || old.transposeBus != inputs_.transposeBus)
        makeBusHelpers();
    if (old.audioEngine != inputs_.audioEngine) {
        disconnectEngine();
        connectEngine(inputs_.audioEngine);
    }
    if (old.midiInput != inputs_.midiInput) {
        disconnectMidi(old.midiInput);
        connectMidi(inputs_.midiInput);
    }
    // A tab switch hands over only the engine, the MIDI input and the focus: the scene shows none of
    // them, so the page is not built again (on a long song that was a tenth of the switch).
    if (!old.showsAs(inputs_)) {
        markNeedsBuild();
    } else if (old.audioEngine != inputs_.audioEngine && inputs_.audioEngine) {
        handEngineTheSong();
    }
}

void PageSheet::disposeStep() {
    // Helpers first: none of them may act on a page being torn down.
    dispatcher_.reset();
    busLink_.reset();
    transposeHandler_.reset();
    Listeners& l = *listeners_;
    for (auto& c : l.tools)
        disconnect(c);
    tools_->unwire();
    Listeners::drop(l.songInfo);
    Listeners::drop(l.songInfoBackup);
    Listeners::drop(l.songTools);
    if (fileSide_.deleteBackup) fileSide_.deleteBackup(); // not awaited
    disconnectEngine();
    disconnectMidi(inputs_.midiInput);
    Listeners::drop(l.tabAktion);
    Listeners::drop(l.clipboard);
    document_->disconnect(this);
}

void PageSheet::setSong(SongPtr song) {
    if (!song) return;
    if (song == document_->song()) {
        publishLineCount();
        return;
    }
    document_->setSong(std::move(song)); // songChanged publishes the line count
}

void PageSheet::publishLineCount() {
    if (!inputs_.lineCount) return;
    if (lineCount(*song()) == inputs_.lineCount->value()) return;
    if (!building_) {
        inputs_.lineCount->setValue(lineCount(*song()));
        return;
    }
    // Never in the middle of a build: after it, with the song then in force.
    if (lineCountQueued_) return;
    lineCountQueued_ = true;
    services_.frames.afterFrame(this, [this] {
        lineCountQueued_ = false;
        if (inputs_.lineCount) inputs_.lineCount->setValue(lineCount(*song()));
    });
}

std::optional<QString> PageSheet::currentFileBaseName() const {
    if (!filePath_ || filePath_->isEmpty()) return std::nullopt;
    const QString& path = *filePath_;
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return stripSongExt(path.mid(cut + 1));
}

void PageSheet::pushSongInfoToBus() {
    SongInfoBus* bus = inputs_.songInfoBus;
    if (!bus) return;
    const Song& s = *song();
    bus->setInfo(s.title, s.composer, s.tempoBpm);
    bus->setBarsPerLine(s.barsPerLine);
    bus->setFirstLineBarsPerLine(s.firstLineBarsPerLine);
    bus->setFileBaseName(currentFileBaseName());
    bus->setFilePath(filePath_);
    bus->setAutoChordNotesMode(s.autoChordNotesMode);
}

void PageSheet::setShownRect(std::optional<QRectF> rect) {
    shownRect_ = rect;
    if (!rect) return;
    // A long song built whole while nothing was shown keeps only the lines near the view from now on.
    if (!builtBand_) {
        if (items_ && everyLineHolds_ == 0 && lineCount(*song()) > kLazyLines) markNeedsBuild();
        return;
    }
    // Only a build that left lines out can be missing some near the new place.
    if (rect->top() - kShownMargin / 2 < builtBand_->first ||
        rect->bottom() + kShownMargin / 2 > builtBand_->second)
        markNeedsBuild();
}

void PageSheet::revealBar(int bar, int margin) {
    const PageGeometry g = geometry();
    const QRectF row = g.barRectForIdx(bar);
    if (row.isEmpty()) return;
    // The number strip above the bar row belongs to the bar as the user sees it.
    const QRectF box = row.adjusted(0, -g.numberStripHeight(), 0, 0);
    for (QGraphicsView* view : scene_->views())
        view->ensureVisible(box, margin, margin);
}

void PageSheet::holdEveryLine(bool hold) {
    everyLineHolds_ = std::max(0, everyLineHolds_ + (hold ? 1 : -1));
    if (hold && builtBand_) markNeedsBuild();
}

void PageSheet::markNeedsBuild() {
    if (buildQueued_) return;
    buildQueued_ = true;
    services_.frames.afterFrame(this, [this] {
        buildQueued_ = false;
        build();
    });
}

void PageSheet::onSongInfoBusChanged() {
    SongInfoBus& bus = *inputs_.songInfoBus;
    const auto changeSong = [this](const Song::Changes& c) {
        document_->pushUndo();
        setSong(song()->copyWith(c));
        focusSheet();
    };
    if (const std::optional<int> tempo = bus.consumePendingTempoUpdate();
        tempo && *tempo != song()->tempoBpm) {
        Song::Changes c;
        c.tempoBpm = *tempo;
        changeSong(c);
        services_.settings.controllerOf().setDefaultTempoBpm(*tempo);
    }
    if (const std::optional<int> n = bus.consumePendingBarsPerLineUpdate(); n && *n != song()->barsPerLine) {
        Song::Changes c;
        c.barsPerLine = *n;
        changeSong(c);
    }
    if (const std::optional<AutoChordNotesMode> mode = bus.consumePendingAutoChordNotesModeUpdate();
        mode && *mode != song()->autoChordNotesMode) {
        Song::Changes c;
        c.autoChordNotesMode = *mode;
        changeSong(c);
    }
    if (bus.consumeEditRequest()) dialogs_->openHeaderSettings();
    if (bus.consumePendingPristine()) {
        document_->clearHistory();
        document_->setDirty(false);
        bus.setDirty(false);
        if (inputs_.undoRedoBus) inputs_.undoRedoBus->setAvailability(false, false);
    }
}

void PageSheet::onDirtyForBackup() {
    const bool dirty = inputs_.songInfoBus->dirty();
    if (dirtyForBackup_ && !dirty && fileSide_.deleteBackup) fileSide_.deleteBackup();
    dirtyForBackup_ = dirty;
}

void PageSheet::onTabAktion() {
    TabAktionBus* bus = inputs_.tabAktionBus;
    const std::optional<TabAktion> pending = bus->pending();
    if (pending == TabAktion::kopie) {
        bus->kopieAntworten(song());
    } else if (pending == TabAktion::schliessen) {
        const bool forTab = !bus->wegenBeenden();
        // Answered through the bus's own lifetime: a page gone meanwhile still gets its answer out.
        confirmClose(forTab).then(bus, [bus](const bool& mayClose) { bus->schliessenAntworten(mayClose); });
    }
}

AsyncResult<bool> PageSheet::confirmClose(bool forTab) {
    if (closeAgreed_ || !inputs_.songInfoBus || !inputs_.songInfoBus->dirty())
        return AsyncResult<bool>::completed(true);
    if (inputs_.onBringToFront) inputs_.onBringToFront();
    AsyncCompleter<bool> answer;
    services_.frames.afterFrame(this, [this, answer, forTab]() mutable {
        // Unsaved work is never given up without the question: with no one to ask, the tab stays.
        if (!fileSide_.askClose) {
            qWarning() << "[PageSheet] no close question installed; the dirty tab stays open";
            answer.complete(false);
            return;
        }
        fileSide_.askClose(forTab).then(
            this, [this, answer](const CloseChoice& choice) { finishClose(answer, choice); });
    });
    // A page that goes away while it asks agrees: its song went with it.
    connect(this, &QObject::destroyed, [answer]() mutable { answer.complete(true); });
    return answer.result();
}

void PageSheet::finishClose(AsyncCompleter<bool> answer, CloseChoice choice) {
    switch (choice) {
    case CloseChoice::cancel:
        answer.complete(false);
        return;
    case CloseChoice::discard:
        closeAgreed_ = true;
        if (!fileSide_.deleteBackup) {
            answer.complete(true);
            return;
        }
        fileSide_.deleteBackup().then(this, [answer](const Done&) mutable { answer.complete(true); });
        return;
    case CloseChoice::save:
        if (!fileSide_.save) {
            answer.complete(false);
            return;
        }
        fileSide_.save().then(this, [this, answer](const Done&) mutable {
            const bool clean = !inputs_.songInfoBus || !inputs_.songInfoBus->dirty();
            if (clean) closeAgreed_ = true;
            answer.complete(clean);
        });
        return;
    }
}

void PageSheet::onAblageChanged() {
    markNeedsBuild();
}

void PageSheet::onOutcomeApplied(const EditOutcome& outcome) {
    if (outcome.barIndexMap) {
        // The parts' own bar references follow their bars.
        intents_->renumberBars(outcome.barIndexMap);
        noteKeys_->entry().renumberBars(outcome.barIndexMap);
        noteTaps_->renumberBars(outcome.barIndexMap);
        playback_->renumberBars(outcome.barIndexMap);
        tools_->renumberBars(outcome.barIndexMap);
        barSelect_->renumberBars(outcome.barIndexMap);
        freeTexts_->forgetGoneTexts(*song());
        marks_->renumberBars(outcome.barIndexMap);
        QHash<int, QList<BeatAnchor>> anchors;
        for (auto it = beatAnchors_.cbegin(); it != beatAnchors_.cend(); ++it) {
            if (const auto bar = outcome.barIndexMap(it.key())) anchors.insert(*bar, it.value());
        }
        beatAnchors_ = std::move(anchors);
    }
    if (const LiveTailChanged* tail = outcome.effect<LiveTailChanged>()) liveTail_.setValue(tail->tail);
    if (outcome.refusal) emit noticeRequested(*outcome.refusal);
    if (const ShowNotice* notice = outcome.effect<ShowNotice>()) emit noticeRequested(notice->message);
    if (outcome.effect<PublishSongInfo>()) pushSongInfoToBus();
    noteTaps_->onOutcome(outcome);
    noteKeys_->onOutcome(outcome);
    dialogs_->takeOutcomeRequests(outcome);
    if (const CelebrateProductWord* c = outcome.effect<CelebrateProductWord>()) {
        // After the frame that shows the chord.
        const int bar = c->bar;
        services_.frames.afterFrame(intents_, [this, bar] { intents_->celebrate(bar); });
    }
    if (outcome.effect<FocusSheetNode>()) focusSheet();
    if (const CopyBarsToClipboard* copy = outcome.effect<CopyBarsToClipboard>(); copy && inputs_.clipboard)
        inputs_.clipboard->takteMerken(copy->bars);
    if (outcome.effect<ReclaimSheetFocus>()) {
        services_.frames.afterFrame(this,
                                    [this] { services_.frames.afterFrame(this, [this] { focusSheet(); }); });
    }
}

void PageSheet::registerBar(int bar, QObject* view) {
    barContexts_.insert(bar, view);
    // Help mode explains a bar's chord row and, below it, its notes.
    if (auto* barView = qobject_cast<BarView*>(view); barView && services_.help) {
        services_.help->registerArea(kHelpNotesRow, barView);
        if (barView->chordsRow()) services_.help->registerArea(kHelpChordRow, barView->chordsRow());
    }
}

void PageSheet::unregisterBar(int bar, QObject* view) {
    const auto it = barContexts_.constFind(bar);
    if (it != barContexts_.cend() && it->data() == view) barContexts_.erase(it);
    if (auto* barView = qobject_cast<BarView*>(view); barView && services_.help) {
        services_.help->unregisterArea(kHelpNotesRow, barView);
        if (barView->chordsRow()) services_.help->unregisterArea(kHelpChordRow, barView->chordsRow());
    }
}

void PageSheet::registerChordField(ChordRef ref, QObject* field) {
    chordFieldContexts_.insert({ref.bar, ref.slot}, field);
}

void PageSheet::unregisterChordField(ChordRef ref, QObject* field) {
    const auto it = chordFieldContexts_.constFind({ref.bar, ref.slot});
    if (it != chordFieldContexts_.cend() && it->data() == field) chordFieldContexts_.erase(it);
}

const SongVoicings& PageSheet::chordVoicingsCached(ChordVoicingStyle style) {
    // The same song object holds the same chords: a build of a long song does not walk its bars.
    if (voiced_ && voicedStyle_ == style && voicedSong_.lock() == song()) return *voiced_;
    voiced_ = &voicingCache_.voicings(*song(), style);
    voicedSong_ = song();
    voicedStyle_ = style;
    return *voiced_;
}

const AppSettings& PageSheet::settingsNow() const {
    return services_.settings.controllerOf().settings();
}

void PageSheet::focusSheet() {
    if (inputs_.focusWidget) inputs_.focusWidget->setFocus(Qt::OtherFocusReason);
}

} // namespace cv
