/*
 * Pins down the plain functions behind the feedback form: the order of the types, the values sent
 * for them, the check of the text, and the version and device strings of a request.
 */
#include "app/shell/feedback/FeedbackType.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(FeedbackType, WireValuesAndOrder) {
    EXPECT_EQ(feedbackTypes(), (QList<FeedbackType>{FeedbackType::bug, FeedbackType::feature, FeedbackType::other}));
    EXPECT_EQ(feedbackTypeWireValue(FeedbackType::bug), QStringLiteral("bug"));
    EXPECT_EQ(feedbackTypeWireValue(FeedbackType::feature), QStringLiteral("feature"));
    EXPECT_EQ(feedbackTypeWireValue(FeedbackType::other), QStringLiteral("sonstiges"));
    // The label is for display and starts with a capital; the wire value does not.
    EXPECT_EQ(feedbackTypeLabel(FeedbackType::other), QStringLiteral("Sonstiges"));
}

TEST(FeedbackType, TextCheck) {
    const QString tooShort = QStringLiteral("Bitte gib etwas mehr Details an (min. 10 Zeichen).");
    const QString empty = QStringLiteral("Bitte beschreibe dein Feedback.");
    struct Case {
        QString text;
        // No value means that the text is accepted.
        std::optional<QString> error;
    };
    const Case cases[] = {
        {QString(), empty},
        {QStringLiteral(" \n\t  "), empty},
        {QStringLiteral("   123456789   "), tooShort},  // nine characters, blanks do not count
        {QStringLiteral("\n1234567890\n"), std::nullopt},
        {QStringLiteral("1234 67890"), std::nullopt},  // inner blanks do count
    };
    // The text is added to the failure message, as the rows have no names.
    for (const Case& c : cases)
        EXPECT_EQ(feedbackTextError(c.text), c.error) << c.text.toStdString();
}

TEST(FeedbackType, RequestValues) {
    // Version and build number are joined by a plus sign.
    EXPECT_EQ(feedbackAppVersion(QStringLiteral("1.4.2"), QStringLiteral("17")), QStringLiteral("1.4.2+17"));
    EXPECT_EQ(feedbackDeviceInfo(QStringLiteral("10.0.22631")), QStringLiteral("windows 10.0.22631"));
}

}  // namespace
}  // namespace lockmere
