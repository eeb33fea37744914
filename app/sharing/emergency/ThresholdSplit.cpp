/*
 * Splits a secret by making each byte the constant term of its own polynomial and evaluating all
 * of them at x = 1..N. splitSecret draws every coefficient in one request, computes one row of
 * values per x and lets encodeShare put x in front.
 */
#include "app/sharing/emergency/ThresholdSplit.h"

#include "app/sharing/emergency/Gf256.h"

#include <stdexcept>
#include <string>

namespace lockmere::emergency {

std::vector<SecureBytes> splitSecret(const SecureBytes& secret, int m, int n, RandomSource& coefficients) {
    if (secret.empty())
        throw std::invalid_argument("Secret must not be empty.");
    if (n < 1 || n > 255)
        throw std::invalid_argument("N must be 1..255, got " + std::to_string(n));
    if (m < 1 || m > n)
        throw std::invalid_argument("M must satisfy 1 <= M <= N (got M=" + std::to_string(m) +
                                    ", N=" + std::to_string(n) + ")");

    const std::size_t length = secret.size();
    // A 32-byte secret with M = 3 needs 2 * 32 = 64 coefficient bytes. With M = 1 none are drawn
    // and each share carries the secret itself.
    const std::size_t higher = static_cast<std::size_t>(m - 1);
    // Row j holds c1..c(M-1) of byte j's polynomial; c0 is secret[j].
    SecureBytes coefficientBytes(length * higher);
    // The row layout decides which stream byte becomes which coefficient; another order would turn
    // the same keyed stream into different polynomials.
    if (!coefficientBytes.empty())
        coefficients.fill(coefficientBytes.data(), coefficientBytes.size());

    std::vector<SecureBytes> shares;
    shares.reserve(static_cast<std::size_t>(n));
    SecureBytes y(length);
    // Starts at 1 because the polynomials' value at x = 0 is the secret.
    for (int x = 1; x <= n; ++x) {
        const auto px = static_cast<std::uint8_t>(x);
        for (std::size_t j = 0; j < length; ++j) {
            const unsigned char* row = coefficientBytes.data() + j * higher;
            std::uint8_t acc = 0;
            for (std::size_t k = higher; k >= 1; --k)  // Horner, highest coefficient first
                acc = static_cast<std::uint8_t>(gf256::mul(acc, px) ^ row[k - 1]);
            // With M = 2, c1 = 3, secret byte 7 and x = 5, the loop leaves acc = 3, and this step
            // gives mul(3, 5) ^ 7 = 15 ^ 7 = 8.
            acc = static_cast<std::uint8_t>(gf256::mul(acc, px) ^ secret[j]);
            y[j] = acc;
        }
        shares.push_back(encodeShare(x, y));
    }
    y.zeroFill();
    coefficientBytes.zeroFill();
    return shares;
}

SecureBytes encodeShare(int x, const SecureBytes& y) {
    if (x < 1 || x > 255)
        throw std::invalid_argument("Share x-coordinate must be 1..255, got " + std::to_string(x));
    SecureBytes share(y.size() + 1);
    share[0] = static_cast<unsigned char>(x);
    for (std::size_t i = 0; i < y.size(); ++i)
        share[i + 1] = y[i];
    return share;
}

}  // namespace lockmere::emergency
