#pragma once
// The application's own clipboard of bars or chord blocks, shared by all tabs and not kept between
// runs. Storing one kind empties the other.

#include "buses/request_bus.h"
#include "model/bar.h"

#include <QList>

namespace cv {

class NotenAblage : public RequestBus {
  public:
    using RequestBus::RequestBus;

    const QList<ChordBar>& akkorde() const { return akkorde_; }
    const QList<BarPtr>& takte() const { return takte_; }
    bool hatInhalt() const { return !akkorde_.isEmpty() || !takte_.isEmpty(); }

    void takteMerken(QList<BarPtr> bars) {
        takte_ = std::move(bars);
        akkorde_.clear();
        emit changed();
    }
    void akkordeMerken(QList<ChordBar> chords) {
        akkorde_ = std::move(chords);
        takte_.clear();
        emit changed();
    }

  private:
    QList<ChordBar> akkorde_;
    QList<BarPtr> takte_;
};

} // namespace cv
