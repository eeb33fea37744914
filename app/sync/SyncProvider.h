#pragma once

#include "app/core/model/EnumNames.h"

namespace lockmere {

// Where vault files are synchronised to; stored by value name in `sync_active_provider`.
enum class SyncProvider { local, tandrel, dropbox, onedrive, gdrive };

template <>
struct EnumNames<SyncProvider> {
    static constexpr std::string_view type = "SyncProvider";
    static constexpr std::array<std::string_view, 5> values{"local", "tandrel", "dropbox", "onedrive", "gdrive"};
};

}  // namespace lockmere
