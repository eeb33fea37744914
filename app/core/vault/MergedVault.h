#pragma once

#include "app/core/model/SyncBase.h"

#include <QString>

namespace lockmere {

// A vault after a merge with another copy, as written.
struct MergedVault {
    QString fileJson;  // the written file
    SyncBase state;    // its entries and checksum
    int conflicts = 0;
};

}  // namespace lockmere
