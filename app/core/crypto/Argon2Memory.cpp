/*
 * Gets libargon2's working memory from malloc, reports failure as the library's error code, and
 * advises the block before the derivation first touches it.
 */
#include "app/core/crypto/Argon2Memory.h"

#include "app/core/model/LargeBlocks.h"

#include <argon2.h>

#include <cstdlib>

namespace lockmere {

int allocateArgon2Memory(std::uint8_t** memory, std::size_t bytes) {
    *memory = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!*memory)
        return ARGON2_MEMORY_ALLOCATION_ERROR;
    adviseLargeBlock(*memory, bytes);
    return ARGON2_OK;
}

void freeArgon2Memory(std::uint8_t* memory, std::size_t) { std::free(memory); }

}  // namespace lockmere
