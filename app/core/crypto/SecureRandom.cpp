/*
 * Draws random bytes from OpenSSL and shapes them into secret buffers, plain byte arrays and
 * bounded integers. The helpers of RandomSource get their bytes through the virtual fill(), so a
 * substituted source drives them too. If RAND_bytes fails, an exception leaves the helper and no
 * partly filled result is returned.
 */
#include "app/core/crypto/SecureRandom.h"

#include <openssl/rand.h>

#include <limits>
#include <stdexcept>

namespace lockmere {

namespace {

class OpenSslRandom final : public RandomSource {
public:
    void fill(unsigned char* out, std::size_t size) override {
        while (size > 0) {
            // RAND_bytes takes an int length, so each round asks for at most 1 MiB.
            const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
            if (RAND_bytes(out, chunk) != 1)
                throw std::runtime_error("RAND_bytes failed");
            out += chunk;
            size -= static_cast<std::size_t>(chunk);
        }
    }
};

}  // namespace

SecureBytes RandomSource::bytes(std::size_t size) {
    SecureBytes out(size);
    if (size)
        fill(out.data(), size);
    return out;
}

QByteArray RandomSource::publicBytes(std::size_t size) {
    QByteArray out(static_cast<qsizetype>(size), '\0');
    if (size)
        fill(reinterpret_cast<unsigned char*>(out.data()), size);
    return out;
}

std::uint32_t RandomSource::uniform(std::uint32_t bound) {
    if (bound == 0)
        throw std::invalid_argument("uniform: bound must be positive");
    // Largest multiple of bound that fits; values at or above it are redrawn.
    const std::uint64_t range = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
    // For bound 10, range % bound is 6 and limit is 4294967290, so the top six values are redrawn.
    // A power of two gives limit = 2^32, which needs 64 bits.
    const std::uint64_t limit = range - (range % bound);
    for (;;) {
        std::uint32_t v = 0;
        fill(reinterpret_cast<unsigned char*>(&v), sizeof v);
        if (v < limit)
            return static_cast<std::uint32_t>(v % bound);
    }
}

RandomSource& secureRandom() {
    static OpenSslRandom instance;
    return instance;
}

}  // namespace lockmere
