#pragma once
// The page of one document tab: a controller that owns the open document (song, undo and redo,
// selections), the parts that keep their own state and the scene the workspace shows. It takes the tab's
// requests from its buses and tool controllers, mirrors the song header back onto them, answers
// the shell's close and copy questions and keeps the registries the bar views report into.

#include "audio/midi_input.h"
#include "buses/edit_request_buses.h"
#include "buses/export_import_buses.h"
#include "buses/song_info_bus.h"
#include "buses/song_io_bus.h"
#include "buses/tab_aktion_bus.h"
#include "buses/tab_buses.h"
#include "buses/tool_mode_controllers.h"
#include "buses/view_flags.h"
#include "dialogs/help/help_controller.h"
#include "model/bars_where.h"
#include "page/bar_view.h"
#include "page/chord_voicing_cache.h"
#include "page/hosted_page.h"
#include "page/line_layout.h"
#include "page/page_bar_registry.h"
#include "page/page_context.h"
#include "page/page_geometry.h"
#include "page/page_parts.h"
#include "platform/async_result.h"
#include "sheet/edit/edit_document.h"
#include "sheet/interaction/note_entry_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsItem;
class QGraphicsScene;
class QWidget;

namespace cv {

class AppSettingsScope;
class AudioEngine;
class BarMutationDispatcher;
class BarMutationPage;
class DocumentBusLink;
class FrameScheduler;
class NotenAblage;
class PageIntents;
class PageSelection;
class PageMarks;
class PageFreeTexts;
class PageTools;
class TimerSource;
class PageDialogs;
class PresetBus;
class PagePlayback;
class PrintModeScope;
class RecentFilesController;
class TransposeRequestHandler;
class PageNoteTaps;
class PageKeys;
class PageBarSelect;
class PageNoteKeys;
class PageMidiEntry;
class PageGestures;
class PageSheetMenus;
class PageBarHost;
struct ChordMenuDelegates;
struct PageItems;

class PageSheet : public PageParts, public PageBarRegistry {
    Q_OBJECT
  public:
    PageSheet(PageSheetInputs inputs, PageSheetServices services, QObject* parent = nullptr);
    ~PageSheet() override;

    // The workspace built the page anew: listeners move to whichever bus, controller, engine or
    // MIDI input changed.
    void updateInputs(PageSheetInputs next) override;
    const PageSheetInputs& inputs() const override { return inputs_; }
    const PageSheetServices& services() const override { return services_; }
    // The pointer tools: their layers, cursors and the lines' volta strips.
    PageTools& tools() const override { return *tools_; }
    // The marks over the bars: marker glyphs, jump texts and section labels with their handlers.
    PageMarks& marks() const override { return *marks_; }
    // The free texts: their views, the text tool and the operations on texts.
    PageFreeTexts& freeTexts() const override { return *freeTexts_; }

    void setFileSide(PageFileSide side) override { fileSide_ = std::move(side); }
    void setNoticeDisplays(const NoticeDisplays& displays) override;
    bool typingAhead() const override;

    EditDocument& document() override { return *document_; }
    const SongPtr& song() const override { return document_->song(); }
    // Every assignment of the song goes here: it installs the song and publishes the line count.
    void setSong(SongPtr song) override;

    QGraphicsScene* scene() const override { return scene_; }
    TupletBuildupController& tupletBuildup() override { return tupletBuildup_; }

    const std::optional<QString>& filePath() const override { return filePath_; }
    void setFilePath(std::optional<QString> path) override { filePath_ = std::move(path); }
    // The base name of the file without its song extension; none without a file.
    std::optional<QString> currentFileBaseName() const override;
    bool closeAgreed() const override { return closeAgreed_; }

