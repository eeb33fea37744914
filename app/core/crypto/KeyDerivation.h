#pragma once

#include "app/core/crypto/SecureBytes.h"
#include "app/core/model/KdfParams.h"

#include <QString>
#include <QVariantMap>

#include <qcorotask.h>

#include <cstdint>

namespace lockmere {

// Argon2id (RFC 9106, version 0x13) password -> 32-byte key. All failures raise
// KeyDerivationException: validation first (algorithm, empty password, memory, iterations,
// parallelism), then salt decoding, the machine's memory and the computation itself.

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
