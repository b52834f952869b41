/*
 * Builds the main window's content and ties it to the open song tabs, each DokumentTab being
 * paired with the CvWorkspace at the same index. Input from keys, menus, bars and the platform's
 * messenger ends in a request to a tab, a dialog, an export or the audio engine. A change of tabs
 * first updates the two lists and activeIndex_, then calls listenToZoom() and last rebuild(),
 * which points the bars at the active tab and gives its workspace the engine and the MIDI input.
 * Dialogs, menus and pages answer later, so a tab remembered across such a wait is looked up again
 * by its address before use.
 */
#include "shell/cv_app_shell.h"

#include "buses/frame_scheduler.h"
#include "buses/status_overlay_controller.h"
#include "dialogs/help/help_mode.h"
#include "i18n/cv_strings.h"
#include "page/backup_queue.h"
#include "page/document_io.h"
#include "platform/file_dialogs.h"
#include "platform/secure_bookmarks.h"
#include "settings/app_settings_scope.h"
#include "shell/audio_export_run.h"
#include "shell/cv_status_bar.h"
#include "shell/cv_workspace.h"
#include "shell/dokument_tab_leiste.h"
#include "shell/duplikat_name.h"
#include "shell/menu_bar.h"
#include "shell/shell_keyboard.h"
#include "shell/song_toolbar.h"
#include "shell/start_up_sequence.h"
#include "shell/text_input_focus.h"
#include "shell/toolbar_rules.h"
#include "shell/top_toolbar.h"
#include "shell/transient_message_bar.h"
#include "theme/cv_colors.h"
#include "theme/cv_surface.h"
#include "widgets/chord_notes_mode_badge.h"
#include "widgets/cv_status_overlay.h"
#include "widgets/modal_host.h"
#include "widgets/popups.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cv {

namespace {

// A place in the frame that a later view fills; until then it takes no room.
QWidget* reservedPlace(const QString& name, QWidget* parent, Qt::Orientation grows) {
    // `grows` names the one axis that is held at zero; the other is left to the layout.
    // buildLayout() later gives its three places their real heights.
    auto* place = new QWidget(parent);
    place->setObjectName(name);
    if (grows == Qt::Vertical) {
        place->setFixedHeight(0);
    } else {
        place->setFixedWidth(0);
    }
    return place;
}

// The page frame: the window's background behind everything.
class PageFrame : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), CvColors::appBg()); }
};

} // namespace

// The dialogs receive the MIDI controller and the print mode as functions rather than pointers:
// midi_ is created only by the first rebuild(), and the print mode belongs to whichever tab is
// active when a dialog asks.
CvAppShell::CvAppShell(ShellServices services, QWidget* parent)
    : QWidget(parent), settings_(services.settings), status_(services.status), frames_(services.frames),
      timers_(services.timers), messenger_(services.messenger), presetStore_(services.presets),
      bookmarks_(services.bookmarks), backups_(services.backups), fileDialogs_(services.fileDialogs),
      viewer_(services.viewer), engine_(std::move(services.engine)),
      makeMidiAccess_(std::move(services.makeMidiAccess)), splashDone_(services.splashDone),
      recentFiles_(services.preferences), presetBus_(services.presets),
      dialogs_(*this, DialogLauncherServices{
                          .settings = settings_,
                          .status = status_,
                          .frames = frames_,
                          .presets = presetStore_,
                          .tour = tour_,
                          .fileDialogs = fileDialogs_,
                          .bookmarks = bookmarks_,
                          .help = &help_,
                          .midi = [this] { return midi_.get(); },
                          .printMode = [this] { return &activeTab().printMode(); },
                      }),
      dialogOpeners_(dialogs_.openers()) {
    setObjectName(QStringLiteral("CvAppShell"));
    // Views under the shell that are handed no scope (a popup's close row) find this one.
    settings_.provideTo(this);
    // The first tab must be in the list before buildLayout(), which makes a workspace for each
    // entry. From here until destruction there is at least one tab, since tabSchliessen() refuses
    // to close the last, so activeTab() can be used without a check.
    tabs_.push_back(std::make_unique<DokumentTab>(frames_));
    buildLayout();

    // After this step the shell's entry points are live: the window's close question, the engine's
    // failure message, the audio pre-warm after the first frame and the files from the runner.
    installWindowChannel();
    // Both functions ask for the active tab at the moment of the key press, so the keyboard object
    // needs no update when tabs change. A tab without a workspace counts as not typing ahead.
    keyboard_ =
        new ShellKeyboard(this, ShellKeyboardHooks{
                                    .chordNotesMode = [this] { return &activeTab().chordNotesMode(); },
                                    .typingAhead =
                                        [this] {
                                            const CvWorkspace* w = workspaceOf(activeTab());
                                            return w && w->typingAhead();
                                        },
                                    .peek = &peek_,
                                });
    // This object keeps a reference to the engine, so it has to be deleted before engine_. Title
    // and file name are functions for the same reason as above: they describe the tab that is
    // active when an export asks.
    audioExports_ =
        new AudioExportRuns(AudioExportServices{
                                .engine = *engine_,
                                .settings = settings_,
                                .dialogs = fileDialogs_,
                                .status = &status_,
                                .message = [this](const QString& text) { messageBar_->showMessage(text); },
                                .title = [this] { return activeTab().songInfo().title(); },
                                .fileBaseName = [this] { return activeTab().songInfo().fileBaseName(); },
                            },
                            this);
    connect(&audioExport_, &AudioExportBus::changed, this, [this] { onAudioExportRequested(); });
    // The connection is kept so that the destructor can cut it before the engine goes.
    unavailableListener_ = connect(engine_.get(), &AudioEngine::unavailableChanged, this,
                                   [this](bool unavailable) { onAudioUnavailable(unavailable); });
    frames_.afterFrame(this, [this] { engine_->prewarm(); });
    if (messenger_) {
        fileOpen_.emplace(*messenger_);
        QPointer<CvAppShell> self(this);
        // A path from the platform takes the same route as one from the recent files menu: a file
        // that is already open is brought to the front instead of being loaded twice.
        fileOpen_->onOpenFile([self](const QString& path) {
            if (self) self->dateiInTabOeffnen(path);
        });
    }
    // The first tab gets by hand what a later switch does in tabWechselnAuf(): the zoom listener,
    // then rebuild(), which on this first run also creates the MIDI controller.
    listenToZoom(&activeTab());
    pushEngineSettings();
    rebuild();
    // The once-only steps after the first frame, behind the audio pre-warm.
    startUp_ = new StartUpSequence(*this, StartUpServices{settings_, frames_, timers_, presetStore_, backups_,
                                                          fileOpen_ ? &*fileOpen_ : nullptr, splashDone_});
}

