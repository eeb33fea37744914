#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/crypto/SecureRandom.h"

#include <QString>

#include <cstdint>

namespace lockmere::emergency {

// The coefficients of the owner's sharing polynomials for one (key pair, vault, M, N).
// Threshold shares only combine when they lie on the same polynomials, so every contact of
// one vault must get a point of the same ones; fresh random coefficients per contact would
// leave any two contacts' shares unrelated. The coefficients are a keyed stream whose key
// only the owner can make: HKDF of the emergency private key with the vault id, M and N in
// the info, never anything a contact also knows (such as the shared secret). Stream block i
// is HMAC-SHA-256(seed, i as 4 bytes big-endian).
class OwnerCoefficientStream : public RandomSource {
public:
    OwnerCoefficientStream(const SecureBytes& ownerPrivateKey, const QString& vaultId, int m, int n);
    ~OwnerCoefficientStream() override;

    void fill(unsigned char* out, std::size_t size) override;

private:
    void nextBlock();

    SecureBytes seed_;
    SecureBytes block_;
    std::size_t used_ = 0;
    std::uint32_t counter_ = 0;
};

}  // namespace lockmere::emergency
