#pragma once

#include "app/core/model/VaultEntryRef.h"

#include <QList>
#include <QSet>
#include <QString>

namespace lockmere {

// Ids of the entries whose password (present, not empty, compared exactly) occurs in two or
// more of `visibleEntries`. Derived afresh for every build of the list; never stored.
QSet<QString> reusedPasswordEntryIds(const QList<VaultEntryRef>& visibleEntries);
// The same among the entries of one vault.
QSet<QString> reusedPasswordEntryIds(const QList<VaultEntry>& entries);

}  // namespace lockmere
