#include "app/entries/otp/Hotp.h"

#include "app/entries/otp/OtpCodeException.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

namespace lockmere {

namespace {

const EVP_MD* digestOf(TotpHash hash) {
    switch (hash) {
        case TotpHash::sha256:
            return EVP_sha256();
        case TotpHash::sha512:
            return EVP_sha512();
        case TotpHash::sha1:
            break;
    }
    return EVP_sha1();
}

// A 31-bit value has at most 10 decimal digits; wider codes only gain leading zeros. The width
// is bounded so that a stored `digits` in the millions cannot make every refresh allocate
// megabytes.
constexpr qint64 kMaxCodeWidth = 64;

}  // namespace

QString hotpCode(const SecureBytes& key, std::uint64_t counter, qint64 digits, TotpHash hash) {
    if (key.empty())
        throw OtpCodeException("TOTP key is empty");

    unsigned char message[8];
    for (int i = 7; i >= 0; --i) {
        message[i] = static_cast<unsigned char>(counter & 0xFF);
        counter >>= 8;
    }

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (!HMAC(digestOf(hash), key.data(), static_cast<int>(key.size()), message, sizeof message, mac, &macLength) ||
        macLength < 20)
        throw OtpCodeException("HMAC failed");

    const unsigned offset = mac[macLength - 1] & 0x0F;
    const std::uint32_t value = (std::uint32_t{mac[offset]} & 0x7F) << 24 | std::uint32_t{mac[offset + 1]} << 16 |
                                std::uint32_t{mac[offset + 2]} << 8 | std::uint32_t{mac[offset + 3]};
    OPENSSL_cleanse(mac, sizeof mac);

    // 10^digits in 64 bits; from 10 digits on it exceeds every 31-bit value, so no modulo is needed.
    const qint64 modulusDigits = digits <= 0 ? 6 : digits;
    std::uint64_t code = value;
    if (modulusDigits < 10) {
        std::uint64_t modulus = 1;
        for (qint64 i = 0; i < modulusDigits; ++i)
            modulus *= 10;
        code %= modulus;
    }
    const int width = static_cast<int>(std::clamp<qint64>(digits, 0, kMaxCodeWidth));
    return QStringLiteral("%1").arg(code, width, 10, QChar(u'0'));
}

}  // namespace lockmere