// Left alone, QWidget would delete the child views only after this class's members are gone, while
// those views still hold pointers to tabs, buses and engine. The order is therefore spelled out:
// start-up steps, listeners, views, exports, MIDI, engine, channel handler, tabs.
CvAppShell::~CvAppShell() {
    // The start-up steps go first: none may run into a half-destroyed shell.
    delete startUp_;
    startUp_ = nullptr;
    // The senders of both signals die further down; a last signal from them must not call into a
    // shell whose views are already deleted.
    disconnect(zoomListener_);
    disconnect(unavailableListener_);
    // The views go before the controllers and buses they read.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    // These are plain pointers to widgets that were deleted with the stack in the loop above, so
    // the list is emptied and nothing in it is deleted again.
    workspaces_.clear();
    // A QObject but not a widget, so the loop over child widgets did not reach it.
    delete audioExports_;
    audioExports_ = nullptr;
    // The MIDI controller was built on *engine_ and must go before it.
    midi_.reset();
    engine_.reset();
    // The handler captures this shell, so it is replaced by an empty one before the rest of the
    // shell disappears.
    if (windowChannel_) windowChannel_->setMethodCallHandler({});
    // Disposing a tab's handshake answers its open questions no and none.
    for (auto& tab : tabs_)
        tab.reset();
}

bool CvAppShell::dialogOpen() const {
    return ModalHost::isModalOpen(this);
}

void CvAppShell::openSettings(int initialTab) {
    dialogs_.settingsWindow(initialTab);
}

void CvAppShell::openReverb() {
    dialogs_.reverb();
}

