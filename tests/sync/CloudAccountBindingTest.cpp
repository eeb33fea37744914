// The account a device's vaults are bound to, as the preference keeps it: what the program
// writes reads back, and a damaged or oversized value binds nothing.

#include "app/sync/CloudAccountBinding.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Round-trips a binding through toText and fromText, then gives fromText a table of JSON texts and
// checks which ones yield a binding. The account must be a non-empty string and the held list, if
// present, a list of strings. A wrong type, too many held ids or too long a text makes the whole
// text unreadable rather than dropping the bad part.
TEST(CloudAccountBinding, WrittenValuesReadBackAndDamagedOnesBindNothing) {
    const CloudAccountBinding written{
        QStringLiteral("u1"), QStringLiteral("anna@example.org"), {QStringLiteral("v1"), QStringLiteral("v2")}};
    const std::optional<CloudAccountBinding> read = CloudAccountBinding::fromText(written.toText());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->account, written.account);
    EXPECT_EQ(read->email, written.email);
    EXPECT_EQ(read->heldVaultIds, written.heldVaultIds);
    EXPECT_TRUE(read->holds(QStringLiteral("v2")));
    EXPECT_FALSE(read->holds(QStringLiteral("v3")));

    // The loop includes its upper bound, so the list is one id longer than kMaxHeldVaults: a limit
    // of 3 would give v0 to v3, four ids.
    QStringList many;
    for (int i = 0; i <= CloudAccountBinding::kMaxHeldVaults; ++i)
        many << QStringLiteral("\"v%1\"").arg(i);
    struct Case {
        QString text;
        bool readable;
    };
    // In the last row the e-mail alone has kMaxTextLength characters, so the JSON around it takes
    // the text past that length.
    const Case cases[] = {
        {QStringLiteral(R"({"account":"u1"})"), true},
        {QStringLiteral(R"({"account":"u1","held":[]})"), true},
        {QStringLiteral(R"({})"), false},
        {QStringLiteral(R"({"account":""})"), false},
        {QStringLiteral(R"({"account":7})"), false},
        {QStringLiteral(R"({"account":"u1","held":"v1"})"), false},
        {QStringLiteral(R"({"account":"u1","held":[1]})"), false},
        {QStringLiteral(R"(["u1"])"), false},
        {QStringLiteral("{\"account\":"), false},
        {QStringLiteral(R"({"account":"u1","held":[%1]})").arg(many.join(QLatin1Char(','))), false},
        {QStringLiteral(R"({"account":"u1","email":"%1"})")
             .arg(QString(CloudAccountBinding::kMaxTextLength, QLatin1Char('a'))),
         false},
    };
    // The cut to 80 characters keeps the generated long texts from flooding a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(CloudAccountBinding::fromText(c.text).has_value(), c.readable) << c.text.left(80).toStdString();
}

}  // namespace
}  // namespace lockmere
