/*
 * Does the file work of one open song: saving, opening, presets, transposed copies and taking over
 * a backup. Requests arrive on a bus, are copied off it and dispatched, and dialog answers
 * continue the work later through completers. Loading ends in replaceSong, which swaps song, path,
 * history and selection together and leaves the document clean, so editor settings and a wanted
 * dirty flag must be applied after it. The dirty flag lives in both the document and the song info
 * bus and is kept equal. Since the page may go while a dialog is open, the callbacks check
 * mounted() before touching what it shows.
 */
#include "page/document_io.h"

#include "audio/audio_engine.h"
#include "buses/edit_request_buses.h"
#include "buses/preset_bus.h"
#include "buses/recent_files_controller.h"
#include "buses/song_info_bus.h"
#include "buses/song_io_bus.h"
#include "buses/status_overlay_controller.h"
#include "i18n/cv_strings.h"
#include "io/zwischenspeicher.h"
#include "model/song_json.h"
#include "model/transpose.h"
#include "platform/file_names.h"
#include "platform/text_file.h"
#include "settings/app_settings_scope.h"
#include "settings/preset_store.h"
#include "sheet/edit/edit_document.h"
#include "sheet/edit/normalize.h"
#include "sheet/edit/volta_ops.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace cv {

namespace {

// The last segment after "/".
QString fileNameOf(const QString& path) {
    return path.section(u'/', -1);
}

// The last segment after "/" or "\", without a song extension.
QString baseNameOf(const QString& path) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Both separators count whatever the platform, so "a/b\c" gives "c".
    return stripSongExt(path.split(separators).last());
}

// Completes the completer when the last copy of the guard goes, also when the work that holds it
// is dropped unrun because its page went away.
struct CompleteOnExit {
    AsyncCompleter<bool> completer;
    // Runs after an explicit answer too, so the code relies on the first completion being the one
    // that counts. A callback can therefore simply return to answer false.
    ~CompleteOnExit() { completer.complete(false); }
};

// What went wrong reading a file, in the user's language where the reader refused the file itself.
std::shared_ptr<CompleteOnExit> completeOnExit(AsyncCompleter<bool> completer) {
    // Every copy of a callback shares this one guard, so copying a callback does not answer early.
    // Only the release of the last copy does.
    auto guard = std::make_shared<CompleteOnExit>();
    guard->completer = std::move(completer);
    return guard;
}

} // namespace

QString readFailureDetail(const CvStrings& strings, const FileError& error, const QString& path) {
    // Only a refusal by the reader itself has a translated reason. Other errors keep the general
    // file error text, which gets the path as well.
    if (!error.refusal) return fileErrorDetail(error, path);
    const QString why = *error.refusal == FileRefusal::notRegularFile
                            ? strings.fileNotRegular()
                            : strings.fileTooLarge(static_cast<int>(kMaxUserFileBytes / (1024 * 1024)));
    return why + u'\n' + path;
}

QString writeFailureDetail(const CvStrings& strings, const FileError& error, const QString& path) {
    // A full disk is named on a line of its own above the general detail, which is kept in both
    // cases.
    const QString detail = fileErrorDetail(error, path);
    return isDiskFull(error) ? strings.diskFull() + u'\n' + detail : detail;
}

// The backup gets callbacks rather than values, so it asks for the song, the path and the editor
// settings when it needs them and follows later changes to the document.
DocumentIo::DocumentIo(DocumentIoServices services, DocumentPageHooks hooks, QObject* parent)
    : QObject(parent), s_(services), hooks_(std::move(hooks)),
      backup_(services.backups, services.timers, services.songInfo,
              BackupSource{hooks_.mounted, [this] { return s_.document.song(); },
                           [this](const Song& song) { return CvtFile::encode(song, captureEditorState()); },
                           [this] { return filePath_; },
                           [this](const FileError& error, const QString& path) {
                               if (mounted())
                                   s_.dialogs.snackBar(
                                       strings().backupFailed(writeFailureDetail(strings(), error, path)));
                           }},
              this) {
    listeners_ << connect(&s_.songIo, &RequestBus::changed, this, [this] { onSongIoBusChanged(); });
    // The bus carries the tab's dirty flag; every undo push of the document sets it.
    listeners_ << connect(&s_.document, &EditDocument::dirtyChanged, this,
                          [this](bool dirty) { s_.songInfo.setDirty(dirty); });
    listeners_ << connect(&s_.songInfo, &RequestBus::changed, this, [this] {
        // The two listeners feed each other. The comparison ends the round trip: once both flags
        // agree, a change on the bus does not set the document again.
        if (s_.document.isDirty() != s_.songInfo.dirty()) s_.document.setDirty(s_.songInfo.dirty());
    });
}

