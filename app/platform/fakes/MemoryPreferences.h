/*
 * Keeps preferences in a public map that a test can fill or inspect directly; a missing key reads
 * as nullopt, while a key stored with an invalid QVariant still counts as present.
 */
#pragma once

#include "app/platform/Preferences.h"

#include <QMap>

namespace lockmere {

// In-memory preferences for tests.
class MemoryPreferences final : public Preferences {
public:
    std::optional<QVariant> value(const QString& key) const override {
        auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return *it;
    }
    void setValue(const QString& key, const QVariant& value) override { values[key] = value; }
    void remove(const QString& key) override { values.remove(key); }

    QMap<QString, QVariant> values;
};

}  // namespace lockmere
