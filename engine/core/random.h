#pragma once
// The process-wide generator of non-negative integers: a 48-bit linear congruential
// generator (the classic one: multiplier 0x5DEECE66D, increment 11), returning the
// high 31 bits. The game never seeds it; hosts may, for reproducible runs.

#include <cstdint>

namespace loom {

class Random {
public:
    static void seed(uint32_t seed);
    static long next();  // 0 .. 2^31 - 1
    static uint64_t state();

private:
    static inline uint64_t state_ = 0x1234ABCD330EULL;
};

}  // namespace loom
