/*
 * Makes the random values of an OAuth login and the challenge derived from its verifier. The
 * overloads without an argument draw from secureRandom(); the others take the caller's source.
 */
#include "app/sync/oauth/Pkce.h"

#include "app/core/crypto/SecureRandom.h"

#include <QCryptographicHash>

namespace lockmere {

namespace {

QString draw(RandomSource& random, QLatin1StringView alphabet, int length) {
    QString out;
    out.reserve(length);
    // One independent draw per character, so repeats are allowed; uniform() must return an index
    // below the alphabet's size.
    for (int i = 0; i < length; ++i)
        out.append(alphabet.at(random.uniform(static_cast<std::uint32_t>(alphabet.size()))));
    return out;
}

}  // namespace

QString generatePkceVerifier(RandomSource& random) {
    return draw(random, QLatin1StringView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"), 64);
}

QString generatePkceVerifier() { return generatePkceVerifier(secureRandom()); }

QString generateOAuthState(RandomSource& random) {
    return draw(random, QLatin1StringView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), 32);
}

QString generateOAuthState() { return generateOAuthState(secureRandom()); }

QString pkceChallenge(const QString& verifier) {
    // The digest has 32 bytes: 30 become 40 characters and the last two become 3, with the one "="
    // left out.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace lockmere
