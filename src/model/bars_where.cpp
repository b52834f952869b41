/*
 * Caches the passing bar indices of one song and, for the next song, re-tests only the replaced
 * bars when replacedBars can name them.
 */
#include "model/bars_where.h"

#include "model/song_geometry.h"

#include <algorithm>

namespace cv {

const QList<int>& BarsWhere::of(const SongPtr& song) {
    // Null once the old song is gone, which leads to the full pass below.
    const SongPtr before = song_.lock();
    if (before == song) return bars_;
    const std::optional<QList<int>> replaced = before ? replacedBars(*before, *song) : std::nullopt;
    song_ = song;
    if (!replaced) {
        bars_.clear();
        for (int bar = 0; bar < int(song->bars.size()); ++bar)
            if (test_(*song->bars[bar])) bars_ << bar;
        return bars_;
    }
    for (const int bar : *replaced) {
        // Relies on bars_ being ascending: with 2, 5, 9 listed and bar 7 newly passing, the search
        // lands on 9 and 7 goes in before it.
        const auto at = std::lower_bound(bars_.begin(), bars_.end(), bar);
        const bool listed = at != bars_.end() && *at == bar;
        const bool passes = test_(*song->bars[bar]);
        if (listed && !passes) bars_.erase(at);
        if (!listed && passes) bars_.insert(at, bar);
    }
    return bars_;
}

} // namespace cv
