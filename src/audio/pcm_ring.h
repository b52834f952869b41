#pragma once
// A single-producer, single-consumer ring of 16-bit samples: the UI thread writes, the audio
// thread reads, neither waits for the other and neither allocates after construction.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cv {

class PcmRing {
  public:
    explicit PcmRing(std::size_t capacity) : data_(capacity) {}
    PcmRing(const PcmRing&) = delete;
    PcmRing& operator=(const PcmRing&) = delete;

    std::size_t capacity() const { return data_.size(); }
    // Samples written and not yet read; exact for the calling side, a lower bound for the other.
    std::size_t queued() const {
        return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }
    std::size_t space() const { return capacity() - queued(); }

    // Producer side: writes as many as fit and returns how many that was.
    std::size_t push(const std::int16_t* samples, std::size_t count);
    // Consumer side: reads up to `count` samples and returns how many it read.
    std::size_t pop(std::int16_t* out, std::size_t count);
    // Consumer side: drops everything queued.
    void drain() { read_.store(written_.load(std::memory_order_acquire), std::memory_order_release); }

  private:
    std::vector<std::int16_t> data_;
    // Counts since construction; the positions are these modulo the capacity.
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> read_{0};
};

} // namespace cv
