/*
 * Each call builds a QtKeychain job in its own coroutine frame, runs it through runJob until the
 * finished signal, and then reads the outcome from the job. A missing entry is a normal outcome
 * for read and remove; other errors become exceptions through fail.
 */
#include "app/platform/KeychainProtectedStore.h"

#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace lockmere {

namespace {

template <typename JobT>
QCoro::Task<void> runJob(JobT& job) {
    // The job is a local of the calling coroutine, which still reads its error and data after the
    // signal, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

[[noreturn]] void fail(const QKeychain::Job& job) {
    throw std::runtime_error(("Protected storage: " + job.errorString()).toStdString());
}

}  // namespace

KeychainProtectedStore::KeychainProtectedStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainProtectedStore::read(QString key) {
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        fail(job);
    co_return job.textData();
}

QCoro::Task<void> KeychainProtectedStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key);
    job.setTextData(value);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError)
        fail(job);
}

QCoro::Task<void> KeychainProtectedStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        fail(job);
}

}  // namespace lockmere
