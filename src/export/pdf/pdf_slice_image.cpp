/*
 * Wraps a block of large memory in a QImage without copying; the image hands the block to
 * freeLargeMemory when its last shared copy goes.
 */
#include "export/pdf/pdf_slice_image.h"

#include "platform/large_memory.h"

#include <cstdint>
#include <limits>

namespace cv {

QImage pdfSliceImage(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t bytesPerLine = std::size_t(width) * 4;
    // Dividing the limit keeps this test itself from overflowing; past it, the byte count below
    // fits.
    if (std::size_t(height) > std::size_t(std::numeric_limits<qsizetype>::max()) / bytesPerLine)
        return QImage(width, height, QImage::Format_RGB32);
    void* memory = largeMemory(bytesPerLine * std::size_t(height));
    if (!memory) return {};
    QImage image(static_cast<uchar*>(memory), width, height, qsizetype(bytesPerLine), QImage::Format_RGB32,
                 freeLargeMemory, memory);
    // A null image has not taken the memory over.
    if (image.isNull()) freeLargeMemory(memory);
    return image;
}

} // namespace cv
