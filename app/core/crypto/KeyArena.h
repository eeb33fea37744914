#pragma once

#include <cstddef>

namespace lockmere::keyarena {

// Key-sized secrets (master, vault and session keys, derived sub-keys) are carved from pages of
// their own that are locked in RAM (never swapped) and left out of core dumps, where the system
// allows it. Larger buffers (payload text) stay on the ordinary heap.
constexpr std::size_t kSlotSize = 64;

// A zero-filled slot for `size` bytes, or nullptr when `size` is too large or no locked page can
// be had (the caller then uses the heap).
unsigned char* allocate(std::size_t size) noexcept;
// Gives a slot back; the caller has wiped it. False when `p` is not one of the arena's slots.
bool release(unsigned char* p) noexcept;

struct Stats {
    std::size_t pages = 0;
    std::size_t lockedPages = 0;
    std::size_t slotsInUse = 0;
};
Stats stats() noexcept;
// True when `p` lies in a page the system has locked in RAM.
bool isLocked(const unsigned char* p) noexcept;

}  // namespace lockmere::keyarena
