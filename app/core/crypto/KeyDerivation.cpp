/*
 * Turns a password and its stored parameters into a key with Argon2id, off the calling thread
 * where possible. deriveKey packs its arguments into a map and tries a dedicated thread, then the
 * thread pool, then the calling thread; each route ends in deriveKeyNow, which validates, decodes
 * the salt, compares the memory with the machine's and calls argon2idRaw. A background attempt
 * leaves its key or exception in a shared Outcome, which the coroutine reads after its future has
 * finished. The parameter checks also stand alone, for vault files that are to be vetted before
 * they are stored.
 */
#include "app/core/crypto/KeyDerivation.h"

#include "app/core/crypto/Argon2Memory.h"
#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/StackWipe.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/errors/Exceptions.h"

#include <QDebug>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <argon2.h>
#include <openssl/crypto.h>
#include <pthread.h>
#include <qcorofuture.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcKeyDerivation, "lockmere.crypto")

namespace lockmere {

namespace {

// 16 MiB. The error texts in checkKdfParams spell out this minimum and the range 1-16 as literals,
// so a change here must be made there too.
constexpr qint64 kMinMemoryKiB = 16384;
constexpr qint64 kMaxParallelism = 16;
constexpr qint64 kMaxUint32 = std::numeric_limits<std::uint32_t>::max();

// Atomic because the test hook may set them on one thread while a derivation reads them on
// another.
std::atomic<bool> gFailWorkerThread{false};
std::atomic<bool> gFailThreadPool{false};

[[noreturn]] void invalid(const QString& message) {
    throw KeyDerivationException(message, KeyDerivationErrorReason::validationFailed);
}

[[noreturn]] void outOfMemory() {
    throw KeyDerivationException(
        QStringLiteral(
            "Nicht genug Speicher fuer Argon2id. Bitte weniger Apps geoeffnet haben oder KDF-Memory reduzieren."),
        KeyDerivationErrorReason::outOfMemory);
}

// The algorithm is tested again in checkKdfParams; testing it here as well makes a wrong algorithm
// win over an empty password when both apply.
void validate(const QString& password, const KdfParams& kdf) {
    if (kdf.algorithm != QLatin1String("argon2id"))
        invalid(QStringLiteral("Nicht unterstützter KDF-Algorithmus: ") + kdf.algorithm +
                QStringLiteral(". Nur argon2id wird unterstützt."));
    if (password.isEmpty())
        invalid(QStringLiteral("Master-Passwort darf nicht leer sein."));
    checkKdfParams(kdf);
}

}  // namespace

namespace {

// Shared by the general and the foreign limits, which differ in the two maxima passed in. The
// order matters: memory and iterations are capped one by one first, so the product cannot overflow
// 64 bits (at most 4,194,304 * 10,000). With the general limit of 33,554,432 KiB, 4 GiB of memory
// passes with 8 iterations and is refused with 9.
void checkKdfWork(const KdfParams& kdf, qint64 maxMemoryKiB, qint64 maxWorkKiB) {
    if (kdf.memory > maxMemoryKiB)
        invalid(QStringLiteral("KDF-Memory zu hoch: %1 KiB (Maximum: %2 KiB).").arg(kdf.memory).arg(maxMemoryKiB));
    if (kdf.iterations > kMaxKdfIterations)
        invalid(
            QStringLiteral("KDF-Iterationen zu hoch: %1 (Maximum: %2).").arg(kdf.iterations).arg(kMaxKdfIterations));
    if (kdf.memory * kdf.iterations > maxWorkKiB)
        invalid(QStringLiteral("KDF-Aufwand zu hoch: %1 KiB Speicher mal %2 Iterationen (Maximum: %3 KiB).")
                    .arg(kdf.memory)
                    .arg(kdf.iterations)
                    .arg(maxWorkKiB));
}

}  // namespace

void checkKdfParams(const KdfParams& kdf) {
    if (kdf.algorithm != QLatin1String("argon2id"))
        invalid(QStringLiteral("Nicht unterstützter KDF-Algorithmus: ") + kdf.algorithm +
                QStringLiteral(". Nur argon2id wird unterstützt."));
    if (kdf.memory < kMinMemoryKiB)
        invalid(QStringLiteral("KDF-Memory zu niedrig: %1 KiB (Minimum: 16384 KiB).").arg(kdf.memory));
    if (kdf.iterations < 1)
        invalid(QStringLiteral("KDF-Iterationen zu niedrig: %1 (Minimum: 1).").arg(kdf.iterations));
    // libargon2 takes 32-bit pass counts; a larger value from a foreign file must not wrap around.
    if (kdf.iterations > kMaxUint32)
        invalid(QStringLiteral("KDF-Iterationen zu hoch: %1 (Maximum: %2).").arg(kdf.iterations).arg(kMaxUint32));
    if (kdf.parallelism < 1 || kdf.parallelism > kMaxParallelism)
        invalid(QStringLiteral("KDF-Parallelismus ungueltig: %1 (erlaubt: 1-16).").arg(kdf.parallelism));
    checkKdfWork(kdf, kMaxKdfMemoryKiB, kMaxKdfWorkKiB);
}

// The general check runs first for the algorithm, the lower bounds and the parallelism, which
// checkKdfWork does not look at. The tighter work limit is 1,966,080 KiB: the default 65,536 KiB
// may ask for up to 30 passes, the largest permitted memory of 655,360 KiB for 3.
void checkForeignKdfParams(const KdfParams& kdf) {
    checkKdfParams(kdf);
    checkKdfWork(kdf, kMaxForeignKdfMemoryKiB, kMaxForeignKdfWorkKiB);
}

// Slots that are absent are skipped. The first slot outside the limits throws, so one excessive
// member entry refuses the whole file.
void checkForeignKdfParams(const VaultFile& file) {
    if (file.kdf)
        checkForeignKdfParams(*file.kdf);
    if (file.members) {
        for (const auto& [userId, member] : *file.members)
            checkForeignKdfParams(member.kdf);
    }
    if (file.recoveryKdf)
        checkForeignKdfParams(*file.recoveryKdf);
}

namespace {

// Memory the machine can give one derivation: its physical memory, and no more than
// libargon2's 32-bit memory argument can express.
qint64 memoryLimitKiB() {
    // An unknown size (0) must not turn into a limit of zero, which would refuse every derivation;
    // the 32-bit maximum stands in for it.
    const std::uint64_t physical = physicalMemoryKiB();
    const std::uint64_t limit = physical == 0 ? kMaxUint32 : std::min<std::uint64_t>(physical, kMaxUint32);
    return static_cast<qint64>(limit);
}

struct Outcome {
    std::optional<SecureBytes> key;
    std::exception_ptr error;