void CvAppShell::keyPressEvent(QKeyEvent* e) {
    // "?" and Escape belong to help mode; the rest goes to the shortcut table.
    if (e->text() == QStringLiteral("?")) {
        // The question mark is recognised by the text it types, not by a key code, because
        // keyboard layouts put it on different keys.
        help_.toggle();
        e->accept();
        return;
    }
    // Escape is taken only while help mode is on. Otherwise it runs on into the shortcut lookup
    // like any other key.
    if (e->key() == Qt::Key_Escape && help_.active()) {
        help_.deactivate();
        e->accept();
        return;
    }
    // Play/stop is the one intent that gives way to a focused text input; the other shortcuts work
    // while the user is typing.
    const std::optional<ShellIntent> intent = shellIntentFor(e->key(), e->modifiers());
    // A text input keeps its blank.
    if (!intent || (*intent == ShellIntent::togglePlay && isTextInputFocused(QApplication::focusWidget()))) {
        // The base class ignores a key it has no use for, which lets Qt offer it to the parent
        // widget. Accepting it here would swallow it.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    runIntent(*intent);
}

// Intents that open a dialog are dropped while one is already open, so a repeated shortcut cannot
// stack dialogs. The remaining intents run regardless of an open dialog.
void CvAppShell::runIntent(ShellIntent intent) {
    if (opensDialog(intent) && dialogOpen()) return;
    // An opener may be empty, and calling an empty std::function throws; the check turns that case
    // into no action.
    auto open = [](const std::function<void()>& opener) {
        if (opener) opener();
    };
    switch (intent) {
    case ShellIntent::openSettings:
        open(dialogOpeners_.settings);
        break;
    case ShellIntent::newSong:
        neuerSong();
        break;
    case ShellIntent::openSong:
        dateiWaehlenUndOeffnen();
        break;
    case ShellIntent::saveSong:
        activeTab().songIo().requestSave();
        break;
    case ShellIntent::saveSongAs:
        activeTab().songIo().requestSaveAs();
        break;
    case ShellIntent::openShortcuts:
        open(dialogOpeners_.shortcuts);
        break;
    case ShellIntent::togglePlay:
        engine_->togglePlayStop();
        break;
    case ShellIntent::toggleRecord:
        if (midi_) midi_->toggleRecordArm();
        break;
    case ShellIntent::toggleLoop:
        engine_->setLoopEnabled(!engine_->loopEnabled());
        break;
    case ShellIntent::naechsterTab:
        tabWeiter(1);
        break;
    case ShellIntent::vorigerTab:
        tabWeiter(-1);
        break;
    case ShellIntent::tabSchliessen:
        tabSchliessen(activeIndex_);
        break;
    case ShellIntent::openHarmonyAnalysis:
        activeTab().barMutation().request(BarMutationIntent::openHarmonyAnalysis);
        break;
    case ShellIntent::openArrangementCheck:
        activeTab().barMutation().request(BarMutationIntent::openArrangementCheck);
        break;
    case ShellIntent::openReverb:
        open(dialogOpeners_.reverb);
        break;
    case ShellIntent::quit:
        quit();
        break;
    }
}

void CvAppShell::quit() {
    // Closing the window is the cancellable way out: every tab is asked first.
    window()->close();
}

// Always adds a tab, even when the active one is unused; inhaltInTab() is the way that reuses an
// unused tab. neuerTab() appends, so the new tab is the last in the list when the title is asked
// for.
void CvAppShell::neuerSong() {
    neuerTab();
    if (settings_.controllerOf().settings().askTitleOnNewSong) titelAbfragen(*tabs_.back());
}

// The result completes at once when no title was given or the tab has been closed meanwhile, and
// otherwise only after the tab has answered the request for a new song with that title.
AsyncResult<Done> CvAppShell::titelAbfragen(DokumentTab& tab) {
    AsyncCompleter<Done> done;
    DokumentTab* asked = &tab;
    QPointer<CvAppShell> self(this);
    dialogs_.newSongTitle().then(this, [self, asked, done](const NewSongTitleAnswer& answer) mutable {
        if (!self) return;
        // The wish not to be asked again is stored before the title is looked at, so it counts
        // even when the user gave no title.
        if (!answer.weiterFragen) self->settings_.controllerOf().setAskTitleOnNewSong(false);
        // `asked` may point to a tab that was closed while the dialog was open. It is only
        // compared with the addresses in the list and is used as a tab only after a match.
        DokumentTab* target = nullptr;
        for (const auto& t : self->tabs_)
            if (t.get() == asked) target = asked;
        if (!answer.titel || !target) {
            done.complete(Done{});
            return;
        }
        target->songIo().requestNeuMitTitel(*answer.titel).then(self, [done](const Done&) mutable {
            done.complete(Done{});
        });
    });
    return done.result();
}

// The tab is remembered by address, not by index. If the menu was opened on index 2 and tab 0 is
// closed meanwhile, the wanted tab is found at index 1 and its neighbour is left alone. An index
// out of range gives a null target, which matches no tab, so the choice then has no effect.
void CvAppShell::tabKontextmenue(int index, QPoint position) {
    enum class Wahl { duplizieren, schliessen };
    const CvStrings t = CvStrings::of(settings_);
    // The close row is disabled for a single tab, the same limit that tabSchliessen() enforces.
    const std::vector<CvMenuEntry<Wahl>> rows{
        {.value = Wahl::duplizieren, .label = t.tabDuplizieren()},
        {.value = Wahl::schliessen, .label = t.reverbClose(), .enabled = tabCount() > 1},
    };
    const DokumentTab* target = index >= 0 && index < tabCount() ? &tab(index) : nullptr;
    QPointer<CvAppShell> self(this);
    CvPopupMenu::show<Wahl>(this, rows, position, CvSurface::chrome())
        .then(this, [self, target](const std::optional<Wahl>& wahl) {
            if (!self || !wahl) return;
            // The tab is found again: the list may have changed while the menu was open.
            for (int i = 0; i < self->tabCount(); ++i) {
                if (&self->tab(i) != target) continue;
                if (*wahl == Wahl::schliessen) {
                    self->tabSchliessen(i);
                } else {
                    self->tabDuplizieren(i);
                }
                return;
            }
        });
}

// Both rows call the same methods as the new and open shortcuts, so the title question and the
// entry in the recent files apply here too.
void CvAppShell::leisteKontextmenue(QPoint position) {
    enum class Wahl { neu, oeffnen };
    const CvStrings t = CvStrings::of(settings_);
    const std::vector<CvMenuEntry<Wahl>> rows{
        {.value = Wahl::neu,
         .label = t.fileNew(),
         .shortcut = t.kbd(QStringLiteral("⌘N"), QStringLiteral("N"))},
        {.value = Wahl::oeffnen,
         .label = t.fileOpen(),
         .shortcut = t.kbd(QStringLiteral("⌘O"), QStringLiteral("O"))},
    };
    QPointer<CvAppShell> self(this);
    CvPopupMenu::show<Wahl>(this, rows, position, CvSurface::chrome())
        .then(this, [self](const std::optional<Wahl>& wahl) {
            if (!self || !wahl) return;
            if (*wahl == Wahl::neu) {
                self->neuerSong();
            } else {
                self->dateiWaehlenUndOeffnen();
            }
        });
}

// Without file dialogs the command does nothing, and a cancelled dialog changes nothing either.
void CvAppShell::dateiWaehlenUndOeffnen() {
    if (!fileDialogs_) return;
    OpenFileRequest request{
        .types = {FileTypeGroup{QStringLiteral("Corvantis"), {QStringLiteral("cvt"), QStringLiteral("qxt")}}},
        .initialDirectory = settings_.controllerOf().settings().projectFolderPath};
    QPointer<CvAppShell> self(this);
    fileDialogs_->openFile(request).then(this, [self](const std::optional<QString>& path) {
        if (!self || !path) return;
        // Without a bookmark service the recent files entry is made from the path alone. The entry
        // is added before the file is opened, so it does not depend on the outcome of the opening.
        const std::optional<QString> bookmark =
            self->bookmarks_ ? self->bookmarks_->create(*path) : std::nullopt;
        self->recentFiles_.add(*path, bookmark);
        self->dateiInTabOeffnen(*path);
    });
}

// An import is not matched against the open tabs and makes no recent files entry, unlike opening a
// song file.
void CvAppShell::musicXmlImportieren() {
    if (!fileDialogs_) return;
    OpenFileRequest request{
        .types = {FileTypeGroup{QStringLiteral("MusicXML"),
                                {QStringLiteral("musicxml"), QStringLiteral("xml"), QStringLiteral("mxl")}}},
        .initialDirectory = settings_.controllerOf().settings().projectFolderPath};
    QPointer<CvAppShell> self(this);
    fileDialogs_->openFile(request).then(this, [self](const std::optional<QString>& path) {
        if (!self || !path) return;
        // The path is copied into the action, because inhaltInTab() may run it only after the next
        // frame, when the reference passed to this callback is gone.
        const QString chosen = *path;
        self->inhaltInTab([chosen](DokumentTab& target) { target.musicXmlImport().requestImport(chosen); });
    });
}

void CvAppShell::presetLaden(const QString& path, std::optional<QString> dateiBookmark) {
    // The folder's bookmark is read now and carried by value, so a load delayed until a new tab is
    // ready still uses the folder from which the preset was chosen.
    const std::optional<QString> folder = presetBus_.folderBookmark();
    inhaltInTab([path, dateiBookmark, folder](DokumentTab& target) {
        target.songIo().requestPresetLaden(path, dateiBookmark, folder);
    });
}

void CvAppShell::presetSpeichern() {
    activeTab().songIo().requestPresetSpeichern();
}

void CvAppShell::onAudioExportRequested() {
    // A signal that finds no format waiting ends here, without starting an export.
    const std::optional<AudioExportFormat> format = audioExport_.take();
    if (!format) return;
    if (*format == AudioExportFormat::midi) {
        audioExports_->runMidiExport();
    } else {
        audioExports_->runWavExport();
    }
}

void CvAppShell::openInstrumentPicker() {
    QWidget* button = topToolbar_ ? topToolbar_->instrumentButton() : nullptr;
    // Without a visible button there is nothing to anchor the menu to, so no menu opens.
    if (!button || !button->isVisible()) return;
    // The menu's corner lies 4 pixels below the button's lower left corner, in window coordinates:
    // for a button 28 pixels high that is the point 32 below its top edge.
    const QPointF anchor = button->mapTo(window(), QPointF(0, button->height() + 4));
    const AppSettings& s = settings_.controllerOf().settings();
    const CvStrings t(s.language);
    std::vector<CvMenuEntry<int>> rows;
    for (int program : kToolbarInstruments) {
        CvMenuEntry<int> row{.value = program, .label = t.labelForInstrument(program)};
        row.isCurrent = program == s.instrumentPatch;
        // Each row reserves the same 12 by 14 box, ticked or not, so the labels line up. The tick
        // is captured by value because the painter function runs after this loop has ended.
        row.leading = {QSizeF(12, 14),
                       [ticked = row.isCurrent](QPainter& p, const QRectF& box, const QColor&) {
                           if (!ticked) return;
                           p.save();
                           p.setPen(CvColors::accent());
                           p.drawText(box, Qt::AlignCenter, QStringLiteral("✓"));
                           p.restore();
                       }};
        row.rowHeight = 30;
        rows.push_back(row);
    }
    QPointer<CvAppShell> self(this);
    CvPopupMenu::show<int>(this, rows, anchor, CvSurface::chrome())
        .then(this, [self](const std::optional<int>& program) {
            if (!self || !program) return;
            // The patch is stored first and then given to the engine directly. It is also one of
            // the fields pushEngineSettings() listens to, and both ways set the same program.
            self->settings_.controllerOf().setInstrumentPatch(*program);
            self->engine_->setInstrument(*program);
        });
}

// Each call ends in an answer, some of them late: the backup call is answered after all writes
// have ended, the close question after the tabs have been asked.
void CvAppShell::installWindowChannel() {
    if (!messenger_) return;
    windowChannel_.emplace(kWindowChannel, *messenger_);
    windowChannel_->setMethodCallHandler([this](const MethodCall& call, MethodChannel::Answer answer) {
        if (call.method == kWriteBackupsMethod) {
            writeBackupsNow().then(this, [answer](const Done&) { answer(MethodResult::success(true)); });
            return;
        }
        // A method not known here gets an empty success rather than an error.
        if (call.method != QLatin1String("confirmClose")) {
            answer(MethodResult::success());
            return;
        }
        // A refusal to close is a successful call whose value is false; the caller has to read the
        // value, not the kind of result.
        alleTabsDuerfenSchliessen().then(this,
                                         [answer](const bool& ok) { answer(MethodResult::success(ok)); });
    });
}

// Creates the bars and views once, from top to bottom: menu, toolbar, tab bar, work area, status
// bar. What they need from the active tab is missing until the constructor calls rebuild(), and is
// replaced at each later change of tabs.
void CvAppShell::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new PageFrame(this);
    frame->setObjectName(QStringLiteral("PageFrame"));
    outer->addWidget(frame);

    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    menuBarPlace_ = reservedPlace(QStringLiteral("MenuBarPlace"), frame, Qt::Vertical);
    menuBarPlace_->setFixedHeight(CvMenuBar::kHeight);
    auto* menuLayout = new QVBoxLayout(menuBarPlace_);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuBar_ = new CvMenuBar(settings_, menuBarPlace_);
    menuLayout->addWidget(menuBar_);
    topToolbarPlace_ = reservedPlace(QStringLiteral("TopToolbarPlace"), frame, Qt::Vertical);
    topToolbarPlace_->setFixedHeight(CvTopToolbar::kHeight);
    auto* toolbarLayout = new QVBoxLayout(topToolbarPlace_);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    topToolbar_ = new CvTopToolbar(settings_, frames_, &help_, topToolbarPlace_);
    toolbarLayout->addWidget(topToolbar_);
    tabBarPlace_ = reservedPlace(QStringLiteral("TabBarPlace"), frame, Qt::Vertical);
    auto* tabLayout = new QVBoxLayout(tabBarPlace_);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabBar_ = new DokumentTabLeiste(settings_, frames_, tabBarPlace_);
    // The other two bars have constant heights; this one is asked for its own, so it has to exist
    // before its place can be sized.
    tabBarPlace_->setFixedHeight(tabBar_->height());
    tabLayout->addWidget(tabBar_);
    column->addWidget(menuBarPlace_);
    column->addWidget(topToolbarPlace_);
    column->addWidget(tabBarPlace_);

    auto* workArea = new QWidget(frame);
    workArea->setObjectName(QStringLiteral("WorkArea"));
    auto* row = new QHBoxLayout(workArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The song toolbar's place takes the column's width, which its resize strip changes.
    songToolbarPlace_ = new QWidget(workArea);
    songToolbarPlace_->setObjectName(QStringLiteral("SongToolbarPlace"));
    songToolbarPlace_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* songToolbarLayout = new QVBoxLayout(songToolbarPlace_);
    songToolbarLayout->setContentsMargins(0, 0, 0, 0);
    songToolbar_ = new CvSongToolbar(settings_, timers_, &help_, songToolbarPlace_);
    songToolbar_->setOpenSettings([this] { openSettings(); });
    songToolbarLayout->addWidget(songToolbar_);
    row->addWidget(songToolbarPlace_);

    // The sheet area: one workspace per tab, only the active one shown; hidden ones keep their state.
    sheetArea_ = new QWidget(workArea);
    sheetArea_->setObjectName(QStringLiteral("SheetArea"));
    auto* sheetLayout = new QVBoxLayout(sheetArea_);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(sheetArea_);
    sheetLayout->addWidget(stack_);
    // The status pill lies over the workspaces at the sheet area's top-left corner.
    statusPill_ = new CvStatusOverlay(status_, sheetArea_);
    statusPill_->placePill(QPoint(12, 12));
    statusPill_->raise();
    // The chord-notes badge at the same corner, above the pill.
    badge_ = new ChordNotesModeBadge(settings_, sheetArea_);
    // Pill, badge and help marker are in no layout, hence the fixed position. Qt puts a newly
    // created child above its siblings, so the order of creation here is also the stacking order.
    badge_->move(12, 12);
    // Help mode: the sheet area is a region of its own, the marker waits at its top-left corner.
    help_.registerArea(QStringLiteral("sheet"), stack_);
    helpMarker_ = new HelpMarker(help_, settings_, sheetArea_);
    // The stretch factor gives the sheet area all the width the song toolbar leaves over.
    row->addWidget(sheetArea_, 1);
    column->addWidget(workArea, 1);

    statusBar_ = new CvStatusBar(frame);
    column->addWidget(statusBar_);
    // The message bar is not added to the column, so it takes no row there. It must exist before
    // the loop below, because addWorkspace() hands each workspace a pointer to it.
    messageBar_ = new TransientMessageBar(timers_, frame);
    // What goes wrong while the splash covers the window (a file given at start that cannot be
    // read) is told once the page can be seen.
    messageBar_->holdUntil(SplashDoneScope::of(splashDone_));

    for (auto& tab : tabs_)
        addWorkspace(*tab);
}

// Call this directly after appending the tab to tabs_. Tabs, workspaces and stack pages are
// matched by index alone, so all three lists must grow and shrink together.
void CvAppShell::addWorkspace(DokumentTab& tab) {
    WorkspaceInputs inputs{&tab, &presetBus_, &recentFiles_, &clipboard_, nullptr};
    inputs.help = &help_;
    inputs.files = WorkspaceFiles{bookmarks_, backups_, &presetStore_, &status_, &timers_, fileDialogs_};
    inputs.files.viewer = viewer_;
    // The bar is a view and is deleted with the others at shutdown; a message that comes after
    // that is dropped instead of reaching a deleted widget.
    QPointer<TransientMessageBar> bar(messageBar_);
    inputs.files.snackBar = [bar](std::function<QString()> text,
                                  std::optional<std::chrono::milliseconds> duration) {
        if (bar) bar->showMessage(std::move(text), duration.value_or(TransientMessageBar::kDuration));
    };
    // Used only to find the tab again in tabNachVorn(), so it may outlast the tab it names.
    const DokumentTab* key = &tab;
    QPointer<CvAppShell> self(this);
    inputs.bringToFront = [self, key] {
        if (self) self->tabNachVorn(key);
    };
    auto* workspace = new CvWorkspace(std::move(inputs), settings_, frames_, stack_);
    stack_->addWidget(workspace);
    workspaces_.push_back(workspace);
}

// One index serves both lists because they are changed together. A tab that is not in the list
// gives null, which callers must check.
CvWorkspace* CvAppShell::workspaceOf(const DokumentTab& tab) const {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].get() == &tab) return workspaces_[i];
    return nullptr;
}