DocumentIo::~DocumentIo() {
    // QObject would drop these connections only in its own destructor, after the members used by
    // the listeners are gone.
    for (const auto& c : listeners_)
        disconnect(c);
    // A page that goes takes its backup with it.
    backup_.remove();
}

CvStrings DocumentIo::strings() const {
    return CvStrings::of(s_.settings);
}

// The text is built from the strings when it is read, not here, so a message that waits follows a
// change of language. Captures must be values, as the caller's locals have gone by then.
std::function<QString()> DocumentIo::live(std::function<QString(const CvStrings&)> text) const {
    return CvStrings::live(s_.settings, std::move(text));
}

std::optional<QString> DocumentIo::currentFileBaseName() const {
    if (!filePath_ || filePath_->isEmpty()) return std::nullopt;
    return baseNameOf(*filePath_);
}

void DocumentIo::setFilePath(const std::optional<QString>& path) {
    // An unchanged path sends no signal. Otherwise path and base name are both on the bus before
    // filePathChanged, so a listener sees them match.
    if (filePath_ == path) return;
    filePath_ = path;
    s_.songInfo.setFilePath(path);
    s_.songInfo.setFileBaseName(currentFileBaseName());
    emit filePathChanged();
}

void DocumentIo::setDirty(bool dirty) {
    // Both flags are written, so they agree even when the document has no change of its own to
    // report.
    s_.document.setDirty(dirty);
    s_.songInfo.setDirty(dirty);
}

std::optional<QString> DocumentIo::bookmarkFor(const QString& path) const {
    return s_.recentFiles ? s_.recentFiles->bookmarkFor(path) : std::nullopt;
}

void DocumentIo::onSongIoBusChanged() {
    SongIoBus& bus = s_.songIo;
    // A change on the bus that carries no intent is not a request and is left alone.
    if (!mounted() || !bus.intent()) return;
    // All parts of the request are copied out before consume(), because the work below may go on
    // long after the bus has moved to another request.
    const SongIoIntent intent = *bus.intent();
    const std::optional<QString> path = bus.path();
    const SongPtr song = bus.song();
    const std::optional<PresetBookmarks> presetBookmarks = bus.presetBookmarks();
    const std::optional<RestoreInfo> restore = bus.restore();
    const std::optional<QString> title = bus.title();
    std::optional<AsyncCompleter<Done>> completer = bus.completer();
    bus.consume();

    // idle_ completes when this request has been dealt with, whether it succeeded or not. Cases
    // that return pass that duty to a callback; cases that break complete it below the switch.
    AsyncCompleter<Done> handled;
    idle_ = handled.result();
    // Takes any arguments, so it can follow a result of any type and ignore its value.
    auto finish = [handled](auto&&...) mutable { handled.complete(Done{}); };
    switch (intent) {
    case SongIoIntent::save:
        saveSong(false).then(this, finish);
        return;
    case SongIoIntent::saveAs:
        saveSong(true).then(this, finish);
        return;
    case SongIoIntent::openPath:
        if (!path) break;
        confirmDiscardChangesIfDirty().then(this, [this, path, handled](bool go) mutable {
            if (go) openSongAt(*path);
            handled.complete(Done{});
        });
        return;
    case SongIoIntent::presetLaden:
        if (path) {
            runLoadPreset(*path, presetBookmarks ? presetBookmarks->dateiBookmark : std::nullopt,
                          presetBookmarks ? presetBookmarks->ordnerBookmark : std::nullopt);
        }
        break;
    case SongIoIntent::presetSpeichern:
        runSavePreset().then(this, finish);
        return;
    case SongIoIntent::adopt:
        if (song) {
            // An adopted song belongs to no file, so its first save asks for a location. The flag
            // is set afterwards because replaceSong ends by clearing it.
            replaceSong(song, std::nullopt);
            setDirty(true);
        }
        break;
    case SongIoIntent::wiederherstellen:
        if (song && restore) adoptBackup(song, restore->editorState, restore->sicherungId, path);
        break;
    case SongIoIntent::neuMitTitel: {
        // The completer is completed in every case, also when the page goes before the save ends.
        auto complete = [completer, handled]() mutable {
            if (completer) completer->complete(Done{});
            handled.complete(Done{});
        };
        if (!title) {
            complete();
            return;
        }
        // Only the title changes here; the song is not replaced through replaceSong, so path,
        // history and selection are not reset by this request.
        s_.document.setSong(s_.document.song()->copyWith({.title = *title}));
        const Song& titled = *s_.document.song();
        s_.songInfo.setInfo(titled.title, titled.composer, titled.tempoBpm);
        setDirty(true);
        // This guard's own completer serves only as a signal. Once this scope ends the save
        // callback holds the last copy, so complete() runs after the callback has run or been
        // dropped.
        auto guard = std::make_shared<CompleteOnExit>();
        guard->completer.result().then([complete](bool) mutable { complete(); });
        saveSong(false, /*announceFirstSave=*/false).then(this, [guard](bool) {});
        return;
    }
    }
    handled.complete(Done{});
}

