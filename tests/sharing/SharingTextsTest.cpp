// Role labels, expiry dates, invitation links and the QR code round trip.

#include "app/platform/Environment.h"
#include "app/platform/network/CloudConfig.h"
#include "app/sharing/InviteLink.h"
#include "app/sharing/SharingTexts.h"
#include "app/sharing/screen/InvitationQrCode.h"
#include "tests/support/Overrides.h"

#include <gtest/gtest.h>

using namespace lockmere;

// A missing role and an unknown one are kept apart: without a role the label is "Unbekannt", while
// a role that has no label, such as "admin", is shown as it came.
TEST(SharingTexts, RoleLabels) {
    EXPECT_EQ(roleLabel(QStringLiteral("owner")), "Besitzer");
    EXPECT_EQ(roleLabel(QStringLiteral("editor")), "Bearbeiter");
    EXPECT_EQ(roleLabel(QStringLiteral("viewer")), "Betrachter");
    EXPECT_EQ(roleLabel(std::nullopt), "Unbekannt");
    EXPECT_EQ(roleLabel(QStringLiteral("admin")), "admin");
}

TEST(SharingTexts, ExpiryShowsTheDateAsWritten) {
    // The date is taken from the text itself. One second before midnight UTC on 31 December 2027
    // is already 1 January 2028 in zones east of it, yet 31.12.2027 has to show. What is no valid
    // date, such as 30 February, comes back unchanged, and a missing value gives an empty text.
    const struct {
        std::optional<QString> expiresAt;
        const char* shown;
    } cases[] = {
        {QStringLiteral("2027-03-05T10:00:00Z"), "5.3.2027"},
        {QStringLiteral("2027-03-05T23:30:00+14:00"), "5.3.2027"},  // no move to local time
        {QStringLiteral("2027-12-31T23:59:59.123456Z"), "31.12.2027"},
        {QStringLiteral("2027-03-05"), "5.3.2027"},
        {QStringLiteral("2027-03-05T10:00:00"), "5.3.2027"},
        {QStringLiteral("2027-02-30T10:00:00Z"), "2027-02-30T10:00:00Z"},
        {QStringLiteral("morgen"), "morgen"},
        {QStringLiteral(""), ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatInvitationExpiry(c.expiresAt), QString::fromUtf8(c.shown))
            << c.expiresAt.value_or(QStringLiteral("<none>")).toStdString();
}

// An accepted vault keeps the shared vault's name unless the member already has one of that name.
TEST(SharingTexts, AcceptedVaultNamesAreToldApart) {
    const QString owner = QStringLiteral("anna@example.org");
    const QString fifty(50, QLatin1Char('x'));
    struct Case {
        std::optional<QString> shared;
        QStringList taken;
        QString owner;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("Familie"), {"Standard"}, owner, "Familie"},
        {QStringLiteral(" Familie "), {"Standard"}, owner, "Familie"},
        {QStringLiteral("Standard"), {"Standard"}, owner, "Standard (anna@example.org)"},
        {QStringLiteral("standard"), {"Standard"}, owner, "standard (anna@example.org)"},
        {QStringLiteral("Standard"), {"Standard", "Standard (anna@example.org)"}, owner, "Standard (2)"},
        {QStringLiteral("Standard"), {"Standard", "Standard (2)"}, QString(), "Standard (3)"},
        {std::nullopt, {"Standard"}, owner, "Geteilter Tresor"},
        {QStringLiteral("   "), {"Geteilter Tresor"}, owner, "Geteilter Tresor (anna@example.org)"},
        {fifty, {fifty}, owner, fifty.left(31) + " (anna@example.org)"},
        {fifty, {fifty}, QString(60, QLatin1Char('a')) + "@example.org", fifty.left(46) + " (2)"},
        {fifty + "yy", {}, owner, fifty},
    };
    for (const Case& c : cases) {
        const QString name = acceptedVaultName(c.shared, c.owner, c.taken, 50);
        EXPECT_EQ(name, c.name) << c.shared.value_or("<none>").toStdString();
        // The limit holds for the finished name, suffix included, so it is the name that gets cut
        // while the suffix stays whole.
        EXPECT_LE(name.size(), 50);
    }
}

class InviteLinks : public ::testing::Test {
protected:
    // Links are built from and checked against the host in the environment, so the tests here need
    // a known one in place before they start.
    void SetUp() override {
        CloudConfig config = CloudConfig::defaults();
        config.backendHost = QStringLiteral("cloud.example.org");
        Environment::current().cloud = config;
    }
};

