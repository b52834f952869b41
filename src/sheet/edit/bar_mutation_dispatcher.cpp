#include "sheet/edit/bar_mutation_dispatcher.h"

#include <QDebug>

namespace cv {

BarMutationDispatcher::BarMutationDispatcher(BarMutationBus& bus, EditDocument& document, QObject* parent)
    : QObject(parent), bus_(bus), document_(document) {
    connect(&bus_, &RequestBus::changed, this, &BarMutationDispatcher::onBusChanged);
}

void BarMutationDispatcher::setEditHandler(BarMutationIntent intent, EditHandler handler) {
    edits_[static_cast<std::size_t>(intent)] = std::move(handler);
}

void BarMutationDispatcher::setActionHandler(BarMutationIntent intent, ActionHandler handler) {
    actions_[static_cast<std::size_t>(intent)] = std::move(handler);
}

bool BarMutationDispatcher::handles(BarMutationIntent intent) const {
    const auto i = static_cast<std::size_t>(intent);
    return edits_[i] || actions_[i];
}

void BarMutationDispatcher::onBusChanged() {
    const std::optional<BarMutationIntent> intent = bus_.take();
    if (!intent) return;
    const auto i = static_cast<std::size_t>(*intent);
    if (i >= edits_.size()) return;
    if (edits_[i]) {
        const EditOutcome outcome = edits_[i](*document_.song(), document_.selection());
        document_.apply(outcome);
        emit outcomeApplied(outcome);
    } else if (actions_[i]) {
        actions_[i]();
    } else {
        qWarning() << "[BarMutation] intent not handled yet:" << static_cast<int>(i);
        emit unhandled(*intent);
    }
    emit focusReturnRequested();
}

DocumentBusLink::DocumentBusLink(UndoRedoBus& undoRedo, SongInfoBus& songInfo, EditDocument& document,
                                 QObject* parent)
    : QObject(parent) {
    connect(&undoRedo, &RequestBus::changed, this, [&undoRedo, &document] {
        const std::optional<UndoRedoRequest> request = undoRedo.take();
        if (!request) return;
        if (*request == UndoRedoRequest::undo) {
            document.undo();
        } else {
            document.redo();
        }
    });
    connect(&document, &EditDocument::undoAvailabilityChanged, &undoRedo, &UndoRedoBus::setAvailability);
    connect(&document, &EditDocument::dirtyChanged, &songInfo, &SongInfoBus::setDirty);
    undoRedo.setAvailability(document.canUndo(), document.canRedo());
}

} // namespace cv
