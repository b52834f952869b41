#include "page/page_type_ahead.h"

#include "buses/frame_scheduler.h"
#include "page/bar_memo.h"
#include "page/bar_view.h"
#include "page/page_context.h"
#include "page/page_keys.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>

namespace cv {

PageTypeAhead::PageTypeAhead(PageContext& page, PageKeys& keys) : QObject(&keys), page_(page), keys_(keys) {}

void PageTypeAhead::await(AwaitedField field) {
    // Keys held for a field that never came were typed before this one was asked for.
    giveBack(ahead_.await(field), /*mayHoldAgain=*/false);
    if (!counting_) countFrame();
}

void PageTypeAhead::countFrame() {
    counting_ = true;
    page_.frames().afterFrame(this, [this] {
        counting_ = false;
        if (const std::optional<QList<HeldKey>> back = ahead_.frameEnded()) {
            giveBack(*back, /*mayHoldAgain=*/true);
        } else if (ahead_.awaiting()) {
            countFrame();
        }
    });
}

void PageTypeAhead::opened(AwaitedField field) {
    // The field has the focus: the held keys go to it as if typed now, in their order.
    if (const std::optional<QList<HeldKey>> keys = ahead_.fieldOpened(field))
        giveBack(*keys, /*mayHoldAgain=*/true);
}

void PageTypeAhead::giveBack(const QList<HeldKey>& keys, bool mayHoldAgain) {
    QPointer<PageTypeAhead> self(this);
    for (const HeldKey& key : keys) {
        if (!self) return;
        // A replayed key may ask for another field (Enter on the chord it stored): what follows
        // waits for that one.
        if (mayHoldAgain && ahead_.hold(key)) continue;
        const QScopedValueRollback replaying(replaying_, true);
        keys_.deliver(key);
    }
}

bool PageTypeAhead::intercept(QEvent* event) {
    if (replaying_ || !ahead_.awaiting()) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // No shortcut of the sheet or the window takes a key meant for the field.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    ahead_.hold({key->key(), key->modifiers(), key->text(), key->isAutoRepeat()});
    event->accept();
    return true;
}

} // namespace cv
