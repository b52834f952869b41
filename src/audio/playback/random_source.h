#pragma once
// The uniform random numbers that humanise playback, behind an interface so tests can fix them.

#include <random>

namespace cv {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 1).
    virtual double nextDouble() = 0;
    // Uniform in [0, bound); 0 when bound is not positive.
    virtual int nextInt(int bound) = 0;
};

// The engine's generator: seeded from the system once, so every build differs.
class SystemRandomSource final : public RandomSource {
  public:
    SystemRandomSource() : engine_(std::random_device{}()) {}
    double nextDouble() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
    int nextInt(int bound) override {
        return bound <= 0 ? 0 : std::uniform_int_distribution<int>(0, bound - 1)(engine_);
    }

  private:
    std::mt19937_64 engine_;
};

} // namespace cv
