/*
 * Edits lists of custom fields by taking them by value and returning them, so the caller's list
 * stays as it was.
 */
#include "app/entries/fields/CustomFieldList.h"

#include <algorithm>

namespace lockmere {

namespace {

bool inRange(const QList<CustomField>& fields, int index) { return index >= 0 && index < fields.size(); }

}  // namespace

QList<CustomField> replaceCustomField(QList<CustomField> fields, int index, const CustomField& field) {
    if (inRange(fields, index))
        fields[index] = field;
    return fields;
}

QList<CustomField> removeCustomField(QList<CustomField> fields, int index) {
    if (inRange(fields, index))
        fields.removeAt(index);
    return fields;
}

QList<CustomField> changeCustomFieldType(QList<CustomField> fields, int index, FieldType type) {
    if (inRange(fields, index)) {
        fields[index].type = type;
        fields[index].hidden = hiddenByDefault(type);
    }
    return fields;
}

QList<CustomField> addCustomField(QList<CustomField> fields, FieldType type) {
    fields.append(CustomField::create(QString(), QString(), std::nullopt, type));
    return fields;
}

QList<CustomField> reorderCustomFields(QList<CustomField> fields, int oldIndex, int newIndex) {
    if (!inRange(fields, oldIndex))
        return fields;
    CustomField moved = fields.takeAt(oldIndex);
    // Taking the field out moved the later ones up by one. Moving A in A, B, C to 2 leaves B, C
    // and inserts at 1, giving B, A, C.
    if (newIndex > oldIndex)
        --newIndex;
    // The bound is the shortened list's size, which means append; a negative position becomes the
    // front.
    fields.insert(std::clamp(newIndex, 0, static_cast<int>(fields.size())), moved);
    return fields;
}

}  // namespace lockmere
