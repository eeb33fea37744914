#pragma once

#include "app/platform/ProtectedStore.h"

namespace lockmere {

// Protected storage through the desktop's secret service (QtKeychain). The plain-text
// fallback of QtKeychain stays off: without a secret service, calls fail.
class KeychainProtectedStore final : public ProtectedStore {
public:
    explicit KeychainProtectedStore(QString service = QStringLiteral("Lockmere"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString service_;
};

}  // namespace lockmere