    // Catches everything, since an exception that escaped a thread's entry function would end the
    // process. It is kept and thrown again by take() on the awaiting side.
    void run(const QVariantMap& message) {
        try {
            key = deriveKeyFromMap(message);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // Call it once, after the background work has finished: the key is moved out, and nothing here
    // locks.
    SecureBytes take() {
        if (error)
            std::rethrow_exception(error);
        if (!key)
            throw std::runtime_error("Schlüsselableitung lieferte kein Ergebnis");
        return std::move(*key);
    }
};

// Rethrowing is the only way to reach the text of an exception_ptr; the second handler covers
// types not derived from std::exception.
QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unbekannter Fehler");
    }
}

// A thread on a stack that belongs to us. The derivation leaves key material on its thread's
// stack, also above the frame that could wipe below itself (the thread's start-up frames), and
// the system would hand a stack of its own to the next thread as it is. This one is zeroed
// (the pages that were used) and unmapped once the thread has ended.
class OwnStackThread {
public:
    // The work starts before the constructor returns, so work_ is set in the initialiser list and
    // the thread is created last. One page more than the stack size is mapped, and the stack is
    // handed over starting above it, because stacks grow down towards the guard page.
    explicit OwnStackThread(std::function<void()> work) : work_(std::move(work)) {
        const long page = sysconf(_SC_PAGESIZE);
        page_ = page > 0 ? static_cast<std::size_t>(page) : 4096;
        mapping_ = ::mmap(nullptr, kStackBytes + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping_ == MAP_FAILED)
            throw std::runtime_error("no memory for the worker stack");
        // The lowest page guards against an overflow.
        ::mprotect(mapping_, page_, PROT_NONE);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, static_cast<char*>(mapping_) + page_, kStackBytes);
        const int rc = pthread_create(&thread_, &attr, &OwnStackThread::entry, this);
        pthread_attr_destroy(&attr);
        // A constructor that throws gets no destructor call, so the mapping has to be released
        // here.
        if (rc != 0) {
            ::munmap(mapping_, kStackBytes + page_);
            throw std::runtime_error("worker thread could not be started");
        }
    }
    ~OwnStackThread() {
        // The join must come first: wiping or unmapping a stack still in use would crash its
        // thread.
        pthread_join(thread_, nullptr);
        unsigned char* stack = static_cast<unsigned char*>(mapping_) + page_;
        // One byte per page, rounded up: 8 MiB in 4,096-byte pages gives 2,048 entries. Bit 0
        // marks a page that is in RAM. Skipping the others avoids faulting in pages the thread
        // never touched; if mincore fails, the whole stack is wiped.
        std::vector<unsigned char> resident((kStackBytes + page_ - 1) / page_);
        const bool known = ::mincore(stack, kStackBytes, resident.data()) == 0;
        for (std::size_t i = 0; i < resident.size(); ++i) {
            if (!known || (resident[i] & 1))
                OPENSSL_cleanse(stack + i * page_, page_);
        }
        ::munmap(mapping_, kStackBytes + page_);
    }
    OwnStackThread(const OwnStackThread&) = delete;
    OwnStackThread& operator=(const OwnStackThread&) = delete;

private:
    static constexpr std::size_t kStackBytes = 8 * 1024 * 1024;
    // Static, because pthread_create takes a plain function pointer; the object itself travels as
    // the argument.
    static void* entry(void* self) {
        static_cast<OwnStackThread*>(self)->work_();
        return nullptr;
    }
    std::function<void()> work_;
    std::size_t page_ = 4096;
    void* mapping_ = nullptr;
    pthread_t thread_{};
};

// First mechanism: a thread of its own for this one derivation.
QCoro::Task<SecureBytes> deriveOnWorkerThread(QVariantMap message) {
    if (gFailWorkerThread)
        throw std::runtime_error("worker thread disabled for testing");
    // The worker's lambda shares ownership of both objects and holds its own copy of the message,
    // so it refers to nothing in the coroutine frame.
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    auto thread = std::make_unique<OwnStackThread>([outcome, promise, message] {
        outcome->run(message);
        promise->finish();
    });
    // The future finishes while the worker is still running its last lines. Only after the reset
    // below has joined it and cleaned its stack is the key passed on.
    co_await done;
    thread.reset();  // joins; the function has returned, only the thread's exit is left
    co_return outcome->take();
}

// Second mechanism: a task on the global thread pool.
QCoro::Task<SecureBytes> deriveOnThreadPool(QVariantMap message) {
    if (gFailThreadPool)
        throw std::runtime_error("thread pool disabled for testing");
    auto outcome = std::make_shared<Outcome>();
    // A pool thread lives on and its stack is reused, so the stack below this frame is wiped as
    // the task's last step, after a failed derivation too, since run() does not throw.
    QFuture<void> done = QtConcurrent::run(QThreadPool::globalInstance(), [outcome, message] {
        outcome->run(message);
        wipeStackBelow();
    });
    co_await done;
    co_return outcome->take();
}

}  // namespace

