#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"
#include "app/core/model/VaultFile.h"

#include <QString>
#include <QVariantMap>

#include <qcorotask.h>

#include <cstdint>

namespace lockmere {

// Argon2id (RFC 9106, version 0x13) password -> 32-byte key. All failures raise
// KeyDerivationException: validation first (algorithm, empty password, memory, iterations,
// parallelism), then salt decoding, the machine's memory and the computation itself.

// Work a file may ask for. This program writes far smaller parameters; a file from elsewhere
// (import, sync, restore, a shared vault) that asks for more would keep a core busy for hours
// or take the machine's memory, and is refused before any work starts.
inline constexpr qint64 kMaxKdfMemoryKiB = 4LL * 1024 * 1024;  // 4 GiB
inline constexpr qint64 kMaxKdfIterations = 10'000;
// Memory times passes, in KiB: about half a minute of Argon2 on one core.
inline constexpr qint64 kMaxKdfWorkKiB = 32LL * 1024 * 1024;

// The parameter checks of deriveKeyNow without a password: KeyDerivationException
// (validationFailed) when `kdf` is outside the limits above or libargon2's range.
void checkKdfParams(const KdfParams& kdf);

// This program writes the default parameters (64 MiB, 3 passes). A vault file that comes in from
// elsewhere (an import, a download from sync, a shared or company vault) may ask for about ten
// times that work and no more: beyond it each unlock attempt keeps the user waiting for minutes.
inline constexpr qint64 kMaxForeignKdfMemoryKiB = 10 * 65536;
inline constexpr qint64 kMaxForeignKdfWorkKiB = 10 * 65536 * 3;  // memory times passes

// checkKdfParams with the limits above for files from elsewhere; the same exception and texts.
void checkForeignKdfParams(const KdfParams& kdf);
// The same for every key slot of a vault file from elsewhere (its own, the members', recovery),
// to be called before such a file is stored.
void checkForeignKdfParams(const VaultFile& file);

// Computes on the calling thread.
SecureBytes deriveKeyNow(const QString& password, const KdfParams& kdf);

// The message map that crosses to a worker: password, algorithm, salt (texts) and memory,
// iterations, parallelism (integers).
QVariantMap kdfMessageMap(const QString& password, const KdfParams& kdf);
// Reads the six keys of the map (all required) and calls deriveKeyNow.
SecureBytes deriveKeyFromMap(const QVariantMap& message);

// Computes away from the calling thread: on a fresh worker thread, else on the global thread
// pool, else (with a log line) on the calling thread, which it then blocks. The caller gets
// the last attempt's result or exception.
QCoro::Task<SecureBytes> deriveKey(QString password, KdfParams kdf);

// The bare Argon2id primitive without the program's parameter rules (for known-answer checks).
// Throws std::runtime_error with libargon2's message on failure.
SecureBytes argon2idRaw(const SecureBytes& password, const QByteArray& salt, std::uint32_t memoryKiB,
                        std::uint32_t iterations, std::uint32_t parallelism, std::size_t tagLength = 32);

// Test hook: makes the first (worker thread) and/or second (thread pool) mechanism of
// deriveKey fail, so that the fallback chain can be exercised.
void setDeriveKeyMechanismFailuresForTesting(bool workerThread, bool threadPool);

// Physical memory of the machine in KiB (0 when unknown); key derivation refuses more.
std::uint64_t physicalMemoryKiB();

}  // namespace lockmere
