#include "app/integration/bridge/DomainMatch.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

#include <libpsl.h>

#include <algorithm>

namespace lockmere {

namespace {

constexpr qsizetype kMaxHostLength = 253;
constexpr qsizetype kMaxLabelLength = 63;

// The list compiled into the library: no file is read, so every start judges hosts alike.
const psl_ctx_t* publicSuffixList() {
    static const psl_ctx_t* const list = psl_builtin();
    return list;
}

bool isLabelSuffix(const QString& longer, const QString& shorter) {
    return longer.size() > shorter.size() && longer.endsWith(shorter) &&
           longer.at(longer.size() - shorter.size() - 1) == u'.';
}

bool isHostCharacter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'; }

bool isDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A dotted IPv4 address in its usual form, as QHostAddress writes it; none otherwise.
std::optional<QString> ipv4(const QString& host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    for (const QString& part : parts)
        if (!isDigits(part) || part.size() > 3 || part.toInt() > 255)
            return std::nullopt;
    return QHostAddress(host).toString();
}

// An IPv6 address, bracketed as in an address or bare as QUrl gives the host.
std::optional<QString> ipv6(const QString& text) {
    QString bare = text;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    QHostAddress address;
    if (!bare.contains(u':') || !address.setAddress(bare) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    return address.toString();
}

QString registrableDomain(const QString& host) {
    const QByteArray ascii = host.toLatin1();
    const char* domain = psl_registrable_domain(publicSuffixList(), ascii.constData());
    return domain ? QString::fromLatin1(domain) : QString();
}

// Listed in the Public Suffix List itself; a single name it does not list (an intranet host)
// is not taken for one.
bool isPublicSuffix(const QString& host) {
    const QByteArray ascii = host.toLatin1();
    return psl_is_public_suffix2(publicSuffixList(), ascii.constData(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

}  // namespace

std::optional<QString> comparableHost(const QString& text) {
    if (text.isEmpty() || text.size() > 4 * kMaxHostLength)
        return std::nullopt;
    if (text.contains(u':'))
        return ipv6(text);
    // Unicode names go to their punycode form; the conversion also refuses what no host name
    // holds (blanks, "#", "/", "@", empty labels, hyphens at a label's ends).
    QString host = QString::fromLatin1(QUrl::toAce(text)).toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.isEmpty() || host.size() > kMaxHostLength)
        return std::nullopt;
    const QStringList labels = host.split(u'.');
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > kMaxLabelLength ||
            !std::all_of(label.begin(), label.end(), isHostCharacter))
            return std::nullopt;
    }
    // A numeric last label is an address or nothing: no top-level domain is a number.
    if (isDigits(labels.last()))
        return ipv4(host);
    return host;
}

std::optional<SiteHost> siteHost(const QString& text) {
    std::optional<QString> host = comparableHost(text);
    if (!host)
        return std::nullopt;
    if (host->contains(u':') || isDigits(host->section(u'.', -1)))
        return SiteHost{*host, *host};
    // "www.example.com" is "example.com", but "www.github.io" stays a site of its own.
    if (host->startsWith(QLatin1String("www.")) && !registrableDomain(host->mid(4)).isEmpty())
        host->remove(0, 4);
    if (isPublicSuffix(*host))
        return std::nullopt;
    QString site = registrableDomain(*host);
    if (site.isEmpty())
        site = *host;
    return SiteHost{*host, site};
}

bool domainMatches(const SiteHost& entryHost, const SiteHost& domain) {
    if (entryHost.site != domain.site)
        return false;
    return entryHost.host == domain.host || isLabelSuffix(entryHost.host, domain.host) ||
           isLabelSuffix(domain.host, entryHost.host);
}

bool domainMatches(const QString& entryHost, const QString& domain) {
    const std::optional<SiteHost> host = siteHost(entryHost);
    const std::optional<SiteHost> wanted = siteHost(domain);
    return host && wanted && domainMatches(*host, *wanted);
}

}  // namespace lockmere
