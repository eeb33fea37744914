/*
 * Answers the SyncBackend calls from public fields that a test fills beforehand and reads
 * afterwards. The metadata, upload and download calls go through enter(), which logs the call,
 * counts it as in flight and waits if a gate is set; leave() then lowers the count. Connecting,
 * disconnecting, the listing and the registry calls skip that path, so a closed gate does not hold
 * them.
 */
#pragma once

// An in-memory sync backend: vault texts by id, a registry, switches for failures, a gate
// that holds every call until released, and a record of the calls with their vault ids.

#include "app/core/errors/Exceptions.h"
#include "app/core/model/VaultFile.h"
#include "app/core/vault/Completion.h"
#include "app/sync/SyncBackend.h"

#include <QMap>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

namespace lockmere::test {

class FakeSyncBackend : public SyncBackend {
public:
    explicit FakeSyncBackend(SyncProvider provider = SyncProvider::tandrel) : provider_(provider) {}

    SyncProvider provider() const override { return provider_; }
    bool isConnected() const override { return connected; }
    QCoro::Task<void> connect() override {
        // Counts attempts, not successes: a connect that throws is included and leaves `connected`
        // as it was.
        ++connects;
        if (connectFailure)
            std::rethrow_exception(connectFailure);
        connected = true;
        co_return;
    }
    QCoro::Task<void> disconnect() override {
        connected = false;
        ++disconnects;
        co_return;
    }

    QCoro::Task<std::optional<RemoteSyncMeta>> fetchRemoteMeta(SyncTarget target) override {
        QString call = QStringLiteral("meta:") + target.vaultId;
        co_await enter(std::move(call));
        leave();
        // The override wins even for an id with no stored file. Otherwise the metadata is parsed
        // from the stored text, which must then be a valid vault file.
        if (metaOverride)
            co_return metaOverride;
        if (!files.contains(target.vaultId))
            co_return std::nullopt;
        const SyncMeta sync = VaultFile::parse(files.value(target.vaultId)).sync;
        co_return RemoteSyncMeta{sync.lastModified, sync.checksum, sync.deviceId};
    }
    QCoro::Task<void> uploadVault(SyncTarget target, QString fileText) override {
        QString call = QStringLiteral("upload:") + target.vaultId;
        co_await enter(std::move(call));
        // Lowered before the failure check, so an upload that throws does not leave the count
        // raised.
        leave();
        // A failed upload leaves `files` and `names` untouched, though its call is already in
        // `calls`.
        if (failure)
            std::rethrow_exception(failure);
        files.insert(target.vaultId, fileText);
        names.insert(target.vaultId, target.vaultName);
    }
    QCoro::Task<std::optional<QString>> downloadVault(SyncTarget target) override {
        QString call = QStringLiteral("download:") + target.vaultId;
        co_await enter(std::move(call));
        leave();
        if (!files.contains(target.vaultId))
            co_return std::nullopt;
        co_return files.value(target.vaultId);
    }
    QCoro::Task<void> uploadRegistry(QString registryJson) override {
        calls.append(QStringLiteral("uploadRegistry"));
        if (registryFailure)
            std::rethrow_exception(registryFailure);
        registry = registryJson;
        co_return;
    }
    QCoro::Task<std::optional<QString>> downloadRegistry() override {
        calls.append(QStringLiteral("downloadRegistry"));
        co_return registry;
    }
    QCoro::Task<QStringList> listVaults() override {
        calls.append(QStringLiteral("listVaults"));
        // QMap keeps its keys sorted, so the listing has a fixed order: "default" comes before
        // "x", whichever was inserted first.
        co_return files.keys();
    }

    // Holds every later call at its start until `open()`.
    void close() { gate = std::make_shared<Completion>(); }
    void open() {
        // Completing comes before the reset, so the calls already waiting go on and later ones
        // find no gate.
        if (gate)
            gate->complete();
        gate.reset();
    }

    SyncProvider provider_;
    bool connected = true;
    int connects = 0;
    int disconnects = 0;
    std::exception_ptr connectFailure;
    std::exception_ptr failure;
    std::exception_ptr registryFailure;
    std::optional<RemoteSyncMeta> metaOverride;
    QMap<QString, QString> files;
    QMap<QString, QString> names;
    std::optional<QString> registry;
    QStringList calls;
    int inFlight = 0;
    int mostInFlight = 0;
    std::shared_ptr<Completion> gate;

protected:
    void requireConnection() const override {
        if (!connected)
            throw TandrelCloudException(QStringLiteral("Nicht bei Tandrel Cloud angemeldet."));
    }

private:
    QCoro::Task<void> enter(QString call) {
        calls.append(call);
        ++inFlight;
        // Keeps the peak. Two uploads held at the gate raise both counters to 2; once both have
        // left, `inFlight` is 0 and this one is still 2.
        mostInFlight = std::max(mostInFlight, inFlight);
        // The local copy keeps the Completion alive while this call waits, because open() drops
        // the member's reference.
        if (std::shared_ptr<Completion> held = gate)
            co_await *held;
    }
    void leave() { --inFlight; }
};

}  // namespace lockmere::test
