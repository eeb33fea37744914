/*
 * Converts a custom field to and from its JSON object; creating and reading share one rule that
 * derives a missing `hidden` from the field's type.
 */
#include "app/core/model/CustomField.h"

namespace lockmere {

CustomField CustomField::create(QString label, QString value, std::optional<bool> hidden, FieldType type) {
    return CustomField{std::move(label), std::move(value), hidden.value_or(hiddenByDefault(type)), type};
}

Json CustomField::toJson() const {
    Json j = Json::object();
    j["label"] = json::toStd(label);
    j["value"] = json::toStd(value);
    j["hidden"] = hidden;
    j["type"] = json::toStd(enumName(type));
    return j;
}

CustomField CustomField::fromJson(const Json& j) {
    CustomField f;
    f.label = json::optString(j, "label").value_or(QString());
    f.value = json::optString(j, "value").value_or(QString());
    const auto typeName = json::optString(j, "type");
    // A type name not in the enumeration reads as text instead of failing. This has to come before
    // `hidden`, whose default depends on it: {"type":"pin"} gives a hidden field.
    f.type = typeName ? enumFromName<FieldType>(*typeName).value_or(FieldType::text) : FieldType::text;
    f.hidden = json::optBool(j, "hidden").value_or(hiddenByDefault(f.type));
    return f;
}

}  // namespace lockmere
