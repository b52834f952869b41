#pragma once
// The page's transient messages and the chord fields' focus bookkeeping: refusals and notices of the
// editing layer shown in the interface language as the hint pill or the snack bar, the set of chord
// fields being edited (the sheet's shortcuts pause meanwhile), and the product-word celebration.

#include "sheet/edit/bar_renumbering.h"
#include "sheet/edit/edit_outcome.h"
#include "sheet/edit/selection.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <functional>
#include <optional>

class QGraphicsSimpleTextItem;
class QVariantAnimation;

namespace cv {

class CvStrings;
class PageContext;
class StatusOverlayController;

// The text of a refusal or notice in the catalogue's language; none for an id the catalogue lacks.
std::optional<QString> noticeText(const CvStrings& strings, const EditRefusal& notice);

// Where the page's messages go; either may be missing (nothing is shown there then).
struct NoticeDisplays {
    StatusOverlayController* pill = nullptr;
    std::function<void(std::function<QString()>, std::optional<std::chrono::milliseconds>)> snackBar;
};

// The chord fields open for typing, and the bars that celebrated the product word since their field
// last opened.
struct ChordTypingState {
    QSet<int> smileyBars;
    QList<ChordRef> openChordFields;
};

class PageIntents : public QObject {
    Q_OBJECT
  public:
    // The pill's default duration.
    static constexpr std::chrono::milliseconds kHintDuration{4000};
    static constexpr std::chrono::milliseconds kSnackDuration{2000};
    static constexpr std::chrono::milliseconds kSmileyDuration{5000};

    explicit PageIntents(PageContext& page);
    ~PageIntents() override;

    void setDisplays(NoticeDisplays displays) { displays_ = std::move(displays); }
    // The status pill of the window; none before the displays are set.
    StatusOverlayController* statusOverlay() const { return displays_.pill; }

    // Shows a refusal or notice where its style says.
    void showNotice(const EditRefusal& notice);
    // A chord field of (bar, slot) opened or closed.
    void chordEditingChanged(ChordRef ref, bool editing);
    // The smiley over the page, fading out; a newer one replaces it.
    void celebrate(int bar);
    const QGraphicsSimpleTextItem* smiley() const { return smiley_; }
    const ChordTypingState& chordTyping() const { return chordTyping_; }
    ChordTypingState& chordTyping() { return chordTyping_; }
    // Bars were inserted or deleted: the open fields and celebrated bars follow their bars.
    void renumberBars(const BarIndexMap& map);

  signals:
    void celebrated(int bar);

  private:
    void removeSmiley();
    PageContext& page_;
    ChordTypingState chordTyping_;
    NoticeDisplays displays_;
    QGraphicsSimpleTextItem* smiley_ = nullptr;
    QPointer<QVariantAnimation> smileyFade_;
};

} // namespace cv
