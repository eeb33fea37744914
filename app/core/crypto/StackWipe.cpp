#include "app/core/crypto/StackWipe.h"

#include <openssl/crypto.h>

#include <alloca.h>

namespace lockmere {

[[gnu::noinline]] void wipeStackBelow(std::size_t bytes) noexcept {
    void* area = alloca(bytes);
    OPENSSL_cleanse(area, bytes);
    // Keeps the area (and the call) from being optimised away.
    asm volatile("" : : "r"(area) : "memory");
}

}  // namespace lockmere
