/*
 * Advances one shared 48-bit state by multiply, add and mask; seed(1), for example, sets it to
 * 0x1330E.
 */
#include "engine/core/random.h"

namespace loom {

namespace {
constexpr uint64_t kMask = (1ULL << 48) - 1;
}

void Random::seed(uint32_t seed) { state_ = ((static_cast<uint64_t>(seed) << 16) | 0x330EULL) & kMask; }

long Random::next() {
    state_ = (state_ * 0x5DEECE66DULL + 0xBULL) & kMask;
    return static_cast<long>(state_ >> 17);
}

uint64_t Random::state() { return state_; }

}  // namespace loom
