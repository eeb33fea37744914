#pragma once

#include "app/core/model/EnumNames.h"

namespace lockmere {

// The CSV export layouts the import understands, one per source program.
enum class CsvDialect { bitwarden, keepass, onePassword, googlePasswords, lastPass, protonPass };

template <>
struct EnumNames<CsvDialect> {
    static constexpr std::string_view type = "CsvDialect";
    static constexpr std::array<std::string_view, 6> values{"bitwarden",       "keepass",  "onePassword",
                                                            "googlePasswords", "lastPass", "protonPass"};
};

}  // namespace lockmere
