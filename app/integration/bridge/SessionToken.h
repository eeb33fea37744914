#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QString>

#include <string_view>

namespace lockmere {

class RandomSource;

// The bridge's per-start session token: 32 random bytes as URL-safe base64 with padding (44
// characters). It is kept in a wiping buffer, compared in constant time and never logged.
class SessionToken {
public:
    SessionToken() = default;
    static SessionToken generate(RandomSource& random);

    bool isSet() const { return !text_.empty(); }
    // The 44 characters; for `.bridge_info` only (the caller wipes the copy).
    QString text() const;
    // Constant time in the token's length; false when no token is set.
    bool matches(std::string_view candidate) const;

private:
    SecureBytes text_;
};

}  // namespace lockmere