// Expects both lists and activeIndex_ to be up to date. It hands out plain pointers into the
// active tab, so it must run after each change of tabs, and a tab being removed has to stay alive
// until it has returned.
void CvAppShell::rebuild() {
    // After a change of the tabs: only the active workspace holds the engine and the MIDI input.
    if (!midi_)
        midi_ =
            std::make_unique<MidiInputController>(*engine_, makeMidiAccess_ ? makeMidiAccess_() : nullptr);
    stack_->setCurrentIndex(activeIndex_);
    DokumentTab& active = activeTab();
    QPointer<CvAppShell> self(this);
    topToolbar_->setInputs({
        .barMutation = &active.barMutation(),
        .zoom = &active.zoom(),
        .pdfExport = &active.pdfExport(),
        .printMode = &active.printMode(),
        .songInfo = &active.songInfo(),
        .engine = engine_.get(),
        .midi = midi_.get(),
        .undoRedo = &active.undoRedo(),
        .noteEdit = &active.noteEdit(),
        .chordNotesMode = &active.chordNotesMode(),
        .barsSelected = &active.barsSelected(),
        .onInstrumentTap =
            [self] {
                if (self) self->openInstrumentPicker();
            },
        .openMidiSettings =
            [self] {
                // The number is the settings window's initial tab; if the order of its pages
                // changes, this must change with it.
                if (self) self->openSettings(3);
            },
    });
    menuBar_->setInputs(menuBarInputs());
    badge_->setMode(&active.chordNotesMode());
    DokumentTabLeisteInputs tabInputs{.activeIndex = activeIndex_};
    for (const auto& t : tabs_)
        tabInputs.tabs.push_back(t.get());
    tabInputs.select = [self](int index) {
        if (self) self->tabWechselnAuf(index);
    };
    tabInputs.close = [self](int index) {
        if (self) self->tabSchliessen(index);
    };
    tabInputs.tabMenu = [self](int index, QPoint at) {
        if (self) self->tabKontextmenue(index, at);
    };
    tabInputs.barMenu = [self](QPoint at) {
        if (self) self->leisteKontextmenue(at);
    };
    tabBar_->setInputs(std::move(tabInputs));
    songToolbar_->setInputs({&active.volta(), &active.section(), &active.textTool(), &active.noteEdit(),
                             &active.chordNotesMode(), &active.markerPlace(), &active.cutMode(),
                             &active.songTools(), &active.songInfo()});
    for (size_t i = 0; i < workspaces_.size(); ++i) {
        const bool active = static_cast<int>(i) == activeIndex_;
        // Each workspace is told, not just the new active one: the others receive null for engine
        // and MIDI input and so let go of what they held before the switch.
        workspaces_[i]->setActive(active, active ? engine_.get() : nullptr, active ? midi_.get() : nullptr);
    }
    // What changed is laid out and marked for repainting before the window paints. Left to the
    // event loop, the new texts' layouts came after the paint, and so did the repaint Qt posts every
    // widget it shows (a new tab's whole sheet, its tab button): each painted its area a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Layout comes first so that the repaints delivered here work with the final geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // Sent last, so that listeners find the bars, the stack and the workspaces already on the new
    // tab.
    emit tabsChanged();
}

