/*
 * Tests the rules that decide which saved logins a web page's domain gets and which origins may
 * connect, by direct calls without a running bridge. Host names are first brought to one
 * comparable form, and text that is no host name gives no value. One test states the expected
 * entries by hand, and another checks that the index gives the same result as applying the
 * matching rule to each entry in turn. The origin rule is tested on lists of header values.
 */
#include "app/core/model/EntryDomain.h"
#include "app/integration/bridge/BridgeEntryIndex.h"
#include "app/integration/bridge/DomainMatch.h"
#include "app/integration/bridge/OriginRule.h"

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

QList<VaultEntryRef> entriesFor(const QList<std::pair<QString, QString>>& idAndWebsite) {
    QList<VaultEntryRef> refs;
    for (const auto& [id, website] : idAndWebsite) {
        VaultEntry entry = VaultEntry::create({.id = id, .title = website});
        // An empty text leaves the website unset, which stands for an entry without one; the title
        // still holds the text as given.
        if (!website.isEmpty())
            entry.website = website;
        refs.append(VaultEntryRef{entry, QStringLiteral("v"), QStringLiteral("V"), false});
    }
    return refs;
}

}  // namespace

// What a browser asks for and which saved logins it gets: never one of another registrable
// domain, and nothing for what is no host name or is a public suffix.
TEST(DomainMatch, RequestedDomainsGetTheEntriesOfTheirSiteOnly) {
    // The list is a temporary, so the index has to keep the entries itself for the pointers from
    // matching to stay valid. Two of the sites are here to be refused: herokuapp.com is itself a
    // public suffix, and the name with a space is no host name.
    const BridgeEntryIndex index(entriesFor({
        {"ex", "https://example.com/login"},
        {"login", "login.example.com"},
        {"bad", "badexample.com"},
        {"bank", "https://www.bank.de"},
        {"alice", "https://alice.github.io/"},
        {"heroku", "https://herokuapp.com"},
        {"shop", "shop.co.uk"},
        {"buecher", "https://bücher.de"},
        {"muenchen", "xn--mnchen-3ya.de"},
        {"portal", "https://Portal.Example.org:8443/x"},
        {"router", "http://192.168.1.1:8080"},
        {"nas", "http://nas:5000"},
        {"odd", "exa mple.com"},
    }));
    struct Case {
        const char* domain;
        QStringList expected;
    };
    // Matching works up and down the tree but not sideways: example.com finds login.example.com
    // and the other way round, while other.example.com finds just ex. It stops at public suffixes,
    // so bob.github.io does not get alice's entry, and evil.herokuapp.com gets nothing although
    // its parent is saved. An IP address has no parent domains, which is why 168.1.1 does not find
    // 192.168.1.1.
    const Case cases[] = {
        // exact host, "www.", case, one trailing dot
        {"example.com", {"ex", "login"}},
        {"www.example.com", {"ex", "login"}},
        {"EXAMPLE.Com", {"ex", "login"}},
        {"example.com.", {"ex", "login"}},
        {"bank.de", {"bank"}},
        {"www.bank.de", {"bank"}},
        // subdomains of a saved site, and a saved subdomain asked for from its parent
        {"login.example.com", {"ex", "login"}},
        {"a.login.example.com", {"ex", "login"}},
        {"other.example.com", {"ex"}},
        {"online.bank.de", {"bank"}},
        {"portal.example.org", {"portal"}},
        {"example.org", {"portal"}},
        {"badexample.com", {"bad"}},
        // public suffixes and bare top-level domains belong to no one
        {"com", {}},
        {"org", {}},
        {"de", {}},
        {"co.uk", {}},
        {"uk", {}},
        {"github.io", {}},
        {"herokuapp.com", {}},
        // other sites under a public suffix
        {"alice.github.io", {"alice"}},
        {"x.alice.github.io", {"alice"}},
        {"bob.github.io", {}},
        {"evil.herokuapp.com", {}},
        {"shop.co.uk", {"shop"}},
        {"other.co.uk", {}},
        // not host names
        {"evil.net#.example.com", {}},
        {"evil.net/.example.com", {}},
        {"evil.net?.example.com", {}},
        {"evil.net\\.example.com", {}},
        {"user@example.com", {}},
        {"evil.net@example.com", {}},
        {"example.com:443", {}},
        {" example.com", {}},
        {"exa mple.com", {}},
        {"example..com", {}},
        {".example.com", {}},
        {"example.com..", {}},
        {"example.com.evil.net", {}},
        // internationalised names in either form
        {"xn--bcher-kva.de", {"buecher"}},
        {"bücher.de", {"buecher"}},
        {"BÜCHER.DE", {"buecher"}},
        {"www.xn--bcher-kva.de", {"buecher"}},
        {"shop.bücher.de", {"buecher"}},
        {"münchen.de", {"muenchen"}},
        {"xn--mnchen-3ya.de", {"muenchen"}},
        {"bucher.de", {}},
        // addresses and single names match only themselves
        {"192.168.1.1", {"router"}},
        {"168.1.1", {}},
        {"1.1", {}},
        {"nas", {"nas"}},
        {"x.nas", {}},
    };
    // Compares whole lists, so an extra entry, a duplicate or a changed order fails as well as a
    // missing one.
    for (const Case& c : cases) {
        QStringList found;
        for (const VaultEntryRef* ref : index.matching(QString::fromUtf8(c.domain)))
            found.append(ref->entry.id);
        EXPECT_EQ(found, c.expected) << c.domain;
    }
}

