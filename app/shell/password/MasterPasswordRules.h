#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// The rules for a new master password (recovery reset and change of the master password), in
// their fixed order. A text that begins with "Empfehlung" is a hint; every other text blocks.
// Length counts UTF-16 code units as given (no trimming); the letter and digit classes are the
// plain ASCII ranges, so letters with umlauts count for neither case.
QStringList masterPasswordIssues(const QString& password);

bool isMasterPasswordHint(const QString& issue);

// The first issue that blocks, or none: what a form shows.
std::optional<QString> firstBlockingMasterPasswordIssue(const QString& password);

}  // namespace lockmere
