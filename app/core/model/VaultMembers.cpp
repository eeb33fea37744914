/*
 * Keeps member slots in a list searched from front to back, which preserves their order at the
 * cost of linear lookups. Additions go through insertOrAssign, which looks the id up first, so an
 * id occurs at most once.
 */
#include "app/core/model/VaultMembers.h"

namespace lockmere {

const VaultMember* VaultMembers::find(const QString& userId) const {
    for (const auto& item : items_) {
        if (item.first == userId)
            return &item.second;
    }
    return nullptr;
}

// The pointer leads into the list itself: use it before the next insertion or removal, which may
// move or destroy the member.
VaultMember* VaultMembers::find(const QString& userId) {
    for (auto& item : items_) {
        if (item.first == userId)
            return &item.second;
    }
    return nullptr;
}

void VaultMembers::insertOrAssign(const QString& userId, VaultMember member) {
    if (VaultMember* existing = find(userId))
        *existing = std::move(member);
    else
        items_.append({userId, std::move(member)});
}

// Stopping at the first match is enough because ids are unique; an unknown id changes nothing and
// returns false.
bool VaultMembers::remove(const QString& userId) {
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_[i].first == userId) {
            items_.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList VaultMembers::userIds() const {
    QStringList ids;
    ids.reserve(items_.size());
    for (const auto& item : items_)
        ids.append(item.first);
    return ids;
}

Json VaultMembers::toJson() const {
    Json j = Json::object();
    for (const auto& [userId, member] : items_)
        j[json::toStd(userId)] = member.toJson();
    return j;
}

VaultMembers VaultMembers::fromJson(const Json& j) {
    VaultMembers members;
    for (const auto& [userId, member] : json::asObject(j, "members").items())
        members.insertOrAssign(json::toQString(userId), VaultMember::fromJson(json::asObject(member, "members")));
    return members;
}

}  // namespace lockmere