// Built afresh at each rebuild() because many of the pointers belong to the active tab. The recent
// files, the presets, the help mode and the audio export bus belong to the shell and stay the same
// for all tabs.
MenuBarInputs CvAppShell::menuBarInputs() {
    DokumentTab& active = activeTab();
    QPointer<CvAppShell> self(this);
    // Turns a method of the shell into a callback that does nothing once the shell is gone.
    // QPointer has no operator for member function pointers, hence the detour through data().
    auto call = [self](void (CvAppShell::*action)()) {
        return [self, action] {
            if (self) (self.data()->*action)();
        };
    };
    return MenuBarInputs{
        .openReverb = dialogOpeners_.reverb,
        .neuerSong = call(&CvAppShell::neuerSong),
        .oeffnen = call(&CvAppShell::dateiWaehlenUndOeffnen),
        .openRecent =
            [self](const QString& path) {
                if (self) self->dateiInTabOeffnen(path);
            },
        .musicXmlImport = call(&CvAppShell::musicXmlImportieren),
        .presetLaden =
            [self](const QString& path, std::optional<QString> bookmark) {
                if (self) self->presetLaden(path, std::move(bookmark));
            },
        .presetSpeichern = call(&CvAppShell::presetSpeichern),
        .help = &help_,
        .transpose = &active.transpose(),
        .pdfExport = &active.pdfExport(),
        .musicXmlExport = &active.musicXmlExport(),
        .audioExport = &audioExport_,
        .barsSelected = &active.barsSelected(),
        .barMutation = &active.barMutation(),
        .songInfo = &active.songInfo(),
        .songIo = &active.songIo(),
        .recentFiles = &recentFiles_,
        .presets = &presetBus_,
        .openSettings = dialogOpeners_.settings,
        .openShortcuts = dialogOpeners_.shortcuts,
        .openAbout = dialogOpeners_.about,
        .openHelpBrowser = dialogOpeners_.helpBrowser,
        .openTutorial = dialogOpeners_.tutorial,
        .quit = call(&CvAppShell::quit),
        .releaseFocus =
            [self] {
                // Focus goes back to the shell so that the next key press reaches keyPressEvent()
                // and its shortcuts.
                if (self) self->setFocus(Qt::OtherFocusReason);
            },
    };
}

