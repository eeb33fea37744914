#pragma once

#include <cstddef>

namespace lockmere {

// Overwrites the calling thread's stack below the caller (about `bytes`): a worker that derived
// or handled a key calls it before it returns, so that the stack, which the system hands to the
// next thread, keeps no copy.
void wipeStackBelow(std::size_t bytes = 64 * 1024) noexcept;

}  // namespace lockmere