std::uint64_t physicalMemoryKiB() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Widened before multiplying, so a 32-bit long cannot overflow: 4,194,304 pages of 4,096 bytes
    // give 16,777,216 KiB, or 16 GiB.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) / 1024;
}

SecureBytes argon2idRaw(const SecureBytes& password, const QByteArray& salt, std::uint32_t memoryKiB,
                        std::uint32_t iterations, std::uint32_t parallelism, std::size_t tagLength) {
    SecureBytes tag(tagLength);
    // What argon2id_hash_raw does, with the memory in huge pages.
    QByteArray saltCopy = salt;
    // Zero-initialised, which leaves Argon2's optional secret and associated data empty. The
    // const_cast on the password is tolerable because the default flags do not ask the library to
    // clear its inputs.
    argon2_context context{};
    context.out = tag.data();
    context.outlen = static_cast<std::uint32_t>(tag.size());
    context.pwd = const_cast<std::uint8_t*>(password.data());
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = reinterpret_cast<std::uint8_t*>(saltCopy.data());
    context.saltlen = static_cast<std::uint32_t>(saltCopy.size());
    context.t_cost = iterations;
    context.m_cost = memoryKiB;
    // The lane count is part of the result, so it must match the stored parameters; the thread
    // count affects only the speed.
    context.lanes = parallelism;
    context.threads = parallelism;
    context.version = ARGON2_VERSION_NUMBER;
    context.flags = ARGON2_DEFAULT_FLAGS;
    context.allocate_cbk = allocateArgon2Memory;
    context.free_cbk = freeArgon2Memory;
    const int rc = argon2_ctx(&context, Argon2_id);
    // Kept apart from the other codes so that deriveKeyNow can report it as outOfMemory.
    if (rc == ARGON2_MEMORY_ALLOCATION_ERROR)
        throw std::bad_alloc();
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("Argon2id: ") + argon2_error_message(rc));
    return tag;
}

