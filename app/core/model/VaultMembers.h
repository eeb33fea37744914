#pragma once

#include "app/core/model/Json.h"
#include "app/core/model/VaultMember.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lockmere {

// Member slots of a shared vault by member user id, kept in insertion (file) order.
class VaultMembers {
public:
    using Item = std::pair<QString, VaultMember>;

    bool isEmpty() const { return items_.isEmpty(); }
    qsizetype size() const { return items_.size(); }
    bool contains(const QString& userId) const { return find(userId) != nullptr; }
    const VaultMember* find(const QString& userId) const;
    VaultMember* find(const QString& userId);
    // Replaces the member in place when the id is known, else appends it.
    void insertOrAssign(const QString& userId, VaultMember member);
    bool remove(const QString& userId);
    QStringList userIds() const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const QList<Item>& items() const { return items_; }

    Json toJson() const;
    static VaultMembers fromJson(const Json& json);  // an object of user id -> member object

    bool operator==(const VaultMembers&) const = default;

private:
    QList<Item> items_;
};

}  // namespace lockmere
