/*
 * Turns a custom-fields text into a list of text fields. Text whose first significant character is
 * "[" is tried as a JSON list of objects; if that yields none, the same text is read again as
 * "label: value" lines. Only the JSON form can mark a field hidden.
 */
#include "app/integration/import/CustomFieldsText.h"

#include "app/core/model/Json.h"

#include <optional>

namespace lockmere {

namespace {

QString jsonText(const Json* value) {
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return json::toQString(value->get<std::string>());
    // Other values keep their JSON spelling: 5 gives "5", true gives "true".
    return json::toQString(value->dump());
}

std::optional<QList<CustomField>> fromJsonList(const QString& text) {
    try {
        const Json parsed = Json::parse(json::toStd(text));
        if (!parsed.is_array())
            return std::nullopt;
        QList<CustomField> fields;
        for (const Json& item : parsed) {
            // One item that is not an object rejects the whole list, so no partial result is
            // returned.
            if (!item.is_object())
                return std::nullopt;
            const auto member = [&](const char* key) -> const Json* {
                const auto it = item.find(key);
                return it == item.end() ? nullptr : &*it;
            };
            const Json* type = member("type");
            // The number 1 or the string "hidden" hides the field; the string "1" does not.
            const bool hidden = type && ((type->is_number() && type->get<double>() == 1.0) ||
                                         (type->is_string() && type->get<std::string>() == "hidden"));
            fields.append(CustomField{jsonText(member("name")), jsonText(member("value")), hidden, FieldType::text});
        }
        return fields;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool mayBeJsonList(const QString& text) {
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(0xFEFF))  // the parser skips a byte-order mark too
            return c == u'[';
    }
    return false;
}

}  // namespace

QList<CustomField> parseCustomFieldsText(const QString& text) {
    // Only a text that opens like a list is tried as JSON: a failed parse throws, and plain
    // "label: value" lines are the common case in large imports.
    if (mayBeJsonList(text)) {
        // An empty list "[]" counts as read and returns no fields.
        if (auto fields = fromJsonList(text))
            return *fields;
    }
    QList<CustomField> fields;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // The first colon splits, so "PIN: 12:34" gives "PIN" and "12:34"; a line with no colon or
        // a leading one is dropped.
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0)
            continue;
        fields.append(CustomField{line.left(colon).trimmed(), line.mid(colon + 1).trimmed(), false, FieldType::text});
    }
    return fields;
}

}  // namespace lockmere
