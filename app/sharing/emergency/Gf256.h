#pragma once

#include <array>
#include <cstdint>

namespace lockmere::gf256 {

// Arithmetic in GF(2^8) with the AES reduction polynomial x^8 + x^4 + x^3 + x + 1 (0x11B).
// Addition is XOR. The tables are built once, on first use, and never change afterwards.

// exp[i] = 3^i; entries 255..511 repeat the first cycle so that exp[log a + log b] needs no modulo.
const std::array<std::uint8_t, 512>& expTable();
// log[exp[i]] = i for i = 0..254; log[0] is 0 and never used.
const std::array<std::uint8_t, 256>& logTable();

std::uint8_t mul(std::uint8_t a, std::uint8_t b);

}  // namespace lockmere::gf256