TEST_F(InviteLinks, ScannedTextsGiveTheCodeOfOwnLinksOnly) {
    EXPECT_EQ(inviteLink(QStringLiteral("ABCD-EFGH-JKLM-NP23")),
              "https://cloud.example.org/invite/ABCD-EFGH-JKLM-NP23");
    // A scan gives the code of an own link and hands back other text unchanged, so a bare code can
    // be scanned too. Scheme and host have to match as a whole: http, another host or a longer
    // host that merely starts with the own name leave the text as it is. So does an own link with
    // nothing after /invite/.
    const struct {
        const char* scanned;
        const char* code;
    } cases[] = {
        {"https://cloud.example.org/invite/ABCD-EFGH-JKLM-NP23", "ABCD-EFGH-JKLM-NP23"},
        {"https://cloud.example.org/invite/ABCD-EFGH-JKLM-NP23/extra", "ABCD-EFGH-JKLM-NP23"},
        {"https://other.example.org/invite/ABCD-EFGH-JKLM-NP23",
         "https://other.example.org/invite/ABCD-EFGH-JKLM-NP23"},
        {"https://cloud.example.org.evil.test/invite/ABCD", "https://cloud.example.org.evil.test/invite/ABCD"},
        {"http://cloud.example.org/invite/ABCD-EFGH-JKLM-NP23", "http://cloud.example.org/invite/ABCD-EFGH-JKLM-NP23"},
        {"ABCD-EFGH-JKLM-NP23", "ABCD-EFGH-JKLM-NP23"},
        {"https://cloud.example.org/invite/", "https://cloud.example.org/invite/"},
        {"lockmere://invite/ABCD-EFGH-JKLM-NP23", "ABCD-EFGH-JKLM-NP23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invitationCodeFromScan(QString::fromUtf8(c.scanned)), QString::fromUtf8(c.code)) << c.scanned;
}

// The one parser of invitation links, which the deep-link router and the sharing screens take:
// both forms, and the links and codes it refuses.
TEST_F(InviteLinks, OpenedLinksMustCarryACodeOfTheRightForm) {
    // Stricter than the scan: what does not fit gives no value instead of the text itself, so even
    // a bare code is refused. The code must be four groups of four joined by hyphens, and it keeps
    // its letter case. A trailing slash, a query or a further path segment is dropped, but a
    // different port or a segment before /invite is not accepted. The host is compared without
    // regard to case.
    const struct {
        const char* link;
        std::optional<QString> code;
    } cases[] = {
        {"lockmere://invite/ABCD-EFGH-JKLM-NP23", QStringLiteral("ABCD-EFGH-JKLM-NP23")},
        {"lockmere://invite/ABCD-efgh-2345-WXYZ/", QStringLiteral("ABCD-efgh-2345-WXYZ")},
        {"lockmere://invite/ABCD-EFGH-2345-WXYZ?from=mail", QStringLiteral("ABCD-EFGH-2345-WXYZ")},
        {"https://cloud.example.org/invite/abcd-efgh-jklm-np23", QStringLiteral("abcd-efgh-jklm-np23")},
        {"https://CLOUD.example.org/invite/ABCD-EFGH-JKLM-NP23/extra", QStringLiteral("ABCD-EFGH-JKLM-NP23")},
        {"https://other.example.org/invite/ABCD-EFGH-JKLM-NP23", std::nullopt},
        {"https://cloud.example.org.evil.test/invite/ABCD-EFGH-JKLM-NP23", std::nullopt},
        {"https://cloud.example.org:8443/invite/ABCD-EFGH-JKLM-NP23", std::nullopt},
        {"http://cloud.example.org/invite/ABCD-EFGH-JKLM-NP23", std::nullopt},
        {"https://cloud.example.org/x/invite/ABCD-EFGH-JKLM-NP23", std::nullopt},
        {"https://cloud.example.org/invite", std::nullopt},
        {"lockmere://invite", std::nullopt},
        {"lockmere://invite/ABCD-EFGH", std::nullopt},
        {"lockmere://invite/ABCDEFGHJKLMNP23", std::nullopt},
        {"lockmere://invite/ABCD-EFGH-JKLM-NP2_", std::nullopt},
        {"lockmere://invite/ABCD-EFGH-JKLM-NP23-", std::nullopt},
        {"lockmere://invite/%20ABCD-EFGH-JKLM-NP23", std::nullopt},
        {"lockmere://invite/%C3%84BCD-EFGH-JKLM-NP23", std::nullopt},
        {"lockmere://invite/ABCD-EFGH-JKLM-NP23%27;x", std::nullopt},
        {"lockmere://elsewhere/ABCD-EFGH-JKLM-NP23", std::nullopt},
        {"lockmere://oauth/dropbox?code=1", std::nullopt},
        {"ABCD-EFGH-JKLM-NP23", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(invitationCodeFromLink(QString::fromUtf8(c.link)), c.code) << c.link;
}

TEST_F(InviteLinks, TheQrCodeOfALinkScansBackToTheCode) {
    for (const QString& code : {QStringLiteral("ABCD-EFGH-JKLM-NP23"), QStringLiteral("Z9Z9-2345-QRST-WXYZ")}) {
        // Goes the whole way of an invitation: code to link, link to picture, picture back to
        // text, text back to code.
        const QImage image = drawInvitationQrCode(inviteLink(code));
        ASSERT_EQ(image.size(), QSize(200, 200));
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));  // quiet zone
        const std::optional<QString> scanned = decodeQrCode(image);
        ASSERT_TRUE(scanned.has_value());
        EXPECT_EQ(invitationCodeFromScan(*scanned), code);
    }
    // An image without a code and a null image both have to end with no value rather than an
    // exception.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(decodeQrCode(blank).has_value());
    EXPECT_FALSE(decodeQrCode(QImage()).has_value());
}
