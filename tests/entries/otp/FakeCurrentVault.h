#pragma once

// An in-memory vault service for the OTP tab, generator tab and breach check tests: several
// vaults by id, one of them current, lockable. Every payload lives in its own heap object that
// is freed when it is replaced (a sync) or locked, so a screen that kept a pointer into it is
// caught by AddressSanitizer.

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/entries/otp/CurrentVaultSource.h"

#include <map>

#include <memory>

namespace lockmere::test {

class FakeCurrentVault : public CurrentVaultSource {
public:
    explicit FakeCurrentVault(VaultData data = VaultData::create(), const QString& id = QStringLiteral("vault-a")) {
        addVault(id, std::move(data));
        current_ = id;
    }

    void addVault(const QString& id, VaultData data) { vaults_[id] = std::make_unique<VaultData>(std::move(data)); }

    // Another vault becomes the current one.
    void switchTo(const QString& id) {
        current_ = id;
        emit changed();
    }
    // A sync replaces the current payload with a new object (the old one is freed).
    void replaceData(VaultData data) {
        vaults_[current_] = std::make_unique<VaultData>(std::move(data));
        emit changed();
    }
    // Locking drops every payload.
    void lock() {
        for (auto& [id, payload] : vaults_)
            payload.reset();
        emit changed();
    }

    VaultData* currentPayload() {
        auto it = vaults_.find(current_);
        return it == vaults_.end() ? nullptr : it->second.get();
    }
    const VaultData* vault(const QString& id) const {
        auto it = vaults_.find(id);
        return it == vaults_.end() ? nullptr : it->second.get();
    }

    const VaultData* data() const override { return vault(current_); }
    std::optional<QString> currentVaultId() const override {
        return current_.isEmpty() ? std::nullopt : std::optional<QString>(current_);
    }
    const GeneratorConfig* generatorSettings(const QString& vaultId) const override {
        const VaultData* payload = vaultId == current_ ? data() : nullptr;
        return payload ? &payload->settings.defaultGenerator : nullptr;
    }
    void setGeneratorSettings(const QString& vaultId, const GeneratorConfig& config) override {
        if (VaultData* payload = vaultId == current_ ? currentPayload() : nullptr)
            payload->settings.defaultGenerator = config;
    }
    void addGeneratorHistory(const GeneratorHistoryItem& item) override {
        VaultData* payload = currentPayload();
        if (!payload)
            throw vaultLockedError();
        ++historyWrites;
        payload->settings.generatorHistory.prepend(item);
        while (payload->settings.generatorHistory.size() > 20)
            payload->settings.generatorHistory.removeLast();
        emit changed();
    }
    void clearGeneratorHistory() override {
        VaultData* payload = currentPayload();
        if (!payload)
            throw vaultLockedError();
        payload->settings.generatorHistory.clear();
        emit changed();
    }

    int historyWrites = 0;

private:
    std::map<QString, std::unique_ptr<VaultData>> vaults_;
    QString current_;
};

}  // namespace lockmere::test