TEST(DomainMatch, ComparableHosts) {
    struct Case {
        const char* text;
        std::optional<QString> host;
    };
    const std::vector<Case> cases = {
        {"Login.Example.COM.", QString("login.example.com")},
        {"bücher.de", QString("xn--bcher-kva.de")},
        {"XN--BCHER-KVA.de", QString("xn--bcher-kva.de")},
        {"ｅｘａｍｐｌｅ.com", QString("example.com")},  // full-width letters are the same name
        {"my_host.example.com", QString("my_host.example.com")},
        {"192.168.001.001", QString("192.168.1.1")},
        {"[::1]", QString("::1")},
        {"::1", QString("::1")},
        {"256.1.1.1", std::nullopt},
        {"example.123", std::nullopt},
        {"", std::nullopt},
        {"-example.com", std::nullopt},
        {"example.com／evil", std::nullopt},
        {"evil.net#.example.com", std::nullopt},
        {"a.b:8080", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comparableHost(QString::fromUtf8(c.text)), c.host) << c.text;
    // Labels of up to 63 characters, names of up to 253.
    EXPECT_EQ(comparableHost(QString(63, u'a') + ".com"), QString(63, u'a') + ".com");
    EXPECT_EQ(comparableHost(QString(64, u'a') + ".com"), std::nullopt);
    // Each piece is 49 letters and a dot, so five make 250 characters, and 3 or 4 more give 253 or
    // 254. The labels stay below 63, which leaves the total length to decide.
    const QString label = QString(49, u'a') + u'.';
    EXPECT_TRUE(comparableHost(label.repeated(5) + QString(3, u'b')));  // 253 characters
    EXPECT_FALSE(comparableHost(label.repeated(5) + QString(4, u'b')));
}

// Guards the index against drifting away from the rule: whatever shortcut its lookup takes, the
// result must equal a plain pass over all entries. The rule's own correctness is not shown here,
// since both sides could be wrong in the same way; the expected lists in the first test cover
// that.
TEST(DomainMatch, TheIndexFindsWhatTheRuleFindsInEntryOrder) {
    // The position in this list becomes the entry's id. example.com appears twice, at 1 and 8, and
    // both have to be found, in that order. Broken and empty websites are mixed in to see that
    // they do not shift or hide the others.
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
                                  "exa mple.com",
                                  "shop.co.uk",
                                  "co.uk",
                                  "a.github.io",
                                  "github.io",
                                  "www.github.io",
                                  "https://bücher.de"};
    QList<VaultEntryRef> refs;
    for (qsizetype i = 0; i < websites.size(); ++i) {
        VaultEntry entry = VaultEntry::create({.id = QString::number(i), .title = websites[i]});
        if (!websites[i].isEmpty())
            entry.website = websites[i];
        refs.append(VaultEntryRef{entry, QStringLiteral("v"), QStringLiteral("V"), false});
    }
    const BridgeEntryIndex index(refs);
    ASSERT_EQ(refs.size(), websites.size());
    const QStringList domains = {"example.com",
                                 "www.example.com",
                                 "b.example.com",
                                 "x.a.b.example.com",
                                 "com",
                                 "org",
                                 "badexample.com",
                                 "example.org",
                                 "EXAMPLE.COM",
                                 "www.",
                                 "exa mple.com",
                                 "login.example.com.evil",
                                 "example",
                                 "a.example.org",
                                 "co.uk",
                                 "shop.co.uk",
                                 "github.io",
                                 "a.github.io",
                                 "xn--bcher-kva.de",
                                 "bücher.de"};
    for (const QString& domain : domains) {
        QStringList expected;
        for (const VaultEntryRef& r : refs) {
            // An entry whose website yields no host is skipped, so it cannot match a domain, not
            // even an equally broken one such as "exa mple.com".
            const std::optional<QString> host = entryDomain(r.entry);
            if (host && domainMatches(*host, domain))
                expected.append(r.entry.id);
        }
        QStringList found;
        for (const VaultEntryRef* r : index.matching(domain))
            found.append(r->entry.id);
        EXPECT_EQ(found, expected) << domain.toStdString();
    }
    // Ids start at 0, so "3" is the fourth website, and the title repeats its text. An id that no
    // entry has gives a null pointer, which callers must check before use.
    EXPECT_EQ(index.firstWithId("3")->entry.title, "badexample.com");
    EXPECT_EQ(index.firstWithId("99"), nullptr);
}

TEST(OriginRule, AllowedAndRefusedOrigins) {
    const QByteArray builtIn = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    struct Case {
        QList<QByteArray> origins;
        bool allowed;
    };
    // An empty list means that no Origin header was sent and is allowed; a list with one empty
    // value is not. For chrome-extension one fixed id is accepted, in lower case, while
    // moz-extension takes a UUID in either case. One trailing slash is allowed. The case ending in
    // a line break matters because a pattern closed with a plain $ would let it through.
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
