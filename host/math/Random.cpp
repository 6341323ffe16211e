#include "host/math/Random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace {

struct Generator {
    std::mutex lock;
    std::mt19937_64 engine{0};
};

Generator& generator() {
    static Generator instance;
    return instance;
}

double unit() {
    Generator& g = generator();
    std::lock_guard<std::mutex> guard(g.lock);
    // 53 random bits: a double in [0, 1).
    return static_cast<double>(g.engine() >> 11) * 0x1.0p-53;
}

}  // namespace

namespace rnd {

double getUniformDouble(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return min;
    const double v = min + (max - min) * unit();
    return v < max ? v : min;
}

float getUniformFloat(float min, float max) {
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return min;
    const float v = static_cast<float>(getUniformDouble(min, max));
    return v < max ? v : min;
}

}  // namespace rnd

struct RandomSeedSetter::Saved {
    std::mt19937_64 engine;
};

RandomSeedSetter::RandomSeedSetter(unsigned seed) : saved_(std::make_unique<Saved>()) {
    Generator& g = generator();
    std::lock_guard<std::mutex> guard(g.lock);
    saved_->engine = g.engine;
    g.engine.seed(seed);
}

RandomSeedSetter::~RandomSeedSetter() {
    Generator& g = generator();
    std::lock_guard<std::mutex> guard(g.lock);
    g.engine = saved_->engine;
}