// Validation stands outside the try block, so its exceptions leave unchanged. Inside it, a
// malformed salt or a libargon2 error becomes a KeyDerivationException with the reason unknown.
SecureBytes deriveKeyNow(const QString& password, const KdfParams& kdf) {
    validate(password, kdf);
    try {
        const QByteArray salt = decodeBase64Strict(kdf.salt, "salt");
        // Refuse what the machine cannot provide instead of letting the allocation take the
        // process down.
        if (kdf.memory > memoryLimitKiB())
            outOfMemory();
        const SecureBytes passwordBytes = utf8Bytes(password);
        // The narrowing casts lose nothing: validate has already bounded all three values well
        // below 32 bits.
        return argon2idRaw(passwordBytes, salt, static_cast<std::uint32_t>(kdf.memory),
                           static_cast<std::uint32_t>(kdf.iterations), static_cast<std::uint32_t>(kdf.parallelism));
    } catch (const KeyDerivationException&) {
        // Lets the outOfMemory() exception thrown above through with its reason, ahead of the
        // general handler that would relabel it as unknown.
        throw;
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::exception& e) {
        throw KeyDerivationException(QStringLiteral("Schlüsselableitung fehlgeschlagen: ") + errorText(e),
                                     KeyDerivationErrorReason::unknown);
    }
}

QVariantMap kdfMessageMap(const QString& password, const KdfParams& kdf) {
    return QVariantMap{
        {QStringLiteral("password"), password},           {QStringLiteral("algorithm"), kdf.algorithm},
        {QStringLiteral("memory"), kdf.memory},           {QStringLiteral("iterations"), kdf.iterations},
        {QStringLiteral("parallelism"), kdf.parallelism}, {QStringLiteral("salt"), kdf.salt},
    };
}

SecureBytes deriveKeyFromMap(const QVariantMap& message) {
    // Both readers compare the stored type instead of converting: a missing key yields an invalid
    // QVariant, and a number sent as text would otherwise be converted silently. Either case
    // raises std::invalid_argument before any derivation starts.
    const auto text = [&](const char* key) {
        const QVariant v = message.value(QLatin1String(key));
        if (v.typeId() != QMetaType::QString)
            throw std::invalid_argument(std::string("KDF-Nachricht: \"") + key + "\" fehlt oder ist kein Text");
        return v.toString();
    };
    const auto integer = [&](const char* key) {
        const QVariant v = message.value(QLatin1String(key));
        if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int)
            throw std::invalid_argument(std::string("KDF-Nachricht: \"") + key + "\" fehlt oder ist keine Ganzzahl");
        return v.toLongLong();
    };
    KdfParams kdf;
    kdf.algorithm = text("algorithm");
    kdf.memory = integer("memory");
    kdf.iterations = integer("iterations");
    kdf.parallelism = integer("parallelism");
    kdf.salt = text("salt");
    return deriveKeyNow(text("password"), kdf);
}

// Takes its arguments by value because a coroutine outlives the full expression that called it,
// and the last fallback still needs them. Every failure leads to the next attempt, whatever its
// cause: an empty password is refused three times, quickly, and the caller sees the third
// exception.
QCoro::Task<SecureBytes> deriveKey(QString password, KdfParams kdf) {
    const QVariantMap message = kdfMessageMap(password, kdf);
    std::exception_ptr firstError;
    try {
        co_return co_await deriveOnWorkerThread(message);
    } catch (...) {
        // Only stored here, because co_await is not allowed inside a catch handler; the next
        // attempt has to start after it.
        firstError = std::current_exception();
    }
    qCDebug(lcKeyDerivation).noquote() << "deriveKey: worker thread failed, trying the thread pool:"
                                       << describe(firstError);
    std::exception_ptr secondError;
    try {
        co_return co_await deriveOnThreadPool(message);
    } catch (...) {
        secondError = std::current_exception();
    }
    qCDebug(lcKeyDerivation).noquote()
        << "deriveKey: both background mechanisms failed; deriving on the UI thread, which blocks it:"
        << describe(secondError);
    co_return deriveKeyNow(password, kdf);
}

// The settings hold for all later derivations until the next call. With both true, deriveKey goes
// straight to the calling thread.
void setDeriveKeyMechanismFailuresForTesting(bool workerThread, bool threadPool) {
    gFailWorkerThread = workerThread;
    gFailThreadPool = threadPool;
}

}  // namespace lockmere