// The constructor calls this once, and the method names itself as the callback for changes. A
// setting used below must also be in the field list, or a change to it will not reach the engine.
void CvAppShell::pushEngineSettings() {
    // The engine follows the settings it plays with, and only those.
    const AppSettings& s = settings_.of(this,
                                        {AppSettingsField::instrumentPatch, AppSettingsField::chordVoicing,
                                         AppSettingsField::reverbOn, AppSettingsField::reverbRoomSize,
                                         AppSettingsField::reverbDamp, AppSettingsField::reverbMix,
                                         AppSettingsField::audioBufferFrames},
                                        [this] { pushEngineSettings(); });
    // All values are sent whichever one changed, so a new reverb mix also sets the instrument,
    // voicing and buffer size again.
    engine_->setInstrument(s.instrumentPatch);
    engine_->voicingStyle = s.chordVoicing;
    engine_->setReverb(s.reverbOn, s.reverbRoomSize, s.reverbDamp, s.reverbMix);
    engine_->setBufferFrames(s.audioBufferFrames);
}

// One connection at a time: the previous tab is let go first, so that only the active tab's zoom
// is stored in the settings. With a null tab nothing is listened to.
void CvAppShell::listenToZoom(DokumentTab* tab) {
    disconnect(zoomListener_);
    if (tab) zoomListener_ = connect(&tab->zoom(), &RequestBus::changed, this, [this] { persistZoom(); });
}

