#pragma once

#include <cstddef>
#include <cstdint>

namespace lockmere {

// libargon2's allocation callbacks with the derivation's memory (64 MiB and more) in huge pages:
// its first pass otherwise spends a good part of its time in page faults. The library wipes the
// memory before it hands it back.
int allocateArgon2Memory(std::uint8_t** memory, std::size_t bytes);
void freeArgon2Memory(std::uint8_t* memory, std::size_t bytes);

}  // namespace lockmere
