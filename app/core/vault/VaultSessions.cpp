/*
 * Keeps sessions in one vector, finds them by linear scan on the id, and moves them in and out
 * instead of copying.
 */
#include "app/core/vault/VaultSessions.h"

#include <algorithm>

namespace lockmere {

const VaultSession* VaultSessions::find(const QString& id) const {
    for (const auto& item : items_) {
        if (item.first == id)
            return &item.second;
    }
    return nullptr;
}

VaultSession* VaultSessions::find(const QString& id) {
    for (auto& item : items_) {
        if (item.first == id)
            return &item.second;
    }
    return nullptr;
}

QStringList VaultSessions::ids() const {
    QStringList result;
    for (const auto& item : items_)
        result.append(item.first);
    return result;
}

std::optional<VaultSession> VaultSessions::insertOrReplace(const QString& id, VaultSession session) {
    if (VaultSession* existing = find(id)) {
        // Moved out before the assignment below, which would otherwise overwrite the session the
        // caller gets back.
        std::optional<VaultSession> previous(std::move(*existing));
        *existing = std::move(session);
        return previous;
    }
    // Growth can reallocate the vector, so pointers from an earlier `find` may dangle after this.
    items_.emplace_back(id, std::move(session));
    return std::nullopt;
}

std::optional<VaultSession> VaultSessions::take(const QString& id) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.first == id; });
    if (it == items_.end())
        return std::nullopt;
    std::optional<VaultSession> taken(std::move(it->second));
    // Later sessions shift down one place: taking B from A, B, C leaves A, C in order.
    items_.erase(it);
    return taken;
}

std::vector<VaultSessions::Item> VaultSessions::takeAll() {
    std::vector<Item> all = std::move(items_);
    items_.clear();
    return all;
}

}  // namespace lockmere