// A song with a path is written straight to it, unless saveAs is set. Without a path the
// first-save notice comes first if wanted, then the location question; saveAs skips the notice.
// The result is true only when the file was written.
AsyncResult<bool> DocumentIo::saveSong(bool saveAs, bool announceFirstSave) {
    AsyncCompleter<bool> done;
    if (!saveAs && filePath_) {
        writeSong(*filePath_, done);
    } else if (!saveAs && announceFirstSave) {
        auto guard = completeOnExit(done);
        s_.dialogs.firstSaveNotice().then(this, [this, guard](bool go) {
            // On a refusal nothing is called, and the guard answers false as the callback goes.
            if (go && mounted()) askLocationAndWrite(guard->completer);
        });
    } else {
        askLocationAndWrite(done);
    }
    return done.result();
}

// Suggests a name made from the song's title and starts in the project folder from the settings.
// Cancelling the dialog leaves path, dirty flag and file as they were and answers false.
void DocumentIo::askLocationAndWrite(AsyncCompleter<bool> done) {
    const QString name =
        suggestedNameWithExtension(suggestedFileName(s_.document.song()->title), kSongExtension);
    const std::optional<QString> folder = s_.settings.controllerOf().settings().projectFolderPath;
    auto guard = completeOnExit(std::move(done));
    s_.dialogs.saveLocation(folder, name).then(this, [this, guard](const std::optional<QString>& location) {
        if (location) writeSong(saveTargetPath(*location, kSongExtension), guard->completer);
    });
}

void DocumentIo::writeSong(const QString& target, AsyncCompleter<bool> done) {
    // The song of this moment, after every dialog.
    const QString text = CvtFile::encode(*s_.document.song(), captureEditorState());
    try {
        // The file is written through the path that the bookmark opens, if there is one, while
        // messages, the document's path and the recent files keep the plain target.
        withBookmarkAccess(
            s_.bookmarks, bookmarkFor(target), /*folder=*/false,
            [&](const std::optional<QString>& accessed) { writeTextFile(accessed.value_or(target), text); });
    } catch (const FileAccessError& e) {
        if (mounted())
            s_.dialogs.snackBar(strings().saveError(writeFailureDetail(strings(), e.error(), target)));
        // A failed write returns before path and dirty flag are touched, so the song still counts
        // as unsaved.
        done.complete(false);
        return;
    }
    // The file is on disk, so the answer is true, but a page that has gone gets no new path,
    // bookmark or message.
    if (!mounted()) {
        done.complete(true);
        return;
    }
    setFilePath(target);
    setDirty(false);
    // A fresh bookmark after every save.
    const std::optional<QString> bookmark = s_.bookmarks.create(target);
    if (mounted()) {
        if (s_.recentFiles) s_.recentFiles->add(target, bookmark);
        showSavedConfirmation(fileNameOf(target));
    }
    done.complete(true);
}

void DocumentIo::showSavedConfirmation(const QString& fileName) {
    if (StatusOverlayController* status = StatusOverlayScope::maybeOf(s_.status)) {
        status->show(live([fileName](const CvStrings& t) { return t.savedPrefix(fileName); }), false,
                     kStatusDuration);
    }
}

