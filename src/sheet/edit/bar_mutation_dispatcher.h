#pragma once
// Takes the tab's bar-mutation requests and runs the operation each one names: an editing operation
// whose outcome the document commits, or work of the page itself (a dialog, the bar marking). Every
// taken request ends with the keyboard focus handed back to the sheet.

#include "buses/edit_request_buses.h"
#include "buses/song_info_bus.h"
#include "sheet/edit/edit_document.h"

#include <QObject>

namespace cv {

// The requests the page carries out itself: they change no bars.
class BarMutationPage {
  public:
    virtual ~BarMutationPage() = default;
    // The keyboard bar marking one markable bar back (-1) or forward (+1), as the keys "<" and ">".
    virtual void moveBarMarking(int direction) = 0;
    virtual void openHeaderSettings() = 0;
    virtual void openHarmonyAnalysis() = 0;
    virtual void openArrangementCheck() = 0;
};

class BarMutationDispatcher : public QObject {
    Q_OBJECT
  public:
    BarMutationDispatcher(BarMutationBus& bus, EditDocument& document, BarMutationPage& page,
                          QObject* parent = nullptr);

  signals:
    // After the document applied it (also a refusal, which it did not apply): the page shows the
    // refusal and carries out the requests.
    void outcomeApplied(const cv::EditOutcome& outcome);
    void focusReturnRequested();

  private:
    void onBusChanged();
    void run(BarMutationIntent intent);
    void commit(const EditOutcome& outcome);

    BarMutationBus& bus_;
    EditDocument& document_;
    BarMutationPage& page_;
};

// Keeps the tab's undo and redo requests, their availability mirror and the dirty mirror in step
// with the document.
class DocumentBusLink : public QObject {
    Q_OBJECT
  public:
    DocumentBusLink(UndoRedoBus& undoRedo, SongInfoBus& songInfo, EditDocument& document,
                    QObject* parent = nullptr);
};

} // namespace cv
