#pragma once

#include "app/core/model/FieldType.h"
#include "app/core/model/Json.h"

#include <QString>

#include <optional>

namespace lockmere {

// One custom field of an entry.
struct CustomField {
    QString label;
    QString value;
    bool hidden = false;
    FieldType type = FieldType::text;

    // Without an explicit `hidden`, password, pin and secret fields are hidden.
    static CustomField create(QString label, QString value, std::optional<bool> hidden = std::nullopt,
                              FieldType type = FieldType::text);

    Json toJson() const;
    static CustomField fromJson(const Json& json);

    bool operator==(const CustomField&) const = default;
};

}  // namespace lockmere
