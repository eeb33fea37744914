#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace lockmere {

// One string field of a KeePass entry; protected values arrive decrypted. A field whose value
// element is missing has no value.
struct KdbxString {
    QString key;
    std::optional<QString> value;
};

// A KeePass entry as the import needs it: its string fields in stored order and two times.
// Older versions of the entry (its history) are not kept.
struct KdbxEntry {
    QList<KdbxString> strings;
    std::optional<qint64> creationTimeMs;
    std::optional<qint64> lastModificationTimeMs;

    // The value of the first field with `key`; none when absent or without value.
    std::optional<QString> string(const QString& key) const {
        for (const KdbxString& s : strings) {
            if (s.key == key)
                return s.value;
        }
        return std::nullopt;
    }
};

// A group of the database tree: its name, its entries and its subgroups in stored order.
struct KdbxGroup {
    QString name;
    QList<KdbxEntry> entries;
    std::vector<KdbxGroup> groups;
};

}  // namespace lockmere
