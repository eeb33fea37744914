#pragma once

#include <stdexcept>

namespace lockmere {

// A one-time code that cannot be computed: a secret that is not Base32 or decodes to nothing,
// or an unusable period. Screens show the code placeholder instead; the message carries no
// part of the secret.
class OtpCodeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lockmere
