#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/crypto/SecureRandom.h"

#include <vector>

namespace lockmere::emergency {

// M-of-N threshold split of a byte string over GF(256). A share is the x-coordinate
// (1..255) followed by the values of the per-byte polynomials at x, so a 32-byte key gives
// 33-byte shares.
//
// Argument errors (std::invalid_argument), checked in this order: "Secret must not be empty.",
// "N must be 1..255, got <N>", "M must satisfy 1 <= M <= N (got M=<M>, N=<N>)".
//
// The M - 1 higher coefficients of each byte's polynomial come from `coefficients`. Shares of
// one secret only combine when they come from the same polynomials: enrolment therefore
// passes the owner's keyed stream (OwnerCoefficientStream), which gives every contact of one
// vault the same polynomials. Index i of the result holds the share with x = i + 1; the drawn
// coefficients are wiped before returning.
std::vector<SecureBytes> splitSecret(const SecureBytes& secret, int m, int n,
                                     RandomSource& coefficients = secureRandom());

// One byte x (1..255, else std::invalid_argument "Share x-coordinate must be 1..255, got <x>")
// followed by y.
SecureBytes encodeShare(int x, const SecureBytes& y);

}  // namespace lockmere::emergency
