/*
 * Makes the session token from random bytes and compares candidates with it, keeping the text in a
 * SecureBytes buffer.
 */
#include "app/integration/bridge/SessionToken.h"

#include "app/core/crypto/SecureRandom.h"
#include "app/core/crypto/Wipe.h"

#include <openssl/crypto.h>

namespace lockmere {

SessionToken SessionToken::generate(RandomSource& random) {
    SecureBytes raw = random.bytes(32);
    QByteArray encoded = QByteArray::fromRawData(raw.chars(), qsizetype(raw.size()))
                             .toBase64(QByteArray::Base64UrlEncoding);  // padded: 44 characters
    SessionToken token;
    token.text_ = SecureBytes::fromByteArray(encoded);
    // `encoded` is an ordinary byte array and would otherwise leave the token's characters in
    // freed memory.
    wipe(encoded);
    return token;
}

QString SessionToken::text() const { return QString::fromLatin1(text_.chars(), qsizetype(text_.size())); }

bool SessionToken::matches(std::string_view candidate) const {
    // CRYPTO_memcmp reads the same length from both sides, so a shorter candidate must be refused
    // first. The empty check keeps an empty candidate from matching an unset token.
    if (text_.empty() || candidate.size() != text_.size())
        return false;
    return CRYPTO_memcmp(candidate.data(), text_.data(), text_.size()) == 0;
}

}  // namespace lockmere
