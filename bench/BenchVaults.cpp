#include "bench/BenchVaults.h"

namespace lockmere::bench {

VaultData vaultWith(int count, int withCodes) {
    VaultData data = VaultData::create();
    data.entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        std::optional<TotpConfig> otp;
        if (i < withCodes) {
            otp = TotpConfig();
            otp->secret = QStringLiteral("JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP");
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

}  // namespace lockmere::bench
