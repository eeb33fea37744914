#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace lockmere {

// A source of random bytes. The program has exactly one real one (`secureRandom()`);
// tests may pass their own to code that draws random values.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void fill(unsigned char* out, std::size_t size) = 0;

    SecureBytes bytes(std::size_t size);
    QByteArray publicBytes(std::size_t size);  // for values that are not secret (salts, nonces, ids)
    // Uniform integer in [0, bound) without modulo bias (rejection sampling). bound > 0.
    std::uint32_t uniform(std::uint32_t bound);
};

// The one cryptographically secure random source (OpenSSL RAND_bytes).
RandomSource& secureRandom();

}  // namespace lockmere
