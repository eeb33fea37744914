#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// A host as the bridge and the autofill channel compare it.
struct SiteHost {
    // ASCII-compatible (punycode) form, lower case, without a trailing dot, one leading "www."
    // removed where the rest is still a site of its own.
    QString host;
    // The registrable domain the host lies in (the Public Suffix List's rule); for an address or
    // a single name outside the list (an intranet host) the host itself, which then matches only
    // itself.
    QString site;
};

// The host in the one form both sides use: ASCII-compatible (so "bücher.de" and
// "xn--bcher-kva.de" are the same), lower case, one trailing dot removed. None when the text is
// not a host name or an IP address: anything with a port, a path, a fragment, user info, blanks,
// an empty label or a label over 63 characters.
std::optional<QString> comparableHost(const QString& text);

// The comparable host with its site; none for what is no host name and for a public suffix or
// bare top-level domain ("com", "co.uk", "github.io"), which belongs to no one site.
std::optional<SiteHost> siteHost(const QString& text);

// Whether an entry's host serves a requested domain: both in one site, and equal, or one a
// subdomain of the other at a label boundary ("badexample.com" is not "example.com"). So
// "login.example.com" serves "example.com" and "a.login.example.com", but "alice.github.io"
// never serves "github.io", nor "herokuapp.com" "evil.herokuapp.com".
bool domainMatches(const SiteHost& entryHost, const SiteHost& domain);
bool domainMatches(const QString& entryHost, const QString& domain);

}  // namespace lockmere
