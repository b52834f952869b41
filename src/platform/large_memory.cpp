#include "platform/large_memory.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cv {

void* largeMemory(std::size_t bytes) {
    if (bytes == 0) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
    if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes) return nullptr;
    // Whole huge pages, aligned to one, so that every page of it can be one.
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* memory = nullptr;
    if (posix_memalign(&memory, kHugePageBytes, rounded) != 0) return nullptr;
    // Only advice: where the system has no huge pages to give, the memory comes as it is.
    madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
#else
    return std::malloc(bytes);
#endif
}

void freeLargeMemory(void* memory) {
    std::free(memory);
}

} // namespace cv