// Returns true only when the song was replaced. Reading and decoding both finish before
// replaceSong, so a missing, unreadable or malformed file leaves the open document as it was.
bool DocumentIo::openSongAt(const QString& path) {
    const std::optional<QString> stored = bookmarkFor(path);
    return withBookmarkAccess(
        s_.bookmarks, stored, /*folder=*/false, [&](const std::optional<QString>& accessed) {
            const QString readPath = accessed.value_or(path);
            if (!QFileInfo::exists(readPath)) {
                if (mounted()) {
                    // A file that no longer exists is also dropped from the recent files, under
                    // the path it was listed by rather than the one the bookmark gave.
                    if (s_.recentFiles) s_.recentFiles->remove(path);
                    s_.dialogs.snackBar(
                        live([name = fileNameOf(path)](const CvStrings& t) { return t.fileNotFound(name); }));
                }
                return false;
            }
            QString text;
            SongPtr song;
            try {
                text = readTextFile(readPath);
            } catch (const FileAccessError& e) {
                if (mounted())
                    s_.dialogs.snackBar(live([error = e.error(), path](const CvStrings& t) {
                        return t.readError(readFailureDetail(t, error, path));
                    }));
                return false;
            }
            try {
                song = CvtFile::decode(text);
            } catch (const SongFormatError& e) {
                if (mounted())
                    s_.dialogs.snackBar(
                        live([message = e.message()](const CvStrings& t) { return t.invalidFile(message); }));
                return false;
            } catch (const SongTypeError& e) {
                // A value of the wrong kind is as unreadable to the user as broken JSON.
                if (mounted())
                    s_.dialogs.snackBar(live([message = QString::fromUtf8(e.what())](const CvStrings& t) {
                        return t.invalidFile(message);
                    }));
                return false;
            }
            if (!mounted()) return false;
            replaceSong(song, path);
            // The same text is decoded a second time for the editor settings. They follow the
            // song, and a file without them changes no setting.
            applyEditorState(CvtFile::decodeEditorState(text));
            // A bookmark already stored for the path is kept; a new one is made only when there
            // was none.
            const std::optional<QString> bookmark = stored ? stored : s_.bookmarks.create(path);
            if (mounted()) {
                if (s_.recentFiles) s_.recentFiles->add(path, bookmark);
                // A file handed over at the start is announced once the splash has gone, perhaps
                // after the first start's language question.
                s_.dialogs.snackBar(
                    live([name = fileNameOf(path)](const CvStrings& t) { return t.openedPrefix(name); }),
                    kOpenedDuration);
            }
            return true;
        });
}

// True means the caller may replace the song. A clean document answers at once without a question.
// Cancel, no answer or a page that has gone returns without completing, and the guard answers
// false.
AsyncResult<bool> DocumentIo::confirmDiscardChangesIfDirty() {
    if (!s_.songInfo.dirty()) return AsyncResult<bool>::completed(true);
    AsyncCompleter<bool> answer;
    auto guard = completeOnExit(answer);
    s_.dialogs.discardChanges().then(this, [this, guard](const std::optional<DiscardChoice>& choice) {
        if (!mounted() || !choice || *choice == DiscardChoice::cancel) return;
        if (*choice == DiscardChoice::discard) {
            guard->completer.complete(true);
            return;
        }
        // Choosing save permits going on only if the document is clean afterwards, so cancelling
        // the location dialog also stops the opening that asked.
        saveSongConfirm().then(this, [guard](bool clean) { guard->completer.complete(clean); });
    });
    return answer.result();
}

AsyncResult<bool> DocumentIo::saveSongConfirm() {
    AsyncCompleter<bool> answer;
    auto guard = completeOnExit(answer);
    saveSong(false, /*announceFirstSave=*/false).then(this, [this, guard](bool) {
        // The result of the save is ignored in favour of the dirty flag, which also catches an
        // edit made after the write but before this callback.
        guard->completer.complete(mounted() && !s_.songInfo.dirty());
    });
    return answer.result();
}

