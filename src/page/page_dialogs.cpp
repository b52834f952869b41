/*
 * Opens the page's dialogs and stepper popups and turns what they hand back into edits of the
 * song. Requests come in through the tools' hook, the song-tools bus, the effects of an outcome or
 * direct calls, and the song changes made here go to the page as outcomes through applyOutcome.
 * Answers arrive later, so the time signature, lyrics and stepper callbacks read the page's song
 * anew. The steppers and the header dialog install a song per change while they are open, sharing
 * one flag so that only the first change asks for an undo entry. Lyrics, steppers and song dialogs
 * give the keyboard focus back to the sheet when they close.
 */
#include "page/page_dialogs.h"

#include "buses/frame_scheduler.h"
#include "dialogs/harmony/arrangement_check_dialog.h"
#include "dialogs/harmony/harmony_analysis_dialog.h"
#include "dialogs/header_settings_dialog.h"
#include "dialogs/lyrics_flyout.h"
#include "dialogs/own_notes_help_dialog.h"
#include "dialogs/sheet_steppers.h"
#include "dialogs/time_sig_dialogs.h"
#include "i18n/cv_strings.h"
#include "model/song_geometry.h"
#include "page/page_context.h"
#include "page/page_tools.h"
#include "settings/app_settings_scope.h"
#include "sheet/edit/bar_content_ops.h"
#include "sheet/edit/marks_ops.h"
#include "sheet/edit/time_sig_ops.h"
#include "sheet/interaction/lyrics_text.h"
#include "widgets/popups.h"

#include <QDebug>
#include <QGraphicsObject>
#include <QGraphicsView>

#include <memory>

