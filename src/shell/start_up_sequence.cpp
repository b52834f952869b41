/*
 * Turns the settings at launch into a chain of deferred steps that runs on the frame scheduler,
 * the timers and asynchronous results. The constructor copies what the early steps need and queues
 * them; each step then queues or awaits its own follow-ups. Two completers tie the branches
 * together: one marks the end of the backup check, the other the moment the start document was
 * dealt with, and the title question waits for both. Every path through those two steps must
 * therefore complete its marker, also when nothing is opened, nothing is restored or the object is
 * destroyed.
 */
#include "shell/start_up_sequence.h"

#include "buses/frame_scheduler.h"
#include "dialogs/language_picker_dialog.h"
#include "dialogs/restore_question_dialog.h"
#include "dialogs/start_view_dialog.h"
#include "i18n/cv_strings.h"
#include "io/file_open_channel.h"
#include "io/zwischenspeicher.h"
#include "model/cvt_file.h"
#include "platform/text_file.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"
#include "shell/cv_app_shell.h"
#include "widgets/modal_host.h"

#include <QFileInfo>
#include <QtDebug>

namespace cv {

StartUpSequence::StartUpSequence(CvAppShell& shell, StartUpServices services)
    : QObject(&shell), shell_(shell), s_(services) {
    // Every step reads the settings in force now; only the preset list follows later changes.
    const AppSettings& settings =
        s_.settings.of(this, {AppSettingsField::presetsFolderPath, AppSettingsField::presetsFolderBookmark},
                       [this] { refreshPresetsWhenFolderChanged(); });
    // presetsListed_ is still false here, so this first call loads the list even when the bus
    // already holds the same folder. Only after the flag is set does the comparison in the method
    // count.
    refreshPresetsWhenFolderChanged();
    presetsListed_ = true;

    // View and mode are taken as values, because the steps run after the frame and must not see
    // settings that an earlier step has changed, such as a start view stored by its own dialog.
    const StartView view = settings.startView();
    const AppStartupMode mode = settings.startupMode;
    s_.frames.afterFrame(this, [this, view, mode] { applyStartView(view, mode); });

    // Path and bookmark are copied into the capture for the same reason: they belong together with
    // the mode read at the start.
    s_.frames.afterFrame(
        this, [this, mode, path = settings.startPresetPath, bookmark = settings.startPresetBookmark] {
            openStartDocument(mode, path, bookmark);
        });

    // The active tab is looked up when the step runs, not now, since the document step queued
    // before it may have changed which tab is active.
    s_.frames.afterFrame(this, [this] { shell_.activeTab().zoom().fitWidth(); });

    // At once after the first frame, over the splash: the other questions wait for it.
    if (!settings.languagePrompted)
        s_.frames.afterFrame(this, [this] { showLanguagePickerDialog(&shell_, s_.settings.controllerOf()); });

    // Queued whether or not there are backups, because backupCheckFinished_ has to complete for
    // the title question to come.
    s_.frames.afterFrame(this, [this] { sicherungenPruefen(); });

    // One wanted feature is enough to queue the step; askTitleThenTour() and startTourLater() each
    // read their own setting again when their turn comes.
    if (settings.tutorialAtStart || settings.askTitleOnNewSong)
        s_.frames.afterFrame(this, [this] { tutorialBeimStart(); });
}

StartUpSequence::~StartUpSequence() {
    // Nothing waiting on these may wait for ever.
    finishBackupCheck();
    // The document step has usually completed this already, so the code relies on a second
    // complete() having no effect.
    startDocumentHandedOver_.complete(Done{});
}

// Brings the preset bus in line with the folder settings. Path and bookmark are compared as a
// pair: a new bookmark for the same path also sets the folder and reloads.
void StartUpSequence::refreshPresetsWhenFolderChanged() {
    const AppSettings& settings = s_.settings.controllerOf().settings();
    PresetBus& bus = shell_.presetBus();
    if (presetsListed_ && bus.folderPath() == settings.presetsFolderPath &&
        bus.folderBookmark() == settings.presetsFolderBookmark)
        return;
    // The folder must be set before the refresh, which would otherwise list the previous one. The
    // next call compares against the values set here.
    bus.setFolder(settings.presetsFolderPath, settings.presetsFolderBookmark);
    bus.refresh();
}

// ---------------------------------------------------------------------------------------------
// Start view

void StartUpSequence::applyStartView(StartView view, AppStartupMode mode) {
    DokumentTab& tab = shell_.activeTab();
    switch (view) {
    case StartView::ask:
        // The question is put off by a frame and then until the splash is gone, so the later
        // start-up steps do not wait for the answer. The mode travels along for the second call of
        // applyStartView().
        s_.frames.afterFrame(this, [this, mode] {
            SplashDoneScope::of(s_.splashDone).then(this, [this, mode](const Done&) {
                showStartViewDialog(&shell_, s_.settings)
                    .then(this, [this, mode](const std::optional<StartViewChoice>& choice) {
                        // Closed without a choice: no view is applied, no setting is stored and
                        // the song keeps its state.
                        if (!choice) return;
                        // Stored as the start view only on request; otherwise the choice holds for
                        // this start and the question returns at the next one.
                        if (choice->dontAskAgain) s_.settings.controllerOf().setStartView(choice->view);
                        applyStartView(choice->view, mode);
                    });
            });
        });
        return;
    // Leaves all values as they are and goes straight to markPristine().
    case StartView::lastUsed:
        break;
    case StartView::chart:
    case StartView::notes: {
        s_.settings.controllerOf().applyStartViewValues(view);
        shell_.audioEngine().setLoopEnabled(false);
        shell_.audioEngine().setRepeatPlayback(false);
        // There may be no MIDI input, and the view is applied without it.
        if (MidiInputController* midi = shell_.midiInput()) midi->setMode(MidiInputMode::audition);
        // Only an empty sheet gets the song values of the view. With a preset or the last project,
        // chord notes and bars per line are left to the document being opened.
        if (mode == AppStartupMode::emptySheet) {
            tab.songInfo().requestAutoChordNotesModeUpdate(
                view == StartView::chart ? AutoChordNotesMode::none : AutoChordNotesMode::triad);
            tab.songInfo().requestBarsPerLineUpdate(4);
        }
        break;
    }
    }
    // What the view changed belongs to the empty start: no undo step, nothing unsaved.
    tab.songInfo().markPristine();
}

// ---------------------------------------------------------------------------------------------
// Start document

void StartUpSequence::openStartDocument(AppStartupMode mode, std::optional<QString> presetPath,
                                        std::optional<QString> presetBookmark) {
    // Without a channel the document is opened within this call; with one, only when the channel
    // has answered, which may be after the steps queued behind this one.
    if (!s_.fileOpen) {
        openByStartMode(mode, presetPath, presetBookmark);
        return;
    }
    s_.fileOpen->takePendingOpen().then(
        this, [this, mode, presetPath, presetBookmark](const std::optional<QString>& parked) {
            // A file handed over by the desktop wins over every start mode.
            if (parked && !parked->isEmpty()) {
                shell_.dateiInTabOeffnen(*parked);
                startDocumentHandedOver_.complete(Done{});
                return;
            }
            openByStartMode(mode, presetPath, presetBookmark);
        });
}

// Opens what the start mode asks for and reports the step as done whatever the outcome.
void StartUpSequence::openByStartMode(AppStartupMode mode, const std::optional<QString>& presetPath,
                                      const std::optional<QString>& presetBookmark) {
    // The guard completes its completer when the function is left, by any return or by an
    // exception. Without it a missing preset or an empty list of recent files would hold up the
    // title question until shutdown.
    struct HandedOver {
        AsyncCompleter<Done> done;
        ~HandedOver() { done.complete(Done{}); }
    } handedOver{startDocumentHandedOver_};
    switch (mode) {
    case AppStartupMode::startPreset:
        if (presetPath && !presetPath->isEmpty()) {
            // A chosen preset that was deleted opens nothing: the factory preset is no stand-in.
            if (QFileInfo(*presetPath).isFile()) shell_.presetLaden(*presetPath, presetBookmark);
            return;
        }
        // Reached only when no preset path is set. If the factory preset cannot be provided
        // either, the start stays empty.
        if (const std::optional<QString> factory = werksvorgabePfad()) shell_.presetLaden(*factory);
        return;
    case AppStartupMode::lastProject:
        if (const QStringList& recent = shell_.recentFiles().paths(); !recent.isEmpty())
            shell_.dateiInTabOeffnen(recent.first());
        return;
    case AppStartupMode::emptySheet:
        return;
    }
}

// Asks the store to provide the factory preset in the presets folder and gives back its path. A
// folder that cannot be used is logged and yields nothing, so a failure here does not stop the
// start.
std::optional<QString> StartUpSequence::werksvorgabePfad() const {
    const AppSettings& settings = s_.settings.controllerOf().settings();
    try {
        return s_.presets.withPresetsDir(
            settings.presetsFolderPath, settings.presetsFolderBookmark,
            [](const QString& folder) { return PresetStore::werksvorgabeSichern(folder); });
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Start] Werksvorgabe nicht verfügbar:" << e.what();
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Backups

bool StartUpSequence::dialogOpen() const {
    // A question waiting for its turn counts: it opens as soon as the one before it closes.
    if (ModalHost::isModalOpen(&shell_)) return true;
    // No host means that no question can be waiting.
    const ModalHost* host = ModalHost::of(&shell_);
    return host && host->waitingCount() > 0;
}

// Runs `then` within the call if the window is free, otherwise looks again after each delay. A
// question closed 600 ms after the first look is noticed at about 750 ms. The timer callback keeps
// a reference to `poll`, so it must be a member and not a local; each caller has its own, so that
// one wait does not replace the other's timer.
void StartUpSequence::whenNoDialog(std::unique_ptr<PendingTimer>& poll, std::function<void()> then) {
    if (!dialogOpen()) {
        then();
        return;
    }
    poll = s_.timers.startOneShot(kDialogPoll,
                                  [this, &poll, then = std::move(then)] { whenNoDialog(poll, then); });
}

// The start view question waits for the same splash. The extra frame lets it open first, so that
// whenNoDialog() finds it and holds the backup question back.
void StartUpSequence::sicherungenPruefen() {
    SplashDoneScope::of(s_.splashDone).then(this, [this](const Done&) {
        s_.frames.afterFrame(this, [this] { whenNoDialog(backupPoll_, [this] { offerBackups(); }); });
    });
}

void StartUpSequence::offerBackups() {
    // No store counts as an empty list, which is why s_.backups can be used without a check once
    // the list has entries.
    const QList<Sicherung> backups = s_.backups ? s_.backups->liste() : QList<Sicherung>();
    if (backups.isEmpty()) {
        finishBackupCheck();
        return;
    }
    showRestoreQuestion(&shell_, CvStrings::of(s_.settings), backups)
        .then(this, [this, backups](const std::optional<bool>& restore) {
            if (!restore) {
                // No answer: the backups stay for the next start.
                finishBackupCheck();
            } else if (*restore) {
                sicherungenWiederherstellen(backups, 0);
            } else {
                // An explicit no deletes the listed backups, unlike a question closed without an
                // answer.
                for (const Sicherung& backup : backups)
                    s_.backups->loeschen(backup.id);
                finishBackupCheck();
            }
        });
}

// Restores one backup per call and queues itself for the rest; the loop only serves to skip
// unreadable ones. With three backups of which the second is broken, the call for 0 restores the
// first, the call for 1 skips the second and restores the third, and the call for 3 finds nothing
// left and finishes the check.
void StartUpSequence::sicherungenWiederherstellen(QList<Sicherung> backups, qsizetype next) {
    for (; next < backups.size(); ++next) {
        const Sicherung& backup = backups[next];
        SongPtr song;
        std::optional<CvtEditorState> editorState;
        // Song and editor state are both decoded before a tab is touched, so a broken backup
        // leaves the tabs unchanged.
        try {
            const QString text = readTextFile(backup.dateiPfad);
            song = CvtFile::decode(text);
            editorState = CvtFile::decodeEditorState(text);
        } catch (const std::exception& e) {
            // This one stays in the store; the others are still restored.
            qWarning().noquote() << "[Zwischenspeicher] nicht wiederherstellbar: " + backup.dateiPfad + ": " +
                                        QString::fromUtf8(e.what());
            continue;
        }
        const std::optional<QString> source = backup.originalPfad;
        const QString id = backup.id;
        // Holds its data by value, so it does not depend on this call's locals when it is run by
        // the shell.
        auto post = [editorState, id, source, song](DokumentTab& tab) {
            tab.songIo().requestWiederherstellen(editorState, id, source, song);
        };
        // Looks for the first tab that shows the backup's source file without unsaved changes; its
        // content can be replaced without losing work.
        int cleanTab = -1;
        // `source` is tested first because a backup without a path would otherwise equal an
        // untitled tab, whose path is empty too.
        for (int i = 0; source && i < shell_.tabCount() && cleanTab < 0; ++i)
            if (shell_.tab(i).songInfo().filePath() == source && !shell_.tab(i).songInfo().dirty())
                cleanTab = i;
        if (cleanTab >= 0) {
            // The switch comes first, since the restore request goes to the active tab.
            shell_.tabWechselnAuf(cleanTab);
            post(shell_.activeTab());
        } else {
            shell_.inhaltInTab(post);
        }
        // The next one a frame later, when a new tab for this one exists.
        s_.frames.afterFrame(this, [this, backups, next] { sicherungenWiederherstellen(backups, next + 1); });
        return;
    }
    // Reached when the list is used up, also if the last backups were unreadable.
    finishBackupCheck();
}

void StartUpSequence::finishBackupCheck() {
    backupCheckFinished_.complete(Done{});
}

// ---------------------------------------------------------------------------------------------
// Title question and tour

void StartUpSequence::tutorialBeimStart() {
    // The waits are nested, so their order of completion does not matter: whichever ends last lets
    // the question through.
    SplashDoneScope::of(s_.splashDone).then(this, [this](const Done&) {
        backupCheckFinished_.result().then(this, [this](const Done&) {
            // Without a splash to wait for, the start document may still be on its way; the title
            // question must know whether the first tab shows a file.
            startDocumentHandedOver_.result().then(this, [this](const Done&) {
                s_.frames.afterFrame(this,
                                     [this] { whenNoDialog(titlePoll_, [this] { askTitleThenTour(); }); });
            });
        });
    });
}

// Asks for a title only if the tab has neither a file nor changes; a restored or opened song is
// left alone. The tour follows in both cases, after the question if there is one.
void StartUpSequence::askTitleThenTour() {
    DokumentTab& tab = shell_.activeTab();
    if (s_.settings.controllerOf().settings().askTitleOnNewSong && !tab.songInfo().filePath() &&
        !tab.songInfo().dirty()) {
        shell_.titelAbfragen(tab).then(this, [this](const Done&) { startTourLater(); });
        return;
    }
    startTourLater();
}

void StartUpSequence::startTourLater() {
    if (!s_.settings.controllerOf().settings().tutorialAtStart) return;
    // Kept in a member so that the pending timer lives on after this call.
    tourDelay_ = s_.timers.startOneShot(kTutorialDelay, [this] {
        // Switched off during the second: no tour.
        if (!s_.settings.controllerOf().settings().tutorialAtStart) return;
        // The tour is started through the same opener as Help ▸ Tutorial; until it exists, nothing.
        if (const auto& start = shell_.dialogOpeners().tutorial) start();
    });
}

} // namespace cv
