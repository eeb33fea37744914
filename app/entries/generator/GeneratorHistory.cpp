/*
 * Turns a copied password and its generator settings into a history item and adds it to the
 * current vault.
 */
#include "app/entries/generator/GeneratorHistory.h"

#include "app/core/time/Clock.h"
#include "app/entries/otp/CurrentVaultSource.h"

namespace lockmere {

QString charsetSignature(const GeneratorConfig& config) {
    QString signature;
    signature += config.uppercase ? QLatin1Char('A') : QLatin1Char('-');
    signature += config.lowercase ? QLatin1Char('a') : QLatin1Char('-');
    signature += config.digits ? QLatin1Char('9') : QLatin1Char('-');
    signature += config.symbols ? QLatin1Char('!') : QLatin1Char('-');
    return signature;
}

void recordGeneratorHistory(CurrentVaultSource& vault, const QString& password, const GeneratorConfig& config) {
    // Compares with the newest item alone: copying A, B and A again records three items. Without
    // vault data the comparison is skipped and the attempt to add goes ahead.
    if (const VaultData* data = vault.data()) {
        const QList<GeneratorHistoryItem>& history = data->settings.generatorHistory;
        if (!history.isEmpty() && history.first().password == password)
            return;
    }
    GeneratorHistoryItem item;
    item.password = password;
    item.generatedAt = Clock::nowMs();
    item.length = password.size();
    // Stores the classes that were enabled, not those that occur in the password.
    item.charset = charsetSignature(config);
    try {
        vault.addGeneratorHistory(item);
    } catch (const std::exception&) {
        // Locked meanwhile or not saved: the history is a convenience, the copy has succeeded.
    }
}

}  // namespace lockmere
