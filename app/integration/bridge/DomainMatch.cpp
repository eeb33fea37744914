#include "app/integration/bridge/DomainMatch.h"

namespace lockmere {

namespace {

bool isLabelSuffix(const QString& longer, const QString& shorter) {
    return longer.size() > shorter.size() && longer.endsWith(shorter) &&
           longer.at(longer.size() - shorter.size() - 1) == u'.';
}

}  // namespace

QString normalizedDomain(const QString& domain) {
    QString lower = domain.toLower();
    if (lower.startsWith(QLatin1String("www.")))
        lower.remove(0, 4);
    return lower;
}

bool domainMatches(const QString& entryHost, const QString& domain) {
    const QString host = normalizedDomain(entryHost);
    const QString wanted = normalizedDomain(domain);
    if (host.isEmpty() || wanted.isEmpty())
        return false;
    return host == wanted || isLabelSuffix(host, wanted) || isLabelSuffix(wanted, host);
}

}  // namespace lockmere
