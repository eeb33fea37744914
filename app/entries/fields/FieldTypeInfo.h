#pragma once

#include "app/core/model/FieldType.h"

#include <QList>
#include <QString>

namespace lockmere {

// How the screens present one kind of custom field.
struct FieldTypeInfo {
    enum class Keyboard { text, url, email, phone, number, multiline };

    FieldType type;
    QString label;        // chip, type dialogs and the detail's badge
    QString description;  // the add sheet
    char16_t icon;
    QString valueHint;
    Keyboard keyboard;
    char16_t inputIcon;  // shown in front of the value input; 0 for none
    bool masksWhenHidden;
    bool isLink;  // opened from the detail screen (url, email, phone)
};

const FieldTypeInfo& fieldTypeInfo(FieldType type);
// Every type in the enumeration's order.
const QList<FieldType>& allFieldTypes();

}  // namespace lockmere
