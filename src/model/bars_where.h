#pragma once
// The bars of a song that satisfy a test, kept for the last song asked. An edit makes a new song that
// shares every bar it left alone: the bars of such a song are found from the last answer and the bars
// it replaced, without a look at every bar (a pass over a long song's bars touches each bar's memory).

#include "model/song.h"

#include <QList>
#include <functional>
#include <memory>

namespace cv {

class BarsWhere {
  public:
    explicit BarsWhere(std::function<bool(const Bar&)> test) : test_(std::move(test)) {}

    // The indices of the bars of `song` that pass the test, in order.
    const QList<int>& of(const SongPtr& song);

  private:
    std::function<bool(const Bar&)> test_;
    std::weak_ptr<const Song> song_;
    QList<int> bars_;
};

} // namespace cv
