#pragma once
// The caches of what painting derives from fonts and colours (pictures, text outlines, measures):
// their bounds stand together here, and one registry empties them all when the fonts change, and the
// caches of pictures when the colour scheme changes. Each cache lives per thread (exports paint on
// threads of their own).

#include <QCache>
#include <utility>

namespace cv {

// The bound of each cache, in the unit its cost counts. Costs count what an entry holds, its key
// included: a song may name a chord with a long text, and a long fuzzing run repaints thousands of songs.
namespace kept_bounds {
// Pictures are keyed by their sub-pixel place, so a long scroll fills this with one-off pictures: it
// holds many windows' worth, and no more (a scroll from end to end of a long song grows the memory by
// about this bound).
inline constexpr qsizetype kPictureBytes = 12 << 20; // pictures blitted by the painters: inks, boxes
inline constexpr qsizetype kOutlineBytes = 24 << 20; // text outlines of the display lists
inline constexpr qsizetype kMeasureBytes = 4 << 20;  // measures and typeset chord names
inline constexpr qsizetype kShapeBytes = 4 << 20;    // dashed outlines of boxes
} // namespace kept_bounds

// What a cache's values are made of: only pictures hold colours; outlines, measures and shapes hold
// the fonts' and boxes' geometry, the same in every colour scheme.
enum class KeptKind { geometry, pictures };

// The registry of the caches: each compares the registry's generations at every use, so one call
// empties every cache of its kind in every thread.
class KeptStores {
  public:
    KeptStores() = delete;

    // Every cache empties itself at its next use. Called when fonts are registered.
    static void forgetAll();
    // The caches of pictures empty themselves at their next use: a switch of the colour scheme leaves
    // pictures of the old colours that would only take room.
    static void forgetPictures();
    // Grows with every forgetAll; with every forgetPictures too for a cache of `kind` pictures.
    static int generation(KeptKind kind = KeptKind::geometry);
};

// A bounded cache: the least recently used entries go when a new one would pass the bound.
template <class Key, class T> class KeptStore {
  public:
    explicit KeptStore(qsizetype bound, KeptKind kind = KeptKind::geometry) : cache_(bound), kind_(kind) {}

    // The kept value, or null. Valid until the next `keep` on this store.
    const T* find(const Key& key) {
        follow();
        return cache_.object(key);
    }

    // Keeps `value` at `cost`; null when the cost alone passes the bound (nothing kept then).
    const T* keep(const Key& key, T value, qsizetype cost) {
        follow();
        if (!cache_.insert(key, new T(std::move(value)), std::max<qsizetype>(1, cost))) return nullptr;
        return cache_.object(key);
    }

    qsizetype count() {
        follow();
        return cache_.count();
    }
    qsizetype cost() {
        follow();
        return cache_.totalCost();
    }

  private:
    void follow() {
        const int now = KeptStores::generation(kind_);
        if (now == generation_) return;
        cache_.clear();
        generation_ = now;
    }

    QCache<Key, T> cache_;
    KeptKind kind_;
    int generation_ = KeptStores::generation(kind_);
};

// What a text adds to the cost of an entry that holds it.
inline qsizetype keptCostOf(const QString& text) {
    return text.size() * qsizetype(sizeof(QChar));
}

// What an entry costs besides the bytes of its key and value: the cache's node and the key's header.
inline constexpr qsizetype kKeptEntryBytes = 96;

} // namespace cv
