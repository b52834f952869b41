/*
 * Shows the page's notices in the interface language and keeps the state of chord typing. A notice
 * arrives through the page's noticeRequested signal, noticeText turns its id into words, and
 * showNotice hands them to the snack bar or the pill. chordEditingChanged and celebrate share
 * chordTyping_, whose bar numbers renumberBars moves along when bars are inserted or deleted. The
 * smiley and its fade are replaced together, through removeSmiley.
 */
#include "page/page_intents.h"

#include "buses/status_overlay_controller.h"
#include "i18n/cv_strings.h"
#include "model/bar_repeat.h"
#include "model/multi_rest.h"
#include "page/bar_memo.h"
#include "page/bar_view.h"
#include "page/page_context.h"
#include "settings/app_settings_scope.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QVariantAnimation>
#include <QtDebug>

namespace cv {

namespace {

using PlainText = QString (CvStrings::*)() const;

// Pairs an id with a member function of the catalogue, so the text is fetched from whichever
// CvStrings object the caller passes.
struct PlainNotice {
    const char* id;
    PlainText text;
};

// Refusals and notices without arguments, by their catalogue member.
constexpr PlainNotice kPlainNotices[] = {
    {"toolNeedsSelection", &CvStrings::toolNeedsSelection},
    {"octaveOutOfRange", &CvStrings::octaveOutOfRange},
    {"multiRestNeedsContiguous", &CvStrings::multiRestNeedsContiguous},
    {"restNeedsNoteBefore", &CvStrings::restNeedsNoteBefore},
    {"repeatBothNeedsTwoBars", &CvStrings::repeatBothNeedsTwoBars},
    {"hideBarNeedsEmpty", &CvStrings::hideBarNeedsEmpty},
    {"bowNotPossibleHint", &CvStrings::bowNotPossibleHint},
    {"kompassStatusHint", &CvStrings::kompassStatusHint},
};

} // namespace

// Tries the plain table first, then the two ids that carry a reason. A missing argument reads as
// an empty string, and a reason name that enumFromName does not know ends in nullopt like an
// unknown id.
std::optional<QString> noticeText(const CvStrings& strings, const EditRefusal& notice) {
    const QString& id = notice.messageId;
    for (const PlainNotice& n : kPlainNotices) {
        if (id == QLatin1String(n.id)) return (strings.*n.text)();
    }
    // The reason travels by its enumeration name.
    const QString arg = notice.args.value(0);
    if (id == QLatin1String("labelForMultiRestBlock")) {
        if (const auto reason = enumFromName<MultiRestBlock>(arg))
            return strings.labelForMultiRestBlock(*reason);
    } else if (id == QLatin1String("labelForBarRepeatBlock")) {
        if (const auto reason = enumFromName<BarRepeatBlock>(arg))
            return strings.labelForBarRepeatBlock(*reason);
    }
    return std::nullopt;
}

PageIntents::PageIntents(PageContext& page) : QObject(&page), page_(page) {
    connect(&page, &PageContext::noticeRequested, this, &PageIntents::showNotice);
}

// The smiley belongs to the scene, which the page may have removed already.
PageIntents::~PageIntents() = default;

// The text is looked up once here to reject an unknown id. The displays get a function that looks
// it up again, with the notice captured by value because it is called after the reference may be
// gone.
void PageIntents::showNotice(const EditRefusal& notice) {
    const std::optional<QString> text = noticeText(CvStrings::of(page_.settingsScope()), notice);
    if (!text) {
        qWarning().noquote() << "[PageSheet] no text for the notice" << notice.messageId;
        return;
    }
    // Zero or a negative duration means the default of the style: 2000 ms for the snack bar, 4000
    // ms for the pill. A value of 1500 is used as it is in both.
    const std::optional<std::chrono::milliseconds> given =
        notice.durationMs > 0 ? std::optional(std::chrono::milliseconds(notice.durationMs)) : std::nullopt;
    if (notice.style == EditRefusal::Style::snackBar) {
        if (displays_.snackBar)
            displays_.snackBar(CvStrings::live(page_.settingsScope(),
                                               [notice](const CvStrings& t) {
                                                   return noticeText(t, notice).value_or(QString());
                                               }),
                               given.value_or(kSnackDuration));
        // Without a snack bar the notice is dropped; it does not move to the pill.
        return;
    }
    if (displays_.pill)
        displays_.pill->show(CvStrings::live(page_.settingsScope(),
                                             [notice](const CvStrings& t) {
                                                 return noticeText(t, notice).value_or(QString());
                                             }),
                             false, given.value_or(kHintDuration));
}

void PageIntents::chordEditingChanged(ChordRef ref, bool editing) {
    ChordTypingState& state = chordTyping_;
    if (editing) {
        // Keeps one entry per field, so a single close removes it. A repeated open also leaves the
        // bar's celebration mark alone.
        if (state.openChordFields.contains(ref)) return;
        state.openChordFields.append(ref);
        // Typing the product word in this bar again celebrates again.
        state.smileyBars.remove(ref.bar);
    } else {
        state.openChordFields.removeAll(ref);
    }
}

// Stops the fade before deleting the item, because the fade's valueChanged handler writes to that
// item through a plain pointer. Does nothing when no smiley is shown.
void PageIntents::removeSmiley() {
    if (smileyFade_) {
        smileyFade_->stop();
        smileyFade_->deleteLater(); // may be the caller: it goes after its own signal
    }
    if (smiley_) {
        // Deleting the item also takes it out of its scene.
        delete smiley_;
        smiley_ = nullptr;
    }
}

// The page must be in a scene. The bar is marked first, and an older smiley goes before the new
// one is made, so there is one at a time.
void PageIntents::celebrate(int bar) {
    chordTyping_.smileyBars.insert(bar);
    removeSmiley();
    QGraphicsScene* scene = page_.scene();
    smiley_ = new QGraphicsSimpleTextItem(QStringLiteral("\U0001F600"));
    QFont font = smiley_->font();
    font.setPixelSize(96);
    smiley_->setFont(font);
    // Drawn above the scene's top-level items with a lower z value; with no mouse buttons
    // accepted, clicks reach what lies beneath.
    smiley_->setZValue(1000);
    smiley_->setAcceptedMouseButtons(Qt::NoButton);
    smiley_->setAcceptHoverEvents(false);
    // In the middle of what the view shows of the page, else of the page.
    QPointF centre = page_.pageRect().center();
    const QList<QGraphicsView*> views = scene->views();
    if (!views.isEmpty()) {
        QGraphicsView* v = views.first();
        centre = v->mapToScene(v->viewport()->rect().center());
    }
    // setPos places the item's origin, so half the box is taken off: a box of 100 by 120 at the
    // origin, centred on (650, 400), goes to (600, 340).
    smiley_->setPos(centre - smiley_->boundingRect().center());
    scene->addItem(smiley_);
    // The opacity falls evenly from 1 to 0 over kSmileyDuration, so it is 0.5 after 2500 ms.
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(int(kSmileyDuration.count()));
    QGraphicsSimpleTextItem* shown = smiley_;
    connect(fade, &QVariantAnimation::valueChanged, this,
            [shown](const QVariant& v) { shown->setOpacity(v.toDouble()); });
    // Only the current smiley goes at the end of its own fade.
    connect(fade, &QVariantAnimation::finished, this, [this, shown] {
        if (smiley_ == shown) removeSmiley();
    });
    // Stored before the start, so that removeSmiley can find the fade.
    smileyFade_ = fade;
    fade->start();
    // Sent last, when smiley() and the bar's mark are already in place for the receivers.
    emit celebrated(bar);
}

// Both collections hold bar numbers and must go through the same map; otherwise a later close
// would not match its open field, or a mark would stay on the wrong bar.
void PageIntents::renumberBars(const BarIndexMap& map) {
    chordTyping_.smileyBars = renumberedBars(chordTyping_.smileyBars, map);
    chordTyping_.openChordFields = renumberedRefs(chordTyping_.openChordFields, map);
}

} // namespace cv
