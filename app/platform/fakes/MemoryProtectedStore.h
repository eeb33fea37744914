#pragma once

#include "app/platform/ProtectedStore.h"

#include <QMap>

#include <stdexcept>

namespace lockmere {

// In-memory protected store for tests; `failWith` makes every call fail with that text.
class MemoryProtectedStore final : public ProtectedStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        auto it = values.find(key);
        if (it == values.end())
            co_return std::nullopt;
        co_return std::optional<QString>(*it);  // a copy: QCoro would move out of the stored value
    }
    QCoro::Task<void> write(QString key, QString value) override {
        ++writes;
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        values[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        values.remove(key);
        co_return;
    }

    QMap<QString, QString> values;
    QString failWith;
    int reads = 0;
    int writes = 0;
};

}  // namespace lockmere
