#pragma once

#include "app/core/model/CustomField.h"
#include "app/core/model/FieldType.h"

#include <QList>

namespace lockmere {

// The custom-field editor's list operations. Each returns a changed copy of `fields`; the
// editor hands that copy to its owner. An index outside the list changes nothing.

QList<CustomField> replaceCustomField(QList<CustomField> fields, int index, const CustomField& field);
QList<CustomField> removeCustomField(QList<CustomField> fields, int index);
// Keeps label and value; `hidden` becomes the new type's default.
QList<CustomField> changeCustomFieldType(QList<CustomField> fields, int index, FieldType type);
// Appends an empty field of the type, hidden by the type's default.
QList<CustomField> addCustomField(QList<CustomField> fields, FieldType type);
// The drag result: `newIndex` counts positions before the removal, so moving the first of
// three fields to 3 puts it last.
QList<CustomField> reorderCustomFields(QList<CustomField> fields, int oldIndex, int newIndex);

}  // namespace lockmere
