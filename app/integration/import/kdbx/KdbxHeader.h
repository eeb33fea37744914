#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace lockmere {

enum class KdbxCipher { aes256, chacha20 };
enum class KdbxKdfKind { aesKdf, argon2d, argon2id };
// Ciphers of the protected values inside the XML (the file's own numbering).
enum class KdbxInnerStream : std::uint32_t { none = 0, salsa20 = 2, chacha20 = 3 };

// Limits of the key transformation a file may ask for. A database with more work or memory
// than this is refused before anything is computed or allocated.
inline constexpr std::uint64_t kMaxAesKdfRounds = 1'000'000'000;
inline constexpr std::uint64_t kMaxArgon2MemoryKiB = 4ULL * 1024 * 1024;  // 4 GiB
inline constexpr std::uint64_t kMaxArgon2Iterations = 10'000;
// Memory times passes, in KiB: about half a minute of Argon2 on one core.
inline constexpr std::uint64_t kMaxArgon2WorkKiB = 32ULL * 1024 * 1024;
inline constexpr std::uint32_t kMaxArgon2Parallelism = 64;

struct KdbxKdfParams {
    KdbxKdfKind kind = KdbxKdfKind::aesKdf;
    QByteArray seed;  // AES-KDF seed (32 bytes) or Argon2 salt
    std::uint64_t rounds = 0;
    std::uint64_t memoryKiB = 0;
    std::uint64_t iterations = 0;
    std::uint32_t parallelism = 0;
    std::uint32_t version = 0x13;
    QByteArray secret;
    QByteArray associatedData;
};

// The outer header of a KDBX 3.x or 4.x file, every value checked for length and range.
struct KdbxHeader {
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    KdbxCipher cipher = KdbxCipher::aes256;
    bool gzip = false;
    QByteArray masterSeed;    // 32 bytes
    QByteArray encryptionIv;  // 16 bytes (AES) or 12 bytes (ChaCha20)
    KdbxKdfParams kdf;
    // Version 3 only.
    QByteArray protectedStreamKey;
    QByteArray streamStartBytes;
    KdbxInnerStream innerStream = KdbxInnerStream::none;
    // Bytes from the start of the file through the end-of-header field.
    qsizetype length = 0;
};

// Reads and checks the outer header. For version 4 it also checks the SHA-256 of the header
// that follows it (the HMAC needs the key and is checked later). Throws KdbxReaderError.
KdbxHeader parseKdbxHeader(QByteArrayView file);

}  // namespace lockmere
