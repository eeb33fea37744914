#pragma once

#include <QString>

namespace lockmere {

class RandomSource;

// PKCE (S256) and the state of one OAuth login.

// 64 characters, each drawn uniformly from "A-Z a-z 0-9 - . _ ~".
QString generatePkceVerifier();
QString generatePkceVerifier(RandomSource& random);
// 32 characters, each drawn uniformly from "A-Z a-z 0-9".
QString generateOAuthState();
QString generateOAuthState(RandomSource& random);
// base64url(SHA-256(verifier)) without padding: 43 characters.
QString pkceChallenge(const QString& verifier);

}  // namespace lockmere
