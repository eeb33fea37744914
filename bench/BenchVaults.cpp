/*
 * Fills vaults with made-up logins whose texts are built from a running index, so the same
 * arguments give the same texts in each run. One builder varies how many entries carry one-time
 * codes, the other spreads the entries over a smaller number of sites for lookups by domain.
 */
#include "bench/BenchVaults.h"

#include <algorithm>

namespace lockmere::bench {

VaultData vaultWith(int count, int withCodes) {
    VaultData data = VaultData::create();
    data.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        std::optional<TotpConfig> otp;
        // vaultWith(10, 3) gives codes to entries 0, 1 and 2; a `withCodes` above `count` gives
        // one to every entry.
        if (i < withCodes) {
            otp = TotpConfig();
            otp->secret = QStringLiteral("JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI");
        }
        data.entries.append(VaultEntry::create({
            .title = QStringLiteral("Konto ") + n,
            .username = QStringLiteral("benutzer") + n + QStringLiteral("@example.org"),
            .password = QStringLiteral("Xk9!pQ2#vL7$mW4%") + n,
            .website = QStringLiteral("https://login.example") + n + QStringLiteral(".org/anmelden"),
            .otp = otp,
            .notes = QStringLiteral("Notiz für Eintrag ") + n,
            .category = QStringLiteral("Login"),
            .tags = {QStringLiteral("arbeit"), QStringLiteral("wichtig")},
        }));
    }
    return data;
}

VaultData loginsOnSites(int count) {
    VaultData data = VaultData::create();
    data.entries.reserve(count);
    // At least one site, because the index is taken modulo this number: a count of 3 would
    // otherwise divide by zero.
    const int sites = std::max(1, count / 5);
    for (int i = 0; i < count; ++i) {
        // With a count of 10000 there are 2000 sites, and entries 3, 2003, 4003, 6003 and 8003
        // share example3.org.
        const QString site = QStringLiteral("example%1.org").arg(i % sites);
        data.entries.append(VaultEntry::create({
            .title = QStringLiteral("Konto ") + QString::number(i),
            .username = QStringLiteral("benutzer%1@example.org").arg(i),
            .password = QStringLiteral("Xk9!pQ2#vL7$mW4%") + QString::number(i),
            .website = (i % 5 == 0 ? QStringLiteral("https://login.") : QStringLiteral("https://www.")) + site +
                       QStringLiteral("/anmelden"),
        }));
    }
    return data;
}

}  // namespace lockmere::bench
