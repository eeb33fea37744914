#pragma once

#include "app/core/model/CustomField.h"

#include <QList>
#include <QString>

namespace lockmere {

// The "fields" cell of a Bitwarden export: a JSON list of {name, value, type} objects (type 1
// or "hidden" marks a hidden field), or else lines of "label: value". Every field is of type
// text.
QList<CustomField> parseCustomFieldsText(const QString& text);

}  // namespace lockmere