// Every way of loading passes through here. The hooks bracket the change, so the first sees the
// old document and the last sees the new one complete and clean.
void DocumentIo::replaceSong(SongPtr song, const std::optional<QString>& path) {
    if (hooks_.beforeReplace) hooks_.beforeReplace();
    const SongPtr titled = titleWithoutPlaceholder(song, path);
    // After this step the song, its file and the history are the new document's.
    EditDocument& doc = s_.document;
    // The document holds the normalized song, which may differ from the one passed in, so later
    // steps read it back from the document.
    doc.setSong(normalizeVoltaBarlines(normalizeSong(*titled)));
    setFilePath(path);
    // Follows setSong so that undo cannot step back into the previous song.
    doc.clearHistory();
    Selection& selection = doc.selection();
    // Selected chords, bars, volta and free text refer to the old song and must not carry over to
    // the new one.
    selection.clearChordsAndBars();
    selection.volta.reset();
    selection.freeTextId.reset();
    doc.setCurrentBar(std::nullopt);
    // The selection was changed directly through its reference, so its signal is sent by hand,
    // once, after the last change.
    emit doc.selectionChanged();
    s_.transpose.setCurrent(doc.song()->transpose);
    const Song& now = *doc.song();
    s_.songInfo.setInfo(now.title, now.composer, now.tempoBpm);
    // Comes after the steps that may mark the document changed. Callers that want a dirty document
    // set the flag after this method returns.
    setDirty(false);
    if (hooks_.afterReplace) hooks_.afterReplace();
}

// Fills "%f" in a title with the file's base name. With the base name "Blue", "%f (live)" becomes
// "Blue (live)"; without a path it becomes "(live)", as the blank left in front is trimmed. A
// title without the placeholder returns the same song, not a copy.
SongPtr DocumentIo::titleWithoutPlaceholder(const SongPtr& song, const std::optional<QString>& path) {
    static const QString placeholder = QStringLiteral("%f");
    if (!song->title.contains(placeholder)) return song;
    const QString base = path && !path->isEmpty() ? baseNameOf(*path) : QString();
    QString title = song->title;
    title.replace(placeholder, base);
    return song->copyWith({.title = title.trimmed()});
}

QString DocumentIo::suggestedFileName(const QString& title) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString name = safeFileBaseName(title);
    // The name for an untitled song is returned unchanged, so blanks in it would stay.
    if (name == kUntitledFileName) return name;
    // A run of blanks becomes one underscore: "My  Song" gives "My_Song".
    return name.replace(blanks, QStringLiteral("_"));
}

QString DocumentIo::transposedFileName(const QString& title, const QString& suffix) {
    // Matches a key or a semitone count in brackets at the very end, with one blank or underscore
    // before it. Transposing again thus replaces the mark: "Blues_(Bb)" loses "_(Bb)" and with the
    // suffix "C" becomes "Blues_(C)".
    static const QRegularExpression mark(QStringLiteral("[_ ]?\\(([A-G][#b]?|[+-]?\\d+)\\)$"));
    QString base = suggestedFileName(title);
    const QRegularExpressionMatch match = mark.match(base);
    if (match.hasMatch()) base.remove(match.capturedStart(), match.capturedLength());
    return base + QStringLiteral("_(") + suffix + u')';
}

// Leaves the saving or discarding to the caller and only reports the choice. A question closed
// without an answer counts as cancel, so nothing is lost by a click beside it. The callback holds
// the completer alone and does not need the page.
AsyncResult<QuitChoice> DocumentIo::showQuitConfirm(bool forTab) {
    const CvStrings s = strings();
    const QString name = s_.songInfo.anzeigeName().value_or(s.tabUnbenannt());
    AsyncCompleter<QuitChoice> answer;
    s_.dialogs
        .quitQuestion(s.saveStatusDirty(),
                      forTab ? s.tabCloseConfirmMessage(name) : s.quitConfirmMessage(name))
        .then([answer](const std::optional<QuitChoice>& choice) mutable {
            answer.complete(choice.value_or(QuitChoice::cancel));
        });
    return answer.result();
}

// Takes the values from the application settings, not from the song. The mode is stored by name,
// which applyEditorState turns back into the enum.
CvtEditorState DocumentIo::captureEditorState() const {
    const AppSettings& a = s_.settings.controllerOf().settings();
    CvtEditorState state;
    state.subdivisionsPerBeat = a.subdivisionsPerBeat;
    state.metronomeOn = a.metronomeOn;
    state.autoChordOn = a.autoChordOn;
    state.countInBars = a.countInBars;
    state.globalModus = enumName(a.globalModus);
    state.showNotationInModeA = a.showNotationInModeA;
    state.showNotationInModeB = a.showNotationInModeB;
    state.slashesActive = a.slashesActive;
    state.instrumentPatch = a.instrumentPatch;
    state.zoomLevel = a.zoomLevel;
    state.zoomFitMode = a.zoomFitMode;
    return state;
}

