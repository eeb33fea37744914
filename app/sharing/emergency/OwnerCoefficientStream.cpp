/*
 * Expands the owner's private key into a repeatable byte stream: the constructor derives the seed,
 * nextBlock turns seed and counter into 32 bytes, and fill hands them out in order. The position
 * carries over between fill calls, so equal polynomials need a new stream read from its start.
 */
#include "app/sharing/emergency/OwnerCoefficientStream.h"

#include "app/sharing/emergency/X25519Hkdf.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace lockmere::emergency {

namespace {

// Fixed at build time and distinct from the share-key labels: the seed must never equal a
// key that seals shares.
const QByteArray kSeedSalt = QByteArrayLiteral("lockmere-poly1");

// The separators keep M=1, N=23 apart from M=12, N=3. Any change to this text yields other
// polynomials, which no longer match shares already handed out.
QByteArray seedInfo(const QString& vaultId, int m, int n) {
    return QByteArrayLiteral("emergency-polynomial-v1|") + vaultId.toUtf8() + '|' + QByteArray::number(m) + '|' +
           QByteArray::number(n);
}

}  // namespace

// used_ starts at the block size, which marks the block as spent, so the first fill computes block
// 0.
OwnerCoefficientStream::OwnerCoefficientStream(const SecureBytes& ownerPrivateKey, const QString& vaultId, int m, int n)
    : seed_(hkdfSha256(ownerPrivateKey, kSeedSalt, seedInfo(vaultId, m, n), 32)), block_(32), used_(32) {}

OwnerCoefficientStream::~OwnerCoefficientStream() = default;  // both buffers wipe themselves

void OwnerCoefficientStream::nextBlock() {
    const unsigned char counter[4] = {static_cast<unsigned char>(counter_ >> 24),
                                      static_cast<unsigned char>(counter_ >> 16),
                                      static_cast<unsigned char>(counter_ >> 8), static_cast<unsigned char>(counter_)};
    ++counter_;
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), seed_.data(), static_cast<int>(seed_.size()), counter, sizeof counter, block_.data(),
              &length) ||
        length != 32)
        throw std::runtime_error("HMAC-SHA-256 failed");
    used_ = 0;
}

void OwnerCoefficientStream::fill(unsigned char* out, std::size_t size) {
    while (size > 0) {
        if (used_ == block_.size())
            nextBlock();
        // A first fill of 40 bytes takes 32 from block 0 and 8 from block 1; the next call goes on
        // at byte 8.
        const std::size_t take = std::min(size, block_.size() - used_);
        std::copy(block_.data() + used_, block_.data() + used_ + take, out);
        used_ += take;
        out += take;
        size -= take;
    }
}

}  // namespace lockmere::emergency
