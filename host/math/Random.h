#pragma once
// The host's process-wide random numbers (namespace `rnd`: the host's name, `random`, is taken by the C
// library's random() here). One generator (64-bit Mersenne twister) serves the whole
// process, seeded with 0 at start; a RandomSeedSetter reseeds it for its lifetime and restores the
// generator's previous state when it ends, so a seeded run gives the same numbers every time. Thread-safe:
// draws are serialised; draws from several threads at once interleave in no fixed order.
//
// Keyed draws: while a KeyScope is open on a thread, that thread's draws come, without a lock, from a
// counter-based stream of (run key, item, number of the draw within the item): the same key and item give
// the same numbers on any thread, in any order of items. A parallel loop draws one run key from the process
// generator before it starts (newRunKey) and opens a KeyScope per item, so its result does not depend on the
// number of threads. Scopes nest; the inner one wins until it closes.
//
// Test hook: scriptDraws(values) makes the next draws of every distribution function (uniform, integer,
// normal) return the scripted values in order, whatever their arguments and keys; clearScriptedDraws drops
// what is left.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace rnd {

// Uniform in [min, max); min when max <= min or a bound is not finite.
double getUniformDouble(double min, double max);
float getUniformFloat(float min, float max);
// Uniform integer in [a, b], both ends included; a when b < a (the empty range gives its lower end).
int getUniformInt(int a, int b);

// A uniform double in [0, 1) (a scripted value is returned as it stands).
double getUnit();
// A uniform non-negative int, 0 .. INT32_MAX both included.
int getRandom();

// A double in [0, 1) with 53 random bits: from the thread's key stream inside a KeyScope, else from the
// process generator.
double getUnitDraw();

// A run key drawn from the process generator (one draw).
uint64_t newRunKey();

class KeyScope {
public:
    KeyScope(uint64_t runKey, uint64_t item);
    ~KeyScope();
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

private:
    uint64_t savedKey_;
    uint64_t savedItem_;
    uint64_t savedCounter_;
    bool savedActive_;
};

// Test hook (see above). Thread-safe.
void scriptDraws(const std::vector<double>& values);
void clearScriptedDraws();
// The next scripted value, if any: true and `value` set. For the distribution functions of the host.
bool takeScriptedDraw(double& value);
// Seed hook: every seed a RandomSeedSetter sets is recorded, in order, until cleared. Thread-safe.
std::vector<unsigned> recordedSeeds();
void clearRecordedSeeds();

// An instance form of the generator for engines that need their own reproducible stream: a 64-bit Mersenne
// twister seeded at construction, independent of the process generator, its seeding, key scopes and
// scripted draws. The same seed gives the same draws on every platform. Value type; not thread-safe.
class Generator {
public:
    explicit Generator(uint64_t seed = 0) : engine_(seed) {}
    void seed(uint64_t seed) { engine_.seed(seed); }
    // [0, 1) with 53 random bits.
    double getUnitDraw() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    // (0, 1): never 0, so it may feed an inverse cumulative distribution.
    double getOpenUnitDraw() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53; }
    // Uniform in [a, b], both ends included; a when b < a.
    int getUniformInt(int a, int b);

private:
    std::mt19937_64 engine_;
};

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