void CvAppShell::persistZoom() {
    ZoomController& zoom = activeTab().zoom();
    settings_.controllerOf().setZoomState(zoom.fitMode(), zoom.zoom());
}

void CvAppShell::onAudioUnavailable(bool unavailable) {
    // Only the loss of audio is announced; its return passes without a message.
    if (unavailable)
        messageBar_->showMessage(
            CvStrings::live(settings_, [](const CvStrings& t) { return t.audioUnavailable(); }));
}

void CvAppShell::dateiInTabOeffnen(const QString& path) {
    for (int i = 0; i < tabCount(); ++i) {
        // Paths are compared as plain strings, so a file counts as open only when its path is
        // spelled the same way.
        if (tab(i).songInfo().filePath() == path) {
            tabWechselnAuf(i);
            return;
        }
    }
    inhaltInTab([path](DokumentTab& target) { target.songIo().requestOpenPath(path); });
}

// Runs the action at once when the active tab is unused, otherwise in a new tab after the next
// frame. The action must therefore own what it needs and not refer to the caller's local
// variables.
void CvAppShell::inhaltInTab(std::function<void(DokumentTab&)> action) {
    if (!activeTab().inUse()) {
        action(activeTab());
        return;
    }
    neuerTab();
    // The new tab's page exists only after this frame.
    DokumentTab* created = tabs_.back().get();
    // The tab could be closed before the frame ends, so the pointer is used only if it is still in
    // the list.
    frames_.afterFrame(this, [this, created, action] {
        for (const auto& t : tabs_)
            if (t.get() == created) action(*created);
    });
}

void CvAppShell::neuerTab() {
    // Playback stops before the switch, because rebuild() takes the engine away from the workspace
    // that was playing.
    if (engine_->isPlaying()) engine_->stop();
    tabs_.push_back(std::make_unique<DokumentTab>(frames_));
    DokumentTab* created = tabs_.back().get();
    addWorkspace(*created);
    // The new tab is the last one: with two tabs before, the count is now 3 and the index becomes
    // 2.
    activeIndex_ = tabCount() - 1;
    listenToZoom(created);
    rebuild();
    // The zoom is fitted after the frame because the new page has to exist before its width can be
    // used.
    frames_.afterFrame(this, [this, created] {
        for (const auto& t : tabs_)
            if (t.get() == created) created->zoom().fitWidth();
    });
}

void CvAppShell::tabWechselnAuf(int index) {
    // Choosing the tab that is already active returns here, before the stop below, so the music
    // plays on.
    if (index == activeIndex_ || index < 0 || index >= tabCount()) return;
    if (engine_->isPlaying()) engine_->stop();
    activeIndex_ = index;
    listenToZoom(&activeTab());
    rebuild();
}

void CvAppShell::tabWeiter(int step) {
    const int n = tabCount();
    if (n < 2) return;
    // The remainder of a negative number is negative in C++, so n is added before the second one.
    // With 3 tabs, going back from index 0 gives -1, then 2; going forward from 2 gives 0, then 3,
    // then 0.
    tabWechselnAuf(((activeIndex_ + step) % n + n) % n);
}

void CvAppShell::tabNachVorn(const DokumentTab* wanted) {
    for (int i = 0; i < tabCount(); ++i)
        if (&tab(i) == wanted) tabWechselnAuf(i);
}

