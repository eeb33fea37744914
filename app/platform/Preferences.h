#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace lockmere {

// The persistent store of non-secret settings (theme, last vault, review counters, ...).
// Values are stored by key; readers must expect absent keys and values of the wrong type.
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<QVariant> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    bool contains(const QString& key) const { return value(key).has_value(); }
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;  // only real booleans or "true"/"false"
    std::optional<qint64> integer(const QString& key) const;
};

}  // namespace lockmere
