#pragma once
// Takes the tab's bar-mutation requests and runs what is registered for each intent: an editing
// operation whose outcome the document commits, or work of the page itself (a dialog, the bar
// marking). Every taken request ends with the keyboard focus handed back to the sheet.

#include "buses/edit_request_buses.h"
#include "buses/song_info_bus.h"
#include "sheet/edit/edit_document.h"

#include <QObject>
#include <array>
#include <functional>

namespace cv {

class BarMutationDispatcher : public QObject {
    Q_OBJECT
  public:
    using EditHandler = std::function<EditOutcome(const Song&, const Selection&)>;
    using ActionHandler = std::function<void()>;
    static constexpr int kIntentCount = static_cast<int>(BarMutationIntent::openArrangementCheck) + 1;

    BarMutationDispatcher(BarMutationBus& bus, EditDocument& document, QObject* parent = nullptr);

    void setEditHandler(BarMutationIntent intent, EditHandler handler);
    void setActionHandler(BarMutationIntent intent, ActionHandler handler);
    bool handles(BarMutationIntent intent) const;

  signals:
    // After the document applied it (also a refusal, which it did not apply): the page shows the
    // refusal and carries out the requests.
    void outcomeApplied(const cv::EditOutcome& outcome);
    // An intent nothing is registered for yet.
    void unhandled(cv::BarMutationIntent intent);
    void focusReturnRequested();

  private:
    void onBusChanged();

    BarMutationBus& bus_;
    EditDocument& document_;
    std::array<EditHandler, kIntentCount> edits_;
    std::array<ActionHandler, kIntentCount> actions_;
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
