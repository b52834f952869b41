/*
 * Both directions share two growing counters. Each side copies samples first and then publishes
 * its own counter with release, so the other side's acquire load sees finished copies.
 */
#include "audio/pcm_ring.h"

#include <algorithm>

namespace cv {

std::size_t PcmRing::push(const std::int16_t* samples, std::size_t count) {
    // A ring of capacity zero would make the modulo below divide by zero.
    if (data_.empty()) return 0;
    const std::size_t w = written_.load(std::memory_order_relaxed);
    const std::size_t r = read_.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, data_.size() - (w - r));
    const std::size_t at = w % data_.size();
    // With capacity 8, position 6 and n = 5, two samples go at the end and three at index 0.
    const std::size_t first = std::min(n, data_.size() - at);
    std::copy_n(samples, first, data_.data() + at);
    std::copy_n(samples + first, n - first, data_.data());
    written_.store(w + n, std::memory_order_release);
    return n;
}

std::size_t PcmRing::pop(std::int16_t* out, std::size_t count) {
    if (data_.empty()) return 0;
    const std::size_t r = read_.load(std::memory_order_relaxed);
    const std::size_t w = written_.load(std::memory_order_acquire);
    const std::size_t n = std::min(count, w - r);
    const std::size_t at = r % data_.size();
    const std::size_t first = std::min(n, data_.size() - at);
    std::copy_n(data_.data() + at, first, out);
    std::copy_n(data_.data(), n - first, out + first);
    read_.store(r + n, std::memory_order_release);
    return n;
}

} // namespace cv
