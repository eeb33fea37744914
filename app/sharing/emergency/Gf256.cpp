/*
 * Multiplies bytes in GF(2^8) by adding logarithms; mul and both table accessors read the one pair
 * that tables() builds.
 */
#include "app/sharing/emergency/Gf256.h"

namespace lockmere::gf256 {

namespace {

struct Tables {
    std::array<std::uint8_t, 512> exp{};
    std::array<std::uint8_t, 256> log{};

    Tables() {
        exp[0] = 1;
        for (int i = 0; i < 254; ++i) {
            const std::uint8_t a = exp[i];
            std::uint8_t xtime = static_cast<std::uint8_t>(a << 1);
            if (a & 0x80)
                xtime ^= 0x1B;
            // Times 3 is xtime(a) ^ a, with 0x1B folding the lost top bit back in: 1, 3, 5, 15.
            exp[i + 1] = static_cast<std::uint8_t>(xtime ^ a);
        }
        for (int i = 255; i < 512; ++i)
            exp[i] = exp[i - 255];
        for (int i = 0; i < 255; ++i)
            log[exp[i]] = static_cast<std::uint8_t>(i);
    }
};

const Tables& tables() {
    static const Tables t;  // thread-safe one-time construction
    return t;
}

}  // namespace

const std::array<std::uint8_t, 512>& expTable() { return tables().exp; }
const std::array<std::uint8_t, 256>& logTable() { return tables().log; }

std::uint8_t mul(std::uint8_t a, std::uint8_t b) {
    // Zero has no logarithm.
    if (a == 0 || b == 0)
        return 0;
    const Tables& t = tables();
    // Each log is at most 254, so the index ends at 508. For mul(3, 5) it is 1 + 2, and exp[3] is
    // 15.
    return t.exp[t.log[a] + t.log[b]];
}

}  // namespace lockmere::gf256
