#pragma once
// The host's process-wide random numbers (namespace `rnd`: the host's name, `random`, is taken by the C
// library's random() here). One generator (64-bit Mersenne twister) serves the whole
// process, seeded with 0 at start; a RandomSeedSetter reseeds it for its lifetime and restores the
// generator's previous state when it ends, so a seeded run gives the same numbers every time. Thread-safe:
// draws are serialised; draws from several threads at once interleave in no fixed order.
#include <cstdint>
#include <memory>

namespace rnd {

// Uniform in [min, max); min when max <= min or a bound is not finite.
double getUniformDouble(double min, double max);
float getUniformFloat(float min, float max);

}  // namespace rnd

class RandomSeedSetter {
public:
    explicit RandomSeedSetter(unsigned seed);
    ~RandomSeedSetter();
    RandomSeedSetter(const RandomSeedSetter&) = delete;
    RandomSeedSetter& operator=(const RandomSeedSetter&) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
