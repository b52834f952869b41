#pragma once
// The views registered with a scope, in the order they first registered, each with an entry. A view
// that registers again finds its entry through an index instead of a walk over all earlier views,
// and the entries of destroyed views are swept out only once they could make up half of the list:
// registering n views costs work in proportion to n, whatever was registered before.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <utility>
#include <vector>

namespace cv {

template <typename Entry> class ViewRegistry {
  public:
    struct Registered {
        QPointer<QObject> view;
        Entry entry;
    };

    // The entry of `view`, made (default) on its first registration; `view` must not be null.
    Entry& entryOf(QObject* view) {
        ++work_;
        const auto found = index_.constFind(view);
        // A live view at this address is this view; a dead one was an earlier object now gone.
        if (found != index_.cend() && registered_[found.value()].view)
            return registered_[found.value()].entry;
        if (registered_.size() >= 2 * liveAfterSweep_ + 16) sweep();
        index_.insert(view, registered_.size());
        registered_.push_back({view, Entry{}});
        return registered_.back().entry;
    }

    // The registrations still alive or not yet swept, in the order of first registration; a
    // caller that may cause registrations while walking them walks a copy.
    const std::vector<Registered>& all() const { return registered_; }

    int liveCount() const {
        int n = 0;
        for (const Registered& r : registered_)
            n += r.view ? 1 : 0;
        return n;
    }

    // Entries visited by registrations and sweeps since the registry was made: the work done.
    std::size_t work() const { return work_; }

  private:
    void sweep() {
        std::vector<Registered> kept;
        kept.reserve(registered_.size());
        index_.clear();
        for (Registered& r : registered_) {
            ++work_;
            if (!r.view) continue;
            index_.insert(r.view.data(), kept.size());
            kept.push_back(std::move(r));
        }
        registered_ = std::move(kept);
        liveAfterSweep_ = registered_.size();
    }

    std::vector<Registered> registered_;
    QHash<QObject*, std::size_t> index_;
    std::size_t liveAfterSweep_ = 0;
    std::size_t work_ = 0;
};

} // namespace cv