    // A frame of the page is being built: line counts wait for its end.
    bool isBuilding() const { return building_; }
    // Marks the page for a build at the end of the frame (coalesced).
    void markNeedsBuild() override;
    // The part of the scene a view shows. A song of more than kLazyLines lines gets the items of the
    // lines near it only (and keeps those it made); none given (no view) builds every line.
    void setShownRect(std::optional<QRectF> rect) override;
    // While held (an export draws every line), every line is built whatever is shown.
    void holdEveryLine(bool hold) override;
    // Scrolls the views of the page as little as needed for the bar to stand in them, `margin` pixels
    // inside their edges. The bar's place comes from the geometry, so a bar whose line has no items
    // yet is reached too: its line is made by the build the scroll asks for.
    void revealBar(int bar, int margin = 8) override;
    // Builds now: the scene follows the state, then the publications are queued for after the frame.
    void build() override;
    int buildCount() const override { return buildCount_; }
    // How many times a build laid a line out: a line whose inputs did not change is left as it is.
    int lineLayoutCount() const override { return lineLayoutCount_; }
    // The page's height in logical pixels as the last build laid it out.
    double heightPx() const override { return heightPx_; }
    // The items of the last build.
    const PageItems& items() const override { return *items_; }
    // The page's lines and bars as the views last reported them.
    const QMap<int, LineLayout>& lineLayouts() const override { return lineLayouts_; }
    const QHash<int, QList<BeatAnchor>>& beatAnchors() const { return beatAnchors_; }
    // A line reports its layout after laying out; a changed report lays the page out again.
    void reportLineLayout(int line, const LineLayout& layout) override;
    void handleBeatAnchors(int bar, QList<BeatAnchor> anchors) override;
    bool isPrint() const override { return variant_ != PrintModeVariant::off; }
    PrintModeVariant printVariant() const override { return variant_; }
    // Page geometry over the current song, settings, look and reported layouts.
    PageGeometry geometry() const override;

    // Mirrors title, composer, tempo, bars per line, file and chord-notes mode on the song-info bus.
    void pushSongInfoToBus() override;
    void publishLineCount();

    // Bar views register themselves by their song index; a newer registration of an index wins.
    void registerBar(int bar, QObject* view) override;
    void unregisterBar(int bar, QObject* view) override;
    QObject* barView(int bar) const override { return barContexts_.value(bar).data(); }
    void registerChordField(ChordRef ref, QObject* field) override;
    void unregisterChordField(ChordRef ref, QObject* field) override;

    // Per bar and chord slot, the voicings of the current song in `style`.
    const SongVoicings& chordVoicingsCached(ChordVoicingStyle style) override;
    const ChordVoicingCache& voicingCache() const override { return voicingCache_; }

    // Gives the keyboard focus back to the sheet.
    void focusSheet() override;
    // The settings in force now, for handlers.
    const AppSettings& settingsNow() const override;
    // Note taps, hovers and the flashed note names of the staff click layers.
    PageNoteTaps& noteTaps() const override { return *noteTaps_; }
    // Note edit mode, the step cursor and the selected note moved by the keyboard.
    PageNoteKeys& noteKeys() const override { return *noteKeys_; }
    // The MIDI keyboard's step entry and live recording.
    PageMidiEntry& midiEntry() const override { return *midiEntry_; }

    AppSettingsScope& settingsScope() const override { return services_.settings; }
    FrameScheduler& frames() const override { return services_.frames; }
    // The dialogs, flyouts and steppers the sheet opens.
    PageDialogs& dialogs() const override { return *dialogs_; }
    // The page's selection wiring and its messages and chord-field bookkeeping.
    PageSelection& selection() const override { return *selection_; }
    PageIntents& intents() const override { return *intents_; }
    // The sheet's keyboard and the ways whole bars are selected.
    PageKeys& keys() const override { return *keys_; }
    PageBarSelect& barSelect() const override { return *barSelect_; }
    // The pointer layer of the view and the sheet's own context menus.
    PageGestures& gestures() const override { return *gestures_; }
    PageSheetMenus& menus() const override { return *menus_; }

  public:
    // What a line hands its bars: the page's handlers, each with the bar's song index.
    LineHost& barHost() override;
    // The bar operations the chord menu hands over to.
    ChordMenuDelegates chordMenuDelegates() override;
    // Commits an operation's outcome and carries out what it asks of the page.
    void applyOutcome(const EditOutcome& outcome) override;
    const ChordResizeDrag& resizeDrag() const override;
    LiveResizeNotifier& liveTail() override { return liveTail_; }
    // The playback cursor and start triangle of the page.
    PagePlayback& playback() const override { return *playback_; }

  private:
    struct Listeners;
    void buildScene(const PageGeometry& geometry, const AppSettings& settings, bool print);
    void buildLines(const PageGeometry& geometry, const AppSettings& settings, bool print);
    void placeHeadBar(const PageGeometry& geometry, const AppSettings& settings, bool print);
    // Whether the line holds the scene's focus item or the pointer's grab: such a line stays made.
    bool holdsInput(const QGraphicsItem& line) const;
    // Whether a build makes the items of every line, not only of those near the shown part.
    bool makesEveryLine(int lines) const;
    // Per line, whether the change since the last build (lyrics alone) leaves it as it was; empty when
    // every line has to be compared.
    std::vector<bool> linesKeptByLyricsEdit(const SongVoicings& voicings) const;

