#pragma once
// What the page opens over the sheet and applies back: the time-signature dialog and its cut
// question, the lyrics flyout, the repeat-count and volta-pass steppers, the song header with its
// live edits, the own-notes explanation, and the openings of the harmony analysis and the arrangement
// check. Each opening records one undo entry at most, however many steps it makes.

#include "model/song.h"
#include "model/song_bar_table.h"
#include "platform/async_result.h"
#include "sheet/edit/edit_outcome.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

class QWidget;

namespace cv {

class PageTools;

class AudioEngine;
class PageContext;
struct TimeSigPlan;

class PageDialogs : public QObject {
    Q_OBJECT
  public:
    // What shows the harmony analysis and the arrangement check: the program's own dialogs unless
    // replaced (tests answer with songs of their own).
    struct SongToolOpeners {
        // Answers the song to install on Apply, none when cancelled.
        std::function<AsyncResult<std::optional<SongPtr>>(QWidget* context, AudioEngine* engine,
                                                          SongPtr song)>
            harmonyAnalysis;
        std::function<AsyncResult<Done>(QWidget* context, SongPtr song)> arrangementCheck;
    };

    PageDialogs(PageContext& page, PageTools& tools);

    void setSongToolOpeners(SongToolOpeners openers) { openers_ = std::move(openers); }

    // The dialog for a time-signature change at `bar`; its answer goes to applyTimeSigChange.
    void openTimeSigDialog(int bar);
    // Sets (`sig`) or removes (none) the bar's own time signature, asking first when content would
    // be cut; nothing changes before the question is confirmed.
    void applyTimeSigChange(int bar, std::optional<TimeSig> sig);

    void openLyricsFlyout();
    // What own notes are, with a button that runs `removeNotes`.
    void openOwnNotesHelp(std::function<void()> removeNotes);

    // The steppers in a popup at a global position; every step is applied at once.
    void showRepeatCountStepper(int bar, QPoint global);
    // At the top-right corner of the bar's view, when the bar is laid out.
    void autoOpenRepeatStepper(int bar);
    void showVoltaPassStepper(VoltaPairPtr pair, QPoint global);

    void openHeaderSettings();
    void openHarmonyAnalysis();
    void openArrangementCheck();

    // Requests of an operation's outcome that open one of these (the time-signature dialog, the cut
    // question).
    void takeOutcomeRequests(const EditOutcome& outcome);

    // The song toolbar's lyrics action.
    void onSongToolsBus();

    // Whether an opening of the song header is on screen.
    bool headerOpen() const { return headerOpen_; }

  private:
    QWidget* context() const;
    void commitTimeSigChange(int bar, std::optional<TimeSig> sig, const TimeSigPlan& plan);
    void focusSheetIfMounted();
    // Installs a song the way the dialogs do: the first step of an opening pushes the undo entry.
    void installStep(SongPtr song, bool& pushed, std::function<void(Selection&, const Song&)> selection = {});

    PageContext& page_;
    PageTools& tools_;
    SongToolOpeners openers_;
    bool headerOpen_ = false;
};

} // namespace cv
