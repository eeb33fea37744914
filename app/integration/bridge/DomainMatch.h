#pragma once

#include <QString>

namespace lockmere {

// The form in which hosts and requested domains are compared: lower case, one leading "www."
// removed.
QString normalizedDomain(const QString& domain);

// Whether an entry's host serves a requested domain: equal, the host a subdomain of the domain,
// or the domain a subdomain of the host, always at a label boundary ("badexample.com" is not
// "example.com"). An empty host matches nothing.
bool domainMatches(const QString& entryHost, const QString& domain);

}  // namespace lockmere
