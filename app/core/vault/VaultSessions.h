#pragma once

#include "app/core/vault/VaultSession.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace lockmere {

// The background-unlocked vaults by vault id, in the order they were added (the order in which
// they are listed and synced). Replacing a session keeps its place.
class VaultSessions {
public:
    using Item = std::pair<QString, VaultSession>;

    bool isEmpty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    bool contains(const QString& id) const { return find(id) != nullptr; }
    const VaultSession* find(const QString& id) const;
    VaultSession* find(const QString& id);
    QStringList ids() const;

    // Stores the session; an existing session of that id is handed back (its owner wipes it).
    std::optional<VaultSession> insertOrReplace(const QString& id, VaultSession session);
    // Takes the session out; none when there is none.
    std::optional<VaultSession> take(const QString& id);
    // Takes every session out.
    std::vector<Item> takeAll();

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<Item> items_;
};

}  // namespace lockmere
