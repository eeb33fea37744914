#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QString>

#include <array>
#include <cstddef>
#include <span>

namespace lockmere {

// The 24-word recovery code: 32 bytes of entropy plus an 8-bit SHA-256 checksum, written as
// 24 words of 11 bits each from the recovery word list (the standard English mnemonic
// encoding for 256 bits).

inline constexpr std::size_t kRecoveryEntropySize = 32;
inline constexpr int kRecoveryCodeWords = 24;

// A new code from 32 fresh random bytes.
QString generateRecoveryCode();

// The 24-word text of exactly 32 bytes; std::invalid_argument
// "Entropy must be exactly 32 bytes for 24-word recovery code." for any other length.
QString encodeRecoveryCode(const SecureBytes& entropy);

// Lower-cased, trimmed, every run of white space replaced by one blank.
QString normalizeRecoveryCode(const QString& text);

// The 32 bytes of a typed code. FormatException, checked in this order:
// "Recovery code must contain exactly 24 words.", "Unknown word in recovery code: \"<word>\""
// (the first unknown word), "Recovery code checksum is invalid.".
SecureBytes decodeRecoveryCode(const QString& text);

// True when decodeRecoveryCode accepts the text.
bool isRecoveryCodeValid(const QString& text);

// SHA-256 (FIPS 180-4) of a byte list.
std::array<unsigned char, 32> sha256Digest(std::span<const unsigned char> bytes);

}  // namespace lockmere
