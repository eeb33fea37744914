/*
 * Feeds a table of website values to entryDomain and checks the optional host it returns for
 * absent, blank, bare, full and malformed addresses.
 */
#include "app/core/model/EntryDomain.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lockmere;

TEST(EntryDomain, HostOfTheWebsite) {
    struct Case {
        std::optional<QString> website;
        // An empty text is not the same as nullopt: a blank website gives nullopt, while
        // "http//example.com" gives a host that is present but empty.
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {QString(""), std::nullopt},
        {QString("example.com"), QString("example.com")},
        {QString("https://Login.Example.com:8443/path?q=1"), QString("login.example.com")},
        {QString("http://example.org"), QString("example.org")},
        {QString("www.bank.de/login"), QString("www.bank.de")},
        {QString("http//example.com"), QString("")},         // starts with "http" but has no scheme: no host
        {QString("exa mple.com"), QString("exa mple.com")},  // not an address: the text itself
    };
    for (const Case& c : cases) {
        VaultEntry entry = VaultEntry::create({.title = "X"});
        entry.website = c.website;
        EXPECT_EQ(entryDomain(entry), c.expected) << (c.website ? c.website->toStdString() : "none");
    }
}
