#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/integration/import/ImportLimits.h"

#include <QString>

#include <optional>

namespace lockmere {

// The import limits counted one entry at a time, so that a reader can stop at the first entry
// beyond them instead of building every entry first.
class ImportBudget {
public:
    explicit ImportBudget(const ImportLimits& limits = {}, const VaultBeforeImport& vault = {});

    // Counts one more entry; none while the limits hold, otherwise the whole German message
    // ("Import zu groß: … Es wurde nichts importiert."). Once a limit is passed every later call
    // returns the same message.
    std::optional<QString> add(const VaultEntry& entry);

    qsizetype entries() const { return entries_; }

private:
    std::optional<QString> count(const QString& text);

    ImportLimits limits_;
    qsizetype entries_ = 0;
    qsizetype characters_ = 0;
    qsizetype customFields_ = 0;
    qint64 bytes_ = 0;
    std::optional<QString> problem_;
};

}  // namespace lockmere
