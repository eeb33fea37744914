#pragma once

#include <cstddef>

namespace lockmere {

// Asks the system to back a large block (payload text, a list of 100,000 imported entries) with
// huge pages: writing it the first time then takes a few hundred page faults instead of tens of
// thousands, which on virtual machines cost more than the writing itself. Blocks under a few
// megabytes, and systems without the advice, are left as they are.
void adviseLargeBlock(void* block, std::size_t size) noexcept;

}  // namespace lockmere
