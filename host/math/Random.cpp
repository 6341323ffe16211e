/*
 * Process-wide random draws: one mutex-guarded 64-bit Mersenne twister seeded with 0, a
 * thread-local key state that replaces it with a lock-free counter-hashed stream while a KeyScope
 * is open, and a mutex-guarded queue of scripted values. Every public distribution function first
 * tries takeScriptedDraw, so scripted values bypass both the argument checks and the generators.
 * RandomSeedSetter logs its seed, then saves and reseeds the shared engine and puts the saved
 * state back when it ends.
 */
#include "host/math/Random.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <random>

namespace {

struct Generator {
    std::mutex lock;
    // Seeded with 0, so a process that never sets a seed still repeats the same sequence from run
    // to run.
    std::mt19937_64 engine{0};
};

Generator& generator() {
    // A function-local static is built on first use with thread-safe initialisation, so draws from
    // other static initialisers find it ready.
    static Generator instance;
    return instance;
}

struct Script {
    std::mutex lock;
    std::deque<double> values;
    // Lets takeScriptedDraw skip the mutex when nothing is scripted; it is stored only under the
    // lock.
    std::atomic<bool> armed{false};
};

Script& script() {
    static Script instance;
    return instance;
}

struct KeyState {
    bool active = false;
    uint64_t key = 0;
    uint64_t item = 0;
    uint64_t counter = 0;
};

// Per thread, so keyed draws take no lock; counter numbers the draws made within the current item.
thread_local KeyState keyState;

struct SeedLog {
    std::mutex lock;
    std::vector<unsigned> seeds;
};

SeedLog& seedLog() {
    static SeedLog instance;
    return instance;
}

// SplitMix64 finaliser: a bijective mix with full avalanche.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Keeps the top 53 bits and scales them by 2^-53, so the result lies in [0, 1 - 2^-53] and never
// reaches 1.
double toUnit(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

uint64_t processDraw() {
    Generator& g = generator();
    std::lock_guard<std::mutex> guard(g.lock);
    return g.engine();
}

}  // namespace

namespace rnd {

double getUnitDraw() {
    KeyState& s = keyState;
    // Draw n of an item depends only on (key, item, n); the counter is post-incremented, so the
    // first draw of a scope uses 0.
    if (s.active) return toUnit(mix(mix(s.key ^ mix(s.item)) + s.counter++));
    return toUnit(processDraw());
}

uint64_t newRunKey() { return processDraw(); }

KeyScope::KeyScope(uint64_t runKey, uint64_t item)
    : savedKey_(keyState.key),
      savedItem_(keyState.item),
      savedCounter_(keyState.counter),
      savedActive_(keyState.active) {
    // The counter restarts at 0, so reopening the same key and item replays the same numbers; the
    // saved fields let a nested scope hand back the outer position, counter included.
    keyState = KeyState{true, runKey, item, 0};
}

KeyScope::~KeyScope() { keyState = KeyState{savedActive_, savedKey_, savedItem_, savedCounter_}; }

void scriptDraws(const std::vector<double>& values) {
    Script& s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.values.insert(s.values.end(), values.begin(), values.end());
    s.armed.store(!s.values.empty(), std::memory_order_release);
}

void clearScriptedDraws() {
    Script& s = script();
    std::lock_guard<std::mutex> guard(s.lock);
    s.values.clear();
    s.armed.store(false, std::memory_order_release);
}

bool takeScriptedDraw(double& value) {
    Script& s = script();
    // Fast path without the lock; emptiness is checked again under the lock because another thread
    // may have taken the last value in between.
    if (!s.armed.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.values.empty()) return false;
    value = s.values.front();
    s.values.pop_front();
    if (s.values.empty()) s.armed.store(false, std::memory_order_release);
    return true;
}

double getUniformDouble(double min, double max) {
    double scripted = 0.0;
    if (takeScriptedDraw(scripted)) return scripted;
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return min;
    const double v = min + (max - min) * getUnitDraw();
    // min + (max - min)·u can round up to max; falling back to min keeps the result in [min, max).
    return v < max ? v : min;
}

float getUniformFloat(float min, float max) {
    double scripted = 0.0;
    if (takeScriptedDraw(scripted)) return static_cast<float>(scripted);
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min)) return min;
    const float v = static_cast<float>(min + (static_cast<double>(max) - min) * getUnitDraw());
    return v < max ? v : min;
}

int getUniformInt(int a, int b) {
    double scripted = 0.0;
    // A scripted value is truncated toward zero (2.9 gives 2, -2.9 gives -2) and is not held to
    // [a, b].
    if (takeScriptedDraw(scripted)) return static_cast<int>(scripted);
    if (b <= a) return a;
    // 64-bit span: a = INT32_MIN, b = INT32_MAX gives 2^32, which int cannot hold. For a = 1, b =
    // 6, span 6, u = 0.5 gives offset 3 and result 4; the clamp catches u·span rounding up to
    // span.
    const int64_t span = int64_t(b) - a + 1;
    int64_t offset = static_cast<int64_t>(getUnitDraw() * static_cast<double>(span));
    if (offset >= span) offset = span - 1;
    return static_cast<int>(a + offset);
}

double getUnit() {
    double scripted = 0.0;
    if (takeScriptedDraw(scripted)) return scripted;
    return getUnitDraw();
}

int getRandom() {
    double scripted = 0.0;
    if (takeScriptedDraw(scripted)) return static_cast<int>(scripted);
    // 31 of the 53 random bits of one unit draw.
    return static_cast<int>(getUnitDraw() * 2147483648.0);
}

int Generator::getUniformInt(int a, int b) {
    if (b <= a) return a;
    // The top 32 bits times a span of at most 2^32 stays below 2^64; shifting back gives 0 .. span
    // - 1 (span 6, top bits 2^31 gives offset 3).
    const uint64_t span = static_cast<uint64_t>(int64_t(b) - a) + 1;
    // Multiply-shift of the top 32 bits: unbiased enough for path shuffles and spans far below 2^32.
    const uint64_t offset = ((engine_() >> 32) * span) >> 32;
    return static_cast<int>(a + static_cast<int64_t>(offset));
}

std::vector<unsigned> recordedSeeds() {
    SeedLog& log = seedLog();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.seeds;
}

void clearRecordedSeeds() {
    SeedLog& log = seedLog();
    std::lock_guard<std::mutex> guard(log.lock);
    log.seeds.clear();
}

}  // namespace rnd

struct RandomSeedSetter::Saved {
    std::mt19937_64 engine;
};

RandomSeedSetter::RandomSeedSetter(unsigned seed) : saved_(std::make_unique<Saved>()) {
    {
        SeedLog& log = seedLog();
        std::lock_guard<std::mutex> guard(log.lock);
        // The seed is logged and the log lock released before the generator lock is taken, so the
        // two locks are never held together.
        log.seeds.push_back(seed);
    }
    Generator& g = generator();
    std::lock_guard<std::mutex> guard(g.lock);
    // The whole engine state is copied and put back by the destructor, so nested setters restore
    // correctly only when they end in reverse order of creation.
    saved_->engine = g.engine;
    g.engine.seed(seed);
}

RandomSeedSetter::~RandomSeedSetter() {
    Generator& g = generator();
    std::lock_guard<std::mutex> guard(g.lock);
    g.engine = saved_->engine;
}
