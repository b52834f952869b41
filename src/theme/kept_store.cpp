#include "theme/kept_store.h"

#include <atomic>

namespace cv {

namespace {
std::atomic<int> keptGeneration{0};
} // namespace

void KeptStores::forgetAll() {
    keptGeneration.fetch_add(1, std::memory_order_relaxed);
}

int KeptStores::generation() {
    return keptGeneration.load(std::memory_order_relaxed);
}

} // namespace cv