    void startStep();
    void dependencyStep();
    void disposeStep();
    void connectBuses();
    void connectEngine(AudioEngine* engine);
    void disconnectEngine();
    // The engine arrived without a build: it plays this page's song from this page's start.
    void handEngineTheSong();
    void connectMidi(MidiInputController* midi);
    void disconnectMidi(MidiInputController* midi);
    void makeBusHelpers();

    void onSongInfoBusChanged();
    void onDirtyForBackup();
    void onTabAktion();
    void onAblageChanged();
    void onOutcomeApplied(const EditOutcome& outcome);
    AsyncResult<bool> confirmClose(bool forTab);
    void finishClose(AsyncCompleter<bool> answer, CloseChoice choice);

    PageSheetInputs inputs_;
    PageSheetServices services_;
    PageFileSide fileSide_;
    std::unique_ptr<EditDocument> document_;
    std::unique_ptr<BarMutationPage> barMutationPage_;
    std::unique_ptr<BarMutationDispatcher> dispatcher_;
    std::unique_ptr<DocumentBusLink> busLink_;
    std::unique_ptr<TransposeRequestHandler> transposeHandler_;
    std::unique_ptr<Listeners> listeners_;
    QGraphicsScene* scene_;
    // The note-entry state (step cursor, parked compass, pending accidental) the note keys, the note
    // taps and the selection share.
    NoteEntryState noteEntry_;
    PageSelection* selection_; // children of the page
    PageIntents* intents_;
    TupletBuildupController tupletBuildup_;
    ChordVoicingCache voicingCache_;
    const SongVoicings* voiced_ = nullptr; // the cache's answer for this song object and style
    std::weak_ptr<const Song> voicedSong_;
    ChordVoicingStyle voicedStyle_{};
    // The bars whose own chord notes are triads: an edit looks again at the bars it replaced only, and
    // a scroll step of a long song builds without walking its bars.
    BarsWhere triadBars_{[](const Bar& b) { return b.autoChordNotesMode == AutoChordNotesMode::triad; }};
    QHash<int, QPointer<QObject>> barContexts_;
    QHash<QPair<int, int>, QPointer<QObject>> chordFieldContexts_;
    std::optional<QString> filePath_;
    bool closeAgreed_ = false;
    bool depsInitialised_ = false;
    bool dirtyForBackup_ = false;
    bool building_ = false;
    bool buildQueued_ = false;
    bool lineCountQueued_ = false;
    int buildCount_ = 0;
    int lineLayoutCount_ = 0;
    double heightPx_ = 0;
    std::optional<QRectF> shownRect_;
    int everyLineHolds_ = 0;
    // The scene rows whose lines the last build made when it left lines out (top, bottom).
    std::optional<std::pair<double, double>> builtBand_;
    int indexDepth_ = 0;                               // the depth the scene's index was given; 0: Qt's own
    PrintModeVariant variant_ = PrintModeVariant::off; // the look of the last build
    bool chordNotesMode_ = false;                      // the tab's chord-notes mode at the last build
    LiveResizeNotifier liveTail_;
    QObject dependencyReader_; // reads the settings for the dependency step, apart from the build
    mutable std::shared_ptr<PageLineCache> lineCache_; // line facts and tops kept across geometries
    QMap<int, LineLayout> lineLayouts_;
    QHash<int, QList<BeatAnchor>> beatAnchors_;
    std::unique_ptr<PageItems> items_;
    std::unique_ptr<PageTools> tools_;
    PagePlayback* playback_ = nullptr; // a child of the page
    std::unique_ptr<PageNoteTaps> noteTaps_;
    PageNoteKeys* noteKeys_;   // a child of the page
    PageMidiEntry* midiEntry_; // a child of the page
    PageDialogs* dialogs_;     // a child of the page
    std::unique_ptr<PageMarks> marks_;
    PageBarSelect* barSelect_; // children of the page
    PageKeys* keys_;
    std::unique_ptr<PageFreeTexts> freeTexts_;
    PageSheetMenus* menus_;
    PageGestures* gestures_;
    // Last, so it goes first: the bars of lines torn down later reach no page.
    std::shared_ptr<PageBarHost> barHost_;
};

} // namespace cv