// Each field is optional, and one that is absent leaves the user's present setting alone.
void DocumentIo::applyEditorState(const std::optional<CvtEditorState>& state) {
    if (!state) return;
    AppSettingsController& c = s_.settings.controllerOf();
    if (state->subdivisionsPerBeat) c.setSubdivisionsPerBeat(*state->subdivisionsPerBeat);
    if (state->metronomeOn) c.setMetronomeOn(*state->metronomeOn);
    if (state->autoChordOn) c.setAutoChordOn(*state->autoChordOn);
    if (state->countInBars) c.setCountInBars(*state->countInBars);
    if (state->globalModus) {
        // A name that matches no known mode is ignored.
        if (auto modus = enumFromName<SongModus>(*state->globalModus)) c.setGlobalModus(*modus);
    }
    if (state->showNotationInModeA) c.setShowNotationInModeA(*state->showNotationInModeA);
    if (state->showNotationInModeB) c.setShowNotationInModeB(*state->showNotationInModeB);
    if (state->slashesActive) c.setSlashesActive(*state->slashesActive);
    if (state->instrumentPatch) c.setInstrumentPatch(*state->instrumentPatch);
    if (hooks_.zoom) {
        // Fit mode wins over a stored level: with fit on and a level of 1.5 the hook gets 1.0 and
        // true, and the 1.5 is not used.
        if (state->zoomFitMode == true) {
            hooks_.zoom(1.0, true);
        } else if (state->zoomLevel) {
            hooks_.zoom(*state->zoomLevel, false);
        }
    }
    AudioEngine* engine = hooks_.audioEngine ? hooks_.audioEngine() : nullptr;
    if (!engine) return;
    // The engine is set from the settings after the changes above, not from the state, so fields
    // the file lacked also reach it with their current values.
    const AppSettings& a = c.settings();
    engine->setTransportOptions(a.metronomeOn, a.countInBars);
    engine->setChordsMuted(!a.autoChordOn);
    engine->metronomeMuted = !a.metronomeOn;
    engine->setInstrument(a.instrumentPatch);
}

// Writes the song as a preset without touching the document's path or dirty flag, so saving a
// preset does not count as saving the song.
AsyncResult<Done> DocumentIo::runSavePreset() {
    AsyncCompleter<Done> done;
    // The settings are taken before the dialog opens, but the song is encoded once a location is
    // chosen.
    const CvtEditorState state = captureEditorState();
    const QString name =
        suggestedNameWithExtension(suggestedFileName(s_.document.song()->title), kSongExtension);
    if (!s_.presets) {
        done.complete(Done{});
        return done.result();
    }
    const AppSettings& a = s_.settings.controllerOf().settings();
    std::optional<QString> folder;
    try {
        folder = s_.presets->withPresetsDir(a.presetsFolderPath, a.presetsFolderBookmark,
                                            [](const QString& dir) { return dir; });
    } catch (const FileAccessError& e) {
        if (mounted())
            s_.dialogs.snackBar(strings().saveError(writeFailureDetail(strings(), e.error(), e.path())));
    }
    // Without a folder there is no dialog. A failure to reach it has already been reported above.
    if (!folder || !mounted()) {
        done.complete(Done{});
        return done.result();
    }
    s_.dialogs.saveLocation(folder, name)
        .then(this, [this, state, done](const std::optional<QString>& location) mutable {
            if (location) {
                const QString target = saveTargetPath(*location, kSongExtension);
                try {
                    writeTextFile(target, CvtFile::encode(*s_.document.song(), state));
                    if (s_.presetBus) s_.presetBus->refresh();
                    if (StatusOverlayController* status = StatusOverlayScope::maybeOf(s_.status);
                        status && mounted())
                        status->show(live([name = stripSongExt(fileNameOf(target))](const CvStrings& t) {
                                         return t.presetSaved(name);
                                     }),
                                     false, kStatusDuration);
                } catch (const FileAccessError& e) {
                    if (mounted())
                        s_.dialogs.snackBar(
                            strings().saveError(writeFailureDetail(strings(), e.error(), target)));
                }
            }
            done.complete(Done{});
        });
    return done.result();
}