namespace cv {

namespace {

// A stepper's popup: no entries, the stepper as its header, outside taps passed on to the sheet.
void showStepperPopup(QWidget* context, QPoint global, std::function<QWidget*()> stepper,
                      std::function<void()> closed) {
    CvPopupOptions<int> options;
    options.passthroughOutsideTaps = true;
    options.headerBuilder = [stepper = std::move(stepper)](auto, auto) { return stepper(); };
    // The popup is anchored in window coordinates, while callers pass a screen position.
    const QPointF anchor = context->window()->mapFromGlobal(global);
    // The popup's value is ignored, since the stepper has already applied its changes; closing it
    // only runs the closing callback.
    CvPopupMenu::show<int>(context, {}, anchor, CvSurface::sheet(), std::move(options))
        .then([closed = std::move(closed)](const std::optional<int>&) { closed(); });
}

} // namespace

// Being a child of the page, this object is destroyed with it at the latest. The two openers are
// stored as replaceable functions, and the methods that use them check that they are set.
PageDialogs::PageDialogs(PageContext& page, PageTools& tools) : QObject(&page), page_(page), tools_(tools) {
    tools_.openTimeSigDialog = [this](int bar) { openTimeSigDialog(bar); };
    openers_.harmonyAnalysis = [this](QWidget* context, AudioEngine* engine, SongPtr song) {
        return showHarmonyAnalysisDialog(context, page_.settingsScope(), engine, std::move(song));
    };
    openers_.arrangementCheck = [this](QWidget* context, SongPtr song) {
        return showArrangementCheckDialog(context, page_.settingsScope(), std::move(song));
    };
}

// Null when the tab has no focus widget; the steppers and the header settings check for that
// before they open.
QWidget* PageDialogs::context() const {
    return page_.inputs().focusWidget.data();
}

void PageDialogs::focusSheetIfMounted() {
    page_.focusSheet();
}

// The caller keeps the flag for as long as its steps belong together. The first step finds it
// false, asks for an undo entry and sets it; later steps commit without one. Turning a count from
// 2 to 5 in three steps thus asks for one entry, made at the first step. The optional callback
// adjusts the selection to the new song.
void PageDialogs::installStep(SongPtr song, bool& pushed,
                              std::function<void(Selection&, const Song&)> selection) {
    EditOutcome o = EditOutcome::commit(std::move(song), false);
    o.pushUndo = !pushed;
    o.selection = std::move(selection);
    pushed = true;
    page_.applyOutcome(o);
}

void PageDialogs::onSongToolsBus() {
    SongToolsBus* bus = page_.inputs().songToolsBus;
    // Only the lyrics action is taken here; the page's other tools take theirs.
    if (!bus || bus->pending() != SongToolAction::lyrics) return;
    // Taken before the flyout opens, so that the request is no longer waiting on the bus while the
    // dialog is up.
    bus->take();
    openLyricsFlyout();
}

// ---------------------------------------------------------------------------------------------
// Time signatures

void PageDialogs::openTimeSigDialog(int bar) {
    const SongPtr song = page_.song();
    if (!validBar(*song, bar)) return;
    const TimeSig now = timeSigAt(*song, bar);
    // Bars are indexed from 0 but numbered from 1 in the dialog: index 0 is shown as bar 1.
    showTimeSigDialog(context(), CvStrings::of(page_.settingsScope()), bar + 1, now.num, now.den)
        .then(this, [this, bar](const std::optional<TimeSig>& sig) {
            if (sig) applyTimeSigChange(bar, *sig);
        });
}

// Without a plan nothing changes. A plan with no overflow is committed at once; otherwise the user
// has to agree to the cut first.
void PageDialogs::applyTimeSigChange(int bar, std::optional<TimeSig> sig) {
    const std::optional<TimeSigPlan> plan = planTimeSigChange(*page_.song(), bar, sig);
    if (!plan) return;
    if (plan->overflow.isEmpty()) {
        commitTimeSigChange(bar, sig, *plan);
        return;
    }
    // The callback holds its own copy of the plan, because the local one is gone by the time the
    // user answers.
    showTimeSigCutDialog(context(), CvStrings::of(page_.settingsScope()), plan->overflow)
        .then(this, [this, bar, sig, plan = *plan](const std::optional<bool>& cut) {
            // Only an explicit yes commits: a dismissed dialog gives an empty optional, which
            // compares unequal to true just as false does.
            if (cut == true) commitTimeSigChange(bar, sig, plan);
        });
}

void PageDialogs::commitTimeSigChange(int bar, std::optional<TimeSig> sig, const TimeSigPlan& plan) {
    // The bars are cut as they are now: the song may have changed while the user was asked.
    if (!validBar(*page_.song(), bar)) return;
    // The qualifier is needed: the member function of the same name would hide the free one that
    // computes the outcome.
    page_.applyOutcome(cv::applyTimeSigChange(*page_.song(), bar, sig, plan));
}

// Picks out the effects that need a dialog or popup; the checks are independent, so one outcome
// can trigger several. Values are copied out of the effects because the callbacks run after the
// outcome passed in may be gone.
void PageDialogs::takeOutcomeRequests(const EditOutcome& outcome) {
    if (const auto* placed = outcome.effect<MarkerPlaced>(); placed && placed->openRepeatStepper) {
        const int bar = placed->bar;
        // Once the bar's view is laid out with its new barline.
        page_.frames().afterFrame(this, [this, bar] { autoOpenRepeatStepper(bar); });
    }
    if (const auto* open = outcome.effect<OpenTimeSigDialog>()) openTimeSigDialog(open->bar);
    if (const auto* confirm = outcome.effect<ConfirmTimeSigCut>()) {
        const int bar = confirm->bar;
        const std::optional<TimeSig> sig = confirm->sig;
        const TimeSigPlan plan = confirm->plan;
        showTimeSigCutDialog(context(), CvStrings::of(page_.settingsScope()), plan.overflow)
            .then(this, [this, bar, sig, plan](const std::optional<bool>& cut) {
                if (cut == true) commitTimeSigChange(bar, sig, plan);
            });
    }
}

// ---------------------------------------------------------------------------------------------
// Lyrics

void PageDialogs::openOwnNotesHelp(std::function<void()> removeNotes) {
    showOwnNotesHelpDialog(context(), CvStrings::of(page_.settingsScope()), std::move(removeNotes));
}

void PageDialogs::openLyricsFlyout() {
    tools_.cancelAllToolsForModal();
    const SongPtr song = page_.song();
    // The listing is kept for the answer as well: it ties the returned texts to the bars they were
    // read from.
    const LyricsListing listing = listLyricsBars(*song);
    LyricsFlyoutInputs inputs{.lyrics = listedLyrics(*song, listing), .listing = listing};
    showLyricsFlyout(context(), page_.settingsScope(), std::move(inputs))
        .then(this, [this, listing](const std::optional<QStringList>& texts) {
            if (!texts) return;
            // A null song means there is nothing to install, so the focus goes back at once; after
            // an edit it waits for the end of the frame.
            if (SongPtr next = songWithLyrics(*page_.song(), listing, *texts)) {
                bool pushed = false;
                installStep(std::move(next), pushed);
                page_.frames().afterFrame(this, [this] { focusSheetIfMounted(); });
            } else {
                focusSheetIfMounted();
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Steppers

void PageDialogs::showRepeatCountStepper(int bar, QPoint global) {
    if (!validBar(*page_.song(), bar) || !context()) return;
    // Shared between the callbacks because they outlive this call, and made anew for each popup,
    // so each opening starts its own undo entry.
    auto pushed = std::make_shared<bool>(false);
    // The popup can outlive this object, so its callbacks test this pointer before touching the
    // page.
    QPointer<PageDialogs> self(this);
    const int initial = page_.song()->bars[bar]->repeatCount;
    showStepperPopup(
        context(), global,
        [self, bar, pushed, initial]() -> QWidget* {
            return new RepeatCountStepper(initial, [self, bar, pushed](int n) {
                if (!self || !validBar(*self->page_.song(), bar)) return;
                const Song& song = *self->page_.song();
                // The song is not changed in place: a copy of the bar list gets one replaced bar
                // and goes into a new song. Reading the current song at each step keeps edits made
                // since the popup opened.
                QList<BarPtr> bars = song.bars;
                Bar::Changes c;
                c.repeatCount = n;
                bars[bar] = bars[bar]->copyWith(c);
                Song::Changes sc;
                sc.bars = std::move(bars);
                self->installStep(song.copyWith(sc), *pushed);
            });
        },
        [self] {
            if (self) self->focusSheetIfMounted();
        });
}

// Runs a frame after the barline was placed, so the bar, its item and the view are checked again;
// if one is missing, no stepper opens.
void PageDialogs::autoOpenRepeatStepper(int bar) {
    if (!validBar(*page_.song(), bar)) return;
    auto* item = qobject_cast<QGraphicsObject*>(page_.barView(bar));
    auto* view = qobject_cast<QGraphicsView*>(context());
    if (!item || !view || !item->scene() || !view->isVisible()) return;
    // The popup hangs at the bar's top right corner, taken from item to scene, then to the
    // viewport and the screen.
    const QPointF corner = item->mapToScene(item->boundingRect().topRight());
    showRepeatCountStepper(bar, view->viewport()->mapToGlobal(view->mapFromScene(corner)));
}

void PageDialogs::showVoltaPassStepper(VoltaPairPtr pair, QPoint global) {
    if (!pair || !context()) return;
    auto pushed = std::make_shared<bool>(false);
    // Each step puts a new pair in place of the old one, so the next step must look for the pair
    // written last. If the first step replaces A with B, the second searches for B; searching for
    // A would find nothing and the stepper would stop working.
    auto lastWritten = std::make_shared<VoltaPairPtr>(pair);
    QPointer<PageDialogs> self(this);
    showStepperPopup(
        context(), global,
        [self, pushed, lastWritten, initial = firstEndingPassCount(*pair)]() -> QWidget* {
            return new VoltaPassStepper(initial, [self, pushed, lastWritten](int n) {
                if (!self) return;
                const Song& song = *self->page_.song();
                const qsizetype i = song.voltaPairs.indexOf(*lastWritten);
                // The pair is no longer in the song, for instance after it was removed while the
                // popup stood open, so the step is dropped.
                if (i < 0) return;
                const std::pair<VoltaPairPtr, QList<BarPtr>> next =
                    voltaWithFirstEndingPassCount(*lastWritten, song.bars, n);
                const VoltaPairPtr newPair = next.first;
                QList<VoltaPairPtr> voltas = song.voltaPairs;
                voltas[i] = newPair;
                Song::Changes c;
                c.voltaPairs = std::move(voltas);
                c.bars = next.second;
                // Kept apart for the selection callback, since lastWritten moves on to the new
                // pair below.
                const VoltaPairPtr old = *lastWritten;
                self->installStep(song.copyWith(c), *pushed, [old, newPair](Selection& sel, const Song&) {
                    // A selection on the replaced pair follows to its successor; any other
                    // selection stays.
                    if (sel.volta == old) sel.volta = newPair;
                });
                *lastWritten = newPair;
            });
        },
        [self] {
            if (self) self->focusSheetIfMounted();
        });
}

// ---------------------------------------------------------------------------------------------
// Song dialogs

void PageDialogs::openHeaderSettings() {
    // The flag keeps a second dialog from opening over the first, and is cleared when the dialog
    // closes.
    if (headerOpen_ || !context()) return;
    headerOpen_ = true;
    const bool international = page_.settingsScope().controllerOf().settings().useInternationalNoteNames;
    auto pushed = std::make_shared<bool>(false);
    QPointer<PageDialogs> self(this);
    showHeaderSettingsDialog(
        context(), page_.settingsScope(), international,
        [self, pushed](SongPtr s) {
            // Changes handed back after the page went are lost with it.
            if (!self) return;
            self->installStep(s, *pushed);
            // The header can change the transposition, so the bus and the song info are updated
            // after the song is installed.
            if (TransposeBus* bus = self->page_.inputs().transposeBus) bus->setCurrent(s->transpose);
            self->page_.pushSongInfoToBus();
        },
        page_.song())
        .then(this, [this](const Done&) {
            headerOpen_ = false;
            focusSheetIfMounted();
        });
}

void PageDialogs::openHarmonyAnalysis() {
    const SongPtr song = page_.song();
    // The analysis opens only for an untransposed song; otherwise a notice with a duration of 14
    // seconds is sent instead.
    if (song->transpose != 0) {
        EditRefusal hint{QStringLiteral("toolsHarmonyLockedHint")};
        hint.durationMs = 14000;
        emit page_.noticeRequested(hint);
        return;
    }
    if (!openers_.harmonyAnalysis) {
        qWarning() << "[PageDialogs] no harmony analysis to open";
        return;
    }
    openers_.harmonyAnalysis(context(), page_.inputs().audioEngine, song)
        .then(this, [this](const std::optional<SongPtr>& result) {
            // Both levels are tested: the optional is empty without a result, and the pointer
            // inside it may be null.
            if (result && *result) {
                bool pushed = false;
                installStep(*result, pushed);
                if (TransposeBus* bus = page_.inputs().transposeBus) bus->setCurrent((*result)->transpose);
                page_.pushSongInfoToBus();
            }
            focusSheetIfMounted();
        });
}

void PageDialogs::openArrangementCheck() {
    if (!openers_.arrangementCheck) {
        qWarning() << "[PageDialogs] no arrangement check to open";
        return;
    }
    openers_.arrangementCheck(context(), page_.song()).then(this, [this](const Done&) {
        focusSheetIfMounted();
    });
}

} // namespace cv
