// What the entry detail screen shows and opens, decided without widgets.

#include "app/entries/detail/EntryDetailContent.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using S = DetailSection;

// The lists are compared with their order, so this also fixes the sequence on the screen, from
// header to footer.
TEST(EntryDetailContent, SectionsFollowWhatTheEntryHolds) {
    struct Case {
        const char* name;
        VaultEntry entry;
        QList<S> sections;
    };
    const CustomField field = CustomField::create(QStringLiteral("PIN"), QStringLiteral("1234"));
    // Password and notes are treated differently: a password that is set, even to an empty string,
    // gets its section, while notes need text. The first row leaves the password unset, and so has
    // no password section. Header and footer are there in every row.
    const Case cases[] = {
        {"title only", VaultEntry::create({.title = QStringLiteral("T")}), {S::header, S::footer}},
        {"empty password still shown, empty notes not",
         VaultEntry::create({.title = QStringLiteral("T"), .password = QString(), .notes = QString()}),
         {S::header, S::password, S::footer}},
        {"everything",
         VaultEntry::create({.title = QStringLiteral("T"),
                             .username = QStringLiteral("u"),
                             .password = QStringLiteral("p"),
                             .email = QStringLiteral("e"),
                             .website = QStringLiteral("w"),
                             .otp = TotpConfig{QStringLiteral("ABCD")},
                             .notes = QStringLiteral("n"),
                             .customFields = {field},
                             .tags = {QStringLiteral("t")}}),
         {S::header, S::tags, S::username, S::email, S::password, S::website, S::otp, S::notes, S::customFields,
          S::footer}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detailSections(c.entry), c.sections) << c.name;
}

TEST(EntryDetailContent, HiddenValuesShowAtMostTwentyBullets) {
    // The number of bullets is the length of the value, capped at 20: 30 characters give 20
    // bullets, 3 give 3, and an empty value gives none. The length of a longer value is thus not
    // given away.
    EXPECT_EQ(maskedText(QString(30, QLatin1Char('x')), kHiddenFieldMaxBullets), QString(20, QChar(0x2022)));
    EXPECT_EQ(maskedText(QStringLiteral("abc"), kHiddenFieldMaxBullets), QString(3, QChar(0x2022)));
    EXPECT_EQ(maskedText(QString(), kHiddenFieldMaxBullets), QString());
}

TEST(EntryDetailContent, OnlyVisibleLinkFieldsHaveAnOpenButton) {
    // The third member hides the value, and a hidden link gets no button even though its type
    // could be opened. A phone number counts as a link, a note does not.
    EXPECT_TRUE(customFieldHasOpenButton({QStringLiteral("l"), QStringLiteral("v"), false, FieldType::url}));
    EXPECT_FALSE(customFieldHasOpenButton({QStringLiteral("l"), QStringLiteral("v"), true, FieldType::url}));
    EXPECT_TRUE(customFieldHasOpenButton({QStringLiteral("l"), QStringLiteral("v"), false, FieldType::phone}));
    EXPECT_FALSE(customFieldHasOpenButton({QStringLiteral("l"), QStringLiteral("v"), false, FieldType::note}));
}

TEST(EntryDetailContent, LinksOpenOnlyHttpAsTypedAndEncodeMailAndPhone) {
    struct Case {
        FieldType type;
        const char* value;
        const char* link;  // nullptr: not opened as typed (an https link at most, or nothing)
    };
    const Case cases[] = {
        {FieldType::url, "example.de/login", "https://example.de/login"},
        {FieldType::url, "http://example.de", "http://example.de"},
        {FieldType::url, "https://example.de/a?b=c", "https://example.de/a?b=c"},
        {FieldType::url, "HTTP://example.de", nullptr},  // capital scheme: "https://" goes in front
        {FieldType::url, "javascript:alert(1)", nullptr},
        {FieldType::url, "file:///etc/passwd", nullptr},
        {FieldType::url, "httpevil.example", "https://httpevil.example"},
        {FieldType::email, "anna@example.de", "mailto:anna@example.de"},
        {FieldType::email, "anna@example.de?subject=x&body=y", "mailto:anna@example.de%3Fsubject%3Dx%26body%3Dy"},
        {FieldType::phone, "+49 30 1234", "tel:+49%2030%201234"},
        {FieldType::phone, "123;ext=9", "tel:123%3Bext%3D9"},
        {FieldType::text, "https://example.de", nullptr},
    };
    for (const Case& c : cases) {
        // The field is not hidden, so the type and the value alone decide what link comes out.
        const auto url = customFieldLink({QStringLiteral("l"), QString::fromUtf8(c.value), false, c.type});
        if (c.link) {
            ASSERT_TRUE(url.has_value()) << c.value;
            // The default form of toString() decodes escapes such as %20 for reading, so the
            // comparison asks for the fully encoded form.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.link)) << c.value;
        } else if (url) {
            // Whatever parses must still be an https link, never another scheme.
            EXPECT_EQ(url->scheme(), QStringLiteral("https")) << c.value;
        }
    }
}

TEST(EntryDetailContent, TitleConfirmationIgnoresCaseAndOuterSpaces) {
    // Only the outer spaces are dropped: "MeineBank" fails because the space inside the title has
    // to be typed.
    EXPECT_TRUE(titleConfirmationMatches(QStringLiteral("  meine BANK "), QStringLiteral("Meine Bank")));
    EXPECT_FALSE(titleConfirmationMatches(QStringLiteral("Meine Ban"), QStringLiteral("Meine Bank")));
    EXPECT_FALSE(titleConfirmationMatches(QStringLiteral("MeineBank"), QStringLiteral("Meine Bank")));
    // Both sides are trimmed, so a title of nothing but spaces is matched by an empty input.
    EXPECT_TRUE(titleConfirmationMatches(QString(), QStringLiteral("   ")));
}

TEST(EntryDetailContent, TimestampIsBuiltByHand) {
    // The date is built in local time and formatted in local time, so the expected text holds in
    // whatever time zone the test runs. Day, month, hour and minute are padded to two digits.
    const QDateTime local(QDate(2024, 3, 5), QTime(7, 9));
    EXPECT_EQ(formatEntryTimestamp(local.toMSecsSinceEpoch()), QStringLiteral("05.03.2024 07:09"));
    // The year is written without padding: 987 stays three digits long.
    const QDateTime late(QDate(987, 12, 31), QTime(23, 59));
    EXPECT_EQ(formatEntryTimestamp(late.toMSecsSinceEpoch()), QStringLiteral("31.12.987 23:59"));
}

}  // namespace
}  // namespace lockmere