void DocumentIo::runLoadPreset(const QString& path, const std::optional<QString>& fileBookmark,
                               const std::optional<QString>& folderBookmark) {
    // A bookmark for the file itself takes precedence over one for its folder. Only a file
    // bookmark yields the path to load; a folder bookmark opens access to the directory, and the
    // preset is still read from its own path.
    const bool viaFile = fileBookmark.has_value();
    const std::optional<QString>& bookmark = viaFile ? fileBookmark : folderBookmark;
    LoadedPreset preset;
    try {
        preset = withBookmarkAccess(s_.bookmarks, bookmark, /*folder=*/!viaFile,
                                    [&](const std::optional<QString>& accessed) {
                                        return PresetStore::load(viaFile && accessed ? *accessed : path);
                                    });
    } catch (const FileAccessError& e) {
        if (!mounted()) return;
        // A refused file gets the precise reason. Other access errors show the notice about
        // missing access instead.
        if (e.error().refusal) {
            s_.dialogs.snackBar(strings().readError(readFailureDetail(strings(), e.error(), path)));
        } else {
            s_.dialogs.snackBar(strings().presetNoAccess(), kPresetNoAccessDuration);
        }
        return;
    } catch (const std::exception& e) {
        // A format error carries its own message; other exceptions have only what(), read as
        // UTF-8.
        const QString message = dynamic_cast<const SongFormatError*>(&e)
                                    ? static_cast<const SongFormatError&>(e).message()
                                    : QString::fromUtf8(e.what());
        if (mounted()) s_.dialogs.snackBar(strings().invalidFile(message));
        return;
    }
    if (!mounted()) return;
    // The preset's path is not passed on, so a later save asks for a location instead of
    // overwriting the preset. A "%f" in its title is therefore replaced with nothing.
    replaceSong(preset.song, std::nullopt);
    applyEditorState(preset.editorState);
    if (StatusOverlayController* status = StatusOverlayScope::maybeOf(s_.status)) {
        // A start preset's notice may be given before the first start's language question is answered.
        status->show(live([name = stripSongExt(fileNameOf(path))](const CvStrings& t) {
                         return t.presetLoaded(name);
                     }),
                     false, kStatusDuration);
    }
}

// Writes a transposed copy to a new file. The open song keeps its key, path and dirty flag. The
// copy is made before the dialog, so edits made while it is open are not in it.
AsyncResult<bool> DocumentIo::transposeAndSaveAs(int semitones, const QString& suffix) {
    AsyncCompleter<bool> done;
    const SongPtr copy = transposeSongTo(s_.document.song(), semitones);
    const QString name =
        suggestedNameWithExtension(transposedFileName(s_.document.song()->title, suffix), kSongExtension);
    auto guard = completeOnExit(done);
    s_.dialogs.saveLocation(s_.settings.controllerOf().settings().projectFolderPath, name)
        .then(this, [this, copy, guard](const std::optional<QString>& location) {
            if (!location) return;
            const QString target = saveTargetPath(*location, kSongExtension);
            try {
                writeTextFile(target, CvtFile::encode(*copy, captureEditorState()));
            } catch (const FileAccessError& e) {
                if (mounted())
                    s_.dialogs.snackBar(
                        strings().saveError(writeFailureDetail(strings(), e.error(), target)));
                // Returning here, as on a cancelled dialog, lets the guard answer false.
                return;
            }
            if (!mounted()) return;
            const std::optional<QString> bookmark = s_.bookmarks.create(target);
            if (s_.recentFiles) s_.recentFiles->add(target, bookmark);
            showSavedConfirmation(fileNameOf(target));
            guard->completer.complete(true);
        });
    return done.result();
}

void DocumentIo::adoptBackup(SongPtr song, const std::optional<CvtEditorState>& editorState,
                             const QString& backupId, const std::optional<QString>& path) {
    // The page's own backup goes first, since the adopted one takes its place below.
    backup_.remove();
    replaceSong(std::move(song), path);
    applyEditorState(editorState);
    // Must follow replaceSong, as it is given the normalized song now in the document and not the
    // one decoded from the backup.
    backup_.adopt(backupId, s_.document.song());
    // Recovered work is not yet in the song's file, so the clean flag left by replaceSong is
    // turned back to dirty.
    setDirty(true);
}

} // namespace cv