// The page is asked first and may answer much later, so the tab is removed in the callback and not
// here. The last tab cannot be closed.
void CvAppShell::tabSchliessen(int index) {
    if (index < 0 || index >= tabCount() || tabCount() < 2) return;
    DokumentTab* closing = &tab(index);
    closing->tabAktion().schliessenAnfragen().then(this, [this, closing](const bool& yes) {
        // The tab is looked up again: the list may have changed while its page asked.
        int at = -1;
        for (int i = 0; i < tabCount(); ++i)
            if (&tab(i) == closing) at = i;
        // The count is checked again. With two tabs both waiting for an answer, the first yes
        // leaves one tab, and the second yes then ends here instead of emptying the window.
        if (!yes || at < 0 || tabCount() < 2) return;
        // Closing a tab in the background leaves the active song playing.
        if (at == activeIndex_ && engine_->isPlaying()) engine_->stop();
        // Ownership moves to a local variable, so the tab survives its removal from the list while
        // the bars still point to it.
        std::unique_ptr<DokumentTab> removed = std::move(tabs_[static_cast<size_t>(at)]);
        tabs_.erase(tabs_.begin() + at);
        CvWorkspace* workspace = workspaces_[static_cast<size_t>(at)];
        workspaces_.erase(workspaces_.begin() + at);
        // The stack only lets go of the page; the widget stays alive until it is deleted below.
        stack_->removeWidget(workspace);
        // Keeps the same song in view where possible. With 3 tabs and index 2 active, closing tab
        // 0 leaves two, and the index drops to 1, where that song now is. With index 1 active,
        // closing tab 0 gives 0 through the second branch. Closing the active tab 0 keeps 0, which
        // now shows its right neighbour.
        if (activeIndex_ > tabCount() - 1) {
            activeIndex_ = tabCount() - 1;
        } else if (at < activeIndex_) {
            --activeIndex_;
        }
        listenToZoom(&activeTab());
        // Must come before the deletions: it points the bars at the new active tab, so none of
        // them keeps a pointer into the closed one.
        rebuild();
        // The views go in this frame, the bundle after it.
        delete workspace;
        DokumentTab::disposeAfterFrame(std::move(removed), frames_);
    });
}

void CvAppShell::tabDuplizieren(int index) {
    if (index < 0 || index >= tabCount()) return;
    DokumentTab& source = tab(index);
    const std::optional<QString> base = source.songInfo().anzeigeName();
    const QString suffix = CvStrings::of(settings_).duplikatZusatz();
    // The names of all open tabs, the source included, go to duplikatName() together with the base
    // name. Tabs without a name are left out.
    QStringList names;
    for (const auto& t : tabs_)
        if (auto name = t->songInfo().anzeigeName()) names.append(*name);
    source.tabAktion().kopieAnfragen().then(this, [this, base, names, suffix](const SongPtr& song) {
        // No song means there is nothing to copy, and no empty tab is opened for it.
        if (!song) return;
        // Only the title is set anew, and the source tab's song is left as it is.
        SongPtr copy = song->copyWith({.title = duplikatName(base, names, suffix)});
        neuerTab();
        DokumentTab* created = tabs_.back().get();
        // As in inhaltInTab(), the song is handed over only once the new page exists, and only if
        // the tab is still open. The copy is captured by value and lives until then.
        frames_.afterFrame(this, [this, created, copy] {
            for (const auto& t : tabs_)
                if (t.get() == created) created->songIo().requestAdopt(copy);
        });
    });
}

AsyncResult<bool> CvAppShell::alleTabsDuerfenSchliessen() {
    // Guarded pointers, because the questions can take a while and a tab may be closed before its
    // turn comes.
    QList<QPointer<TabAktionBus>> buses;
    for (const auto& t : tabs_)
        buses.append(QPointer<TabAktionBus>(&t->tabAktion()));
    return alleDuerfenSchliessen(buses);
}

// Starts the backups of all workspaces that have their document part and completes once the last
// of them has reported. Workspaces without it are skipped.
AsyncResult<Done> CvAppShell::writeBackupsNow() {
    AsyncCompleter<Done> all;
    std::vector<AsyncResult<Done>> writes;
    for (CvWorkspace* workspace : workspaces_) {
        if (workspace->hasDocumentIo()) writes.push_back(workspace->documentIo().backup().writeNow());
    }
    // The counter starts at the full number before any callback is attached, so a write that
    // reports at once cannot bring it to zero too early. Three writes count 2, 1, 0, and only the
    // last one completes the result. It is shared because the callbacks outlive this method.
    auto left = std::make_shared<size_t>(writes.size());
    // With nothing to write no callback would ever run, and the platform's call would wait without
    // an answer.
    if (writes.empty()) all.complete(Done{});
    for (const AsyncResult<Done>& write : writes) {
        write.then([all, left](const Done&) mutable {
            if (--*left == 0) all.complete(Done{});
        });
    }
    return all.result();
}

// Asks the same question as the window's close button and translates the answer: true becomes
// exit, false becomes cancel.
AsyncResult<AppExitResponse> CvAppShell::didRequestAppExit() {
    AsyncCompleter<AppExitResponse> response;
    alleTabsDuerfenSchliessen().then(this, [response](const bool& ok) mutable {
        response.complete(ok ? AppExitResponse::exit : AppExitResponse::cancel);
    });
    return response.result();
}

} // namespace cv
