// The custom-field editor's list operations.

#include "app/entries/fields/CustomFieldList.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Checks functions that take a list and a position and return the changed list, leaving the one
// passed in as it was. These three fields carry one-letter labels, so a whole order can be
// compared as a short text such as "BCA".
QList<CustomField> threeFields() {
    return {CustomField::create(QStringLiteral("A"), QStringLiteral("1")),
            CustomField::create(QStringLiteral("B"), QStringLiteral("2")),
            CustomField::create(QStringLiteral("C"), QStringLiteral("3"))};
}

// Joins the labels in list order, so a missing, repeated or moved field is visible at once.
QString labels(const QList<CustomField>& fields) {
    QString out;
    for (const CustomField& f : fields)
        out += f.label;
    return out;
}

TEST(CustomFieldList, AddUsesTheTypesHiddenDefault) {
    const QList<CustomField> withPin = addCustomField({}, FieldType::pin);
    ASSERT_EQ(withPin.size(), 1);
    EXPECT_EQ(withPin[0], (CustomField{QString(), QString(), true, FieldType::pin}));
    EXPECT_FALSE(addCustomField(withPin, FieldType::url).last().hidden);
    // Still two fields, not three: the add in the line before did not touch `withPin`.
    EXPECT_EQ(addCustomField(withPin, FieldType::url).size(), 2);
}

// The hidden flag follows the new type each time: `secret` turns it on and `url` turns it off
// again, while label and value stay.
TEST(CustomFieldList, ChangeTypeKeepsTextsAndResetsHidden) {
    QList<CustomField> fields = threeFields();
    fields = changeCustomFieldType(fields, 1, FieldType::secret);
    EXPECT_EQ(fields[1], (CustomField{QStringLiteral("B"), QStringLiteral("2"), true, FieldType::secret}));
    fields = changeCustomFieldType(fields, 1, FieldType::url);
    EXPECT_EQ(fields[1], (CustomField{QStringLiteral("B"), QStringLiteral("2"), false, FieldType::url}));
}

TEST(CustomFieldList, ReplaceAndRemove) {
    CustomField edited = threeFields()[1];
    edited.value = QStringLiteral("neu");
    EXPECT_EQ(replaceCustomField(threeFields(), 1, edited)[1].value, QStringLiteral("neu"));
    EXPECT_EQ(labels(removeCustomField(threeFields(), 1)), QStringLiteral("AC"));
    // A position outside the list is ignored and the list comes back whole.
    EXPECT_EQ(labels(removeCustomField(threeFields(), 7)), QStringLiteral("ABC"));
    // Empty fields stay in the list like any other.
    EXPECT_EQ(replaceCustomField(threeFields(), 0, CustomField{}).size(), 3);
}

// The target is a gap in the list as it stands before the move, so it drops by one when the field
// comes from above it. For 0 to 3, taking out A leaves "BC" and the target becomes 2, giving
// "BCA". For 2 to 0 nothing shifts.
TEST(CustomFieldList, ReorderCountsTheTargetBeforeRemoval) {
    struct Case {
        int from;
        int to;
        const char* order;
    };
    const Case cases[] = {
        {0, 3, "BCA"},                                // first below the last
        {2, 0, "CAB"},                                // last to the top
        {0, 2, "BAC"}, {1, 1, "ABC"}, {1, 2, "ABC"},  // dropping just below itself changes nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(reorderCustomFields(threeFields(), c.from, c.to)), QString::fromLatin1(c.order))
            << c.from << "->" << c.to;
}

}  // namespace
}  // namespace lockmere
