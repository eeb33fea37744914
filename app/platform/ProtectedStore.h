#pragma once

#include <QString>

#include <qcorotask.h>

#include <optional>

namespace lockmere {

// Per-user protected storage for tokens and keys (the desktop's secret service).
// Every call is a job of the platform and therefore asynchronous; failures raise
// std::runtime_error with the platform's text.
class ProtectedStore {
public:
    virtual ~ProtectedStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

}  // namespace lockmere
