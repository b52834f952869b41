#include "export/pdf/pdf_slice_image.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cv {

namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t kSliceHugePageBytes = std::size_t(2) << 20;

void freeSliceMemory(void* memory) {
    std::free(memory);
}
#endif

} // namespace

QImage pdfSliceImage(int width, int height) {
    if (width <= 0 || height <= 0) return {};
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::size_t bytesPerLine = std::size_t(width) * 4;
    const std::size_t limit = std::size_t(std::numeric_limits<qsizetype>::max()) - kSliceHugePageBytes;
    if (std::size_t(height) > limit / bytesPerLine) return QImage(width, height, QImage::Format_RGB32);
    // Whole huge pages, aligned to one, so that every page of the slice can be one.
    const std::size_t bytes = bytesPerLine * std::size_t(height);
    const std::size_t rounded = (bytes + kSliceHugePageBytes - 1) / kSliceHugePageBytes * kSliceHugePageBytes;
    void* memory = nullptr;
    if (posix_memalign(&memory, kSliceHugePageBytes, rounded) != 0 || !memory) return {};
    // Only advice: where the system has no huge pages to give, the memory comes as it is.
    madvise(memory, rounded, MADV_HUGEPAGE);
    QImage image(static_cast<uchar*>(memory), width, height, qsizetype(bytesPerLine), QImage::Format_RGB32,
                 freeSliceMemory, memory);
    // A null image has not taken the memory over.
    if (image.isNull()) std::free(memory);
    return image;
#else
    return QImage(width, height, QImage::Format_RGB32);
#endif
}

} // namespace cv
