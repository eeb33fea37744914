/*
 * Runs one key transformation off the calling thread and hands back its key or its exception.
 * Inputs, result and error travel in one shared Outcome that the worker's lambda co-owns; the
 * caller reads the results only after the promise has finished, so no lock is needed.
 */
#include "app/integration/import/kdbx/KdbxKeyTransform.h"

#include "app/integration/import/kdbx/KdbxCrypto.h"

#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <qcorofuture.h>

#include <exception>
#include <memory>
#include <optional>

namespace lockmere {

namespace {

struct Outcome {
    KdbxKdfParams kdf;
    SecureBytes compositeKey;
    std::optional<SecureBytes> key;
    std::exception_ptr error;

    void run() {
        try {
            key = kdbxTransformKey(kdf, compositeKey);
        } catch (...) {
            error = std::current_exception();
        }
        // Cleared on success and on failure, as the composite key is not used again.
        compositeKey.clear();
    }
};

}  // namespace

QCoro::Task<SecureBytes> transformKdbxKeyInBackground(KdbxKdfParams kdf, SecureBytes compositeKey) {
    auto outcome = std::make_shared<Outcome>();
    outcome->kdf = std::move(kdf);
    outcome->compositeKey = std::move(compositeKey);
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    std::unique_ptr<QThread> thread(QThread::create([outcome, promise] {
        outcome->run();
        promise->finish();
    }));
    thread->setObjectName(QStringLiteral("lockmere-kdbx-kdf"));
    thread->start();
    // A very short run may already be over here, so a finished thread also counts as started.
    if (!thread->isRunning() && !thread->isFinished()) {
        qWarning().noquote() << "KDBX: no worker thread for the key transformation; computing on the UI thread";
        thread.reset();
        outcome->run();
    } else {
        co_await done;
        // Destroying a QThread that is still running would abort the program.
        thread->wait();  // the work has finished; only the thread's exit is left
    }
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->key);
}

}  // namespace lockmere
