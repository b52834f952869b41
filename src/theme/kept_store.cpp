/*
 * Counts both kinds of forgetting in atomics shared by all threads; a cache compares its
 * generation with the one it last saw and clears itself when they differ.
 */
#include "theme/kept_store.h"

#include <atomic>

namespace cv {

namespace {
std::atomic<int> keptGeneration{0};
std::atomic<int> picturesForgotten{0};
} // namespace

void KeptStores::forgetAll() {
    keptGeneration.fetch_add(1, std::memory_order_relaxed);
}

void KeptStores::forgetPictures() {
    picturesForgotten.fetch_add(1, std::memory_order_relaxed);
}

int KeptStores::generation(KeptKind kind) {
    const int all = keptGeneration.load(std::memory_order_relaxed);
    // Either counter moves the sum, so pictures notice both calls.
    return kind == KeptKind::pictures ? all + picturesForgotten.load(std::memory_order_relaxed) : all;
}

} // namespace cv
