#pragma once
// The page's transient messages and the chord fields' focus bookkeeping: refusals and notices of the
// editing layer shown in the interface language as the hint pill or the snack bar, the set of chord
// fields being edited (the sheet's shortcuts pause meanwhile), and the product-word celebration.

#include "sheet/edit/edit_outcome.h"
#include "sheet/edit/selection.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class QGraphicsSimpleTextItem;
class QVariantAnimation;

namespace cv {

class CvStrings;
class PageSheet;
class StatusOverlayController;
struct BarPageHandlers;

// The text of a refusal or notice in the catalogue's language; none for an id the catalogue lacks.
std::optional<QString> noticeText(const CvStrings& strings, const EditRefusal& notice);

// Where the page's messages go; either may be missing (nothing is shown there then).
struct NoticeDisplays {
    StatusOverlayController* pill = nullptr;
    std::function<void(std::function<QString()>, std::optional<std::chrono::milliseconds>)> snackBar;
};

class PageIntents : public QObject {
    Q_OBJECT
  public:
    // The pill's default duration.
    static constexpr std::chrono::milliseconds kHintDuration{4000};
    static constexpr std::chrono::milliseconds kSnackDuration{2000};
    static constexpr std::chrono::milliseconds kSmileyDuration{5000};

    explicit PageIntents(PageSheet& page);
    ~PageIntents() override;

    void addHandlers(BarPageHandlers& h);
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

  signals:
    void celebrated(int bar);

  private:
    void removeSmiley();
    PageSheet& page_;
    NoticeDisplays displays_;
    QGraphicsSimpleTextItem* smiley_ = nullptr;
    QPointer<QVariantAnimation> smileyFade_;
};

} // namespace cv
