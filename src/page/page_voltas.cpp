// The volta strip of every line: the pairs and the preview it draws, and the page's side of a
// bracket resize (one undo entry per drag, each proposal validated and installed or refused).

#include "page/page_context.h"
#include "page/page_tools.h"
#include "sheet/edit/volta_ops.h"

namespace cv {

VoltaStripInputs PageTools::voltaStripInputs(const QList<VoltaPairPtr>& pairs, bool print) {
    VoltaStripInputs in;
    in.voltas = pairs;
    in.preview = voltaPreviewSpan();
    in.selected = page_.document().selection().volta;
    in.invalid = state_.refusedVolta;
    in.print = print;
    // The callbacks outlive this call inside the returned inputs, so each checks the guarded
    // pointer first: once the tools are gone, a change or a lookup yields nothing and a resize
    // event does nothing.
    QPointer<PageTools> self(this);
    in.onVoltaChanged = [self](const VoltaPairPtr& old, const VoltaPairPtr& proposed) -> VoltaPairPtr {
        return self ? self->handleVoltaChanged(old, proposed) : nullptr;
    };
    in.onResizeBegin = [self] {
        if (self) self->handleVoltaResizeBegin();
    };
    in.onResizeEnd = [self] {
        if (self) self->handleVoltaResizeEnd();
    };
    in.barLookup = [self](QPointF p) -> std::optional<int> {
        return self ? self->page_.geometry().globalBarIdxAt(p) : std::nullopt;
    };
    return in;
}

// Null tells the caller that the proposal was not installed; otherwise it gets the pair that was.
VoltaPairPtr PageTools::handleVoltaChanged(const VoltaPairPtr& old, const VoltaPairPtr& proposed) {
    const EditOutcome outcome = cv::handleVoltaChanged(*page_.song(), old, proposed);
    PageToolsState& st = state_;
    if (const VoltaChangeRefused* refused = outcome.effect<VoltaChangeRefused>()) {
        // A drag can propose the same refused pair again and again; only a different one costs a
        // rebuild.
        if (st.refusedVolta != refused->pair) {
            st.refusedVolta = refused->pair;
            page_.markNeedsBuild();
        }
        return nullptr;
    }
    const VoltaChangeInstalled* installed = outcome.effect<VoltaChangeInstalled>();
    if (!installed) return nullptr;
    st.refusedVolta = nullptr;
    page_.applyOutcome(outcome);
    return installed->pair;
}

void PageTools::handleVoltaResizeBegin() {
    // The undo entry is taken before the first proposal can alter the song, and handleVoltaChanged
    // pushes none itself, so one undo takes back the whole drag.
    page_.document().pushUndo();
}

void PageTools::handleVoltaResizeEnd() {
    PageToolsState& st = state_;
    // A mark is left here only if the last refusal was not followed by an installed pair; without
    // one nothing drawn changes.
    if (!st.refusedVolta) return;
    st.refusedVolta = nullptr;
    page_.markNeedsBuild();
}

} // namespace cv
