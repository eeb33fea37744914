#pragma once

#include "app/core/model/EnumNames.h"

namespace lockmere {

// Kinds of custom fields; stored in JSON by value name.
enum class FieldType { text, password, url, email, phone, date, pin, note, secret };

template <>
struct EnumNames<FieldType> {
    static constexpr std::string_view type = "FieldType";
    static constexpr std::array<std::string_view, 9> values{"text", "password", "url",  "email", "phone",
                                                            "date", "pin",      "note", "secret"};
};

// Fields of these types are hidden unless the creator says otherwise.
constexpr bool hiddenByDefault(FieldType type) {
    return type == FieldType::password || type == FieldType::pin || type == FieldType::secret;
}

}  // namespace lockmere
