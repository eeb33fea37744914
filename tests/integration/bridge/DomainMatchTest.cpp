#include "app/core/model/EntryDomain.h"
#include "app/integration/bridge/BridgeEntryIndex.h"
#include "app/integration/bridge/DomainMatch.h"
#include "app/integration/bridge/OriginRule.h"

#include <gtest/gtest.h>

using namespace lockmere;

TEST(DomainMatch, HostsAgainstRequestedDomains) {
    struct Case {
        const char* host;
        const char* domain;
        bool matches;
    };
    const Case cases[] = {
        {"login.example.com", "example.com", true},
        {"login.example.com", "www.example.com", true},
        {"login.example.com", "login.example.com", true},
        {"login.example.com", "a.login.example.com", true},
        {"login.example.com", "badexample.com", false},
        {"example.com", "badexample.com", false},
        {"badexample.com", "example.com", false},
        {"example.com", "example.com.evil.net", false},
        {"www.example.com", "example.com", true},
        {"Login.EXAMPLE.com", "example.COM", true},
        {"shopwww.example.com", "www.example.com", true},  // subdomain of example.com
        {"shopwww.example.com", "shop.example.com", false},
        {"www.www.example.com", "www.example.com", true},  // one "www." goes on each side
        {"", "example.com", false},
        {"com", "example.com", true},  // a parent domain matches, as the rule says
    };
    for (const Case& c : cases)
        EXPECT_EQ(domainMatches(QString::fromUtf8(c.host), QString::fromUtf8(c.domain)), c.matches)
            << c.host << " / " << c.domain;
}

TEST(DomainMatch, TheIndexFindsWhatTheRuleFindsInEntryOrder) {
    const QStringList websites = {"https://login.example.com/a",
                                  "example.com",
                                  "www.example.com",
                                  "badexample.com",
                                  "http//example.com",
                                  "",
                                  "https://a.b.example.com:8443",
                                  "EXAMPLE.org",
                                  "example.com",
                                  "shopwww.example.com",
                                  "http://www.",
                                  "exa mple.com"};
    QList<VaultEntryRef> refs;
    for (qsizetype i = 0; i < websites.size(); ++i) {
        VaultEntry entry = VaultEntry::create({.id = QString::number(i), .title = websites[i]});
        if (!websites[i].isEmpty())
            entry.website = websites[i];
        refs.append(VaultEntryRef{entry, QStringLiteral("v"), QStringLiteral("V"), false});
    }
    const BridgeEntryIndex index(refs);
    const QStringList domains = {"example.com",  "www.example.com",        "b.example.com", "x.a.b.example.com", "com",
                                 "org",          "badexample.com",         "example.org",   "EXAMPLE.COM",       "www.",
                                 "exa mple.com", "login.example.com.evil", "example"};
    for (const QString& domain : domains) {
        QStringList expected;
        for (const VaultEntryRef& r : refs) {
            const std::optional<QString> host = entryDomain(r.entry);
            if (host && domainMatches(*host, domain))
                expected.append(r.entry.id);
        }
        QStringList found;
        for (const VaultEntryRef* r : index.matching(domain))
            found.append(r->entry.id);
        EXPECT_EQ(found, expected) << domain.toStdString();
    }
    EXPECT_EQ(index.firstWithId("3")->entry.title, "badexample.com");
    EXPECT_EQ(index.firstWithId("99"), nullptr);
}

TEST(OriginRule, AllowedAndRefusedOrigins) {
    const QByteArray builtIn = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    struct Case {
        QList<QByteArray> origins;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {{}, true},
        {{builtIn}, true},
        {{builtIn + "/"}, true},
        {{builtIn + "//"}, false},
        {{"chrome-extension://bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}, false},
        {{builtIn + "x"}, false},
        {{"CHROME-EXTENSION://abcdefghijklmnopabcdefghijklmnop"}, false},
        {{"moz-extension://0a1b2c3d-4e5f-6789-abcd-ef0123456789"}, true},
        {{"moz-extension://0A1B2C3D-4E5F-6789-ABCD-EF0123456789/"}, true},
        {{"moz-extension://0a1b2c3d-4e5f-6789-abcd-ef012345678"}, false},
        {{"moz-extension://0a1b2c3d-4e5f-6789-abcd-ef0123456789.evil"}, false},
        {{"moz-extension://not-a-uuid"}, false},
        {{"moz-extension://0a1b2c3d-4e5f-6789-abcd-ef0123456789\n"}, false},
        {{"null"}, false},
        {{"http://localhost"}, false},
        {{"http://127.0.0.1:8080"}, false},
        {{""}, false},
        {{builtIn, builtIn}, false},  // duplicated header
        {{builtIn, "http://evil.example"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedOrigin(c.origins), c.allowed) << c.origins.join(" | ").toStdString();
}
