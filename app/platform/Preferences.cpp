/*
 * The typed readers fetch through the virtual value() and give none for an absent or unusable
 * value, so the caller picks the default.
 */
#include "app/platform/Preferences.h"

namespace lockmere {

std::optional<QString> Preferences::string(const QString& key) const {
    auto v = value(key);
    if (!v || !v->canConvert<QString>())
        return std::nullopt;
    return v->toString();
}

std::optional<bool> Preferences::boolean(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    if (v->typeId() == QMetaType::Bool)
        return v->toBool();
    // The match is exact: "True" or "1" gives none.
    const QString s = v->toString();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> Preferences::integer(const QString& key) const {
    auto v = value(key);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // Parsed as text, so 42 and "42" both give 42, while "4.5" gives none.
    const qint64 n = v->toString().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

}  // namespace lockmere
