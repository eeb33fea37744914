#include "app/integration/import/ImportLimits.h"

namespace lockmere {

namespace {

QString tooLarge(const QString& what) {
    return QStringLiteral("Import zu groß: ") + what + QStringLiteral(" Es wurde nichts importiert.");
}

}  // namespace

std::optional<QString> importLimitProblem(const QList<VaultEntry>& entries) {
    if (entries.size() > kMaxImportEntries)
        return tooLarge(
            QStringLiteral("%1 Einträge (höchstens %2 pro Import).").arg(entries.size()).arg(kMaxImportEntries));
    qsizetype total = 0;
    std::optional<QString> problem;
    const auto count = [&](const QString& text) {
        if (problem)
            return;
        if (text.size() > kMaxImportFieldCharacters) {
            problem = tooLarge(QStringLiteral("Ein Feld hat %1 Zeichen (höchstens %2).")
                                   .arg(text.size())
                                   .arg(kMaxImportFieldCharacters));
            return;
        }
        total += text.size();
        if (total > kMaxImportTotalCharacters)
            problem = tooLarge(QStringLiteral("Die Einträge haben zusammen mehr als %1 Millionen Zeichen.")
                                   .arg(kMaxImportTotalCharacters / 1'000'000));
    };
    const auto countOptional = [&](const std::optional<QString>& text) {
        if (text)
            count(*text);
    };
    for (const VaultEntry& entry : entries) {
        count(entry.id);
        count(entry.title);
        countOptional(entry.username);
        countOptional(entry.password);
        countOptional(entry.email);
        countOptional(entry.website);
        countOptional(entry.notes);
        countOptional(entry.iconUrl);
        countOptional(entry.iconBase64);
        countOptional(entry.category);
        if (entry.otp)
            count(entry.otp->secret);
        for (const CustomField& field : entry.customFields) {
            count(field.label);
            count(field.value);
        }
        for (const QString& tag : entry.tags)
            count(tag);
        if (problem)
            return problem;
    }
    return problem;
}

}  // namespace lockmere
