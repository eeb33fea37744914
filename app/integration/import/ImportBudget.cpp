/*
 * Keeps running totals for one import so that it can be refused at the first entry that passes a
 * limit. add() sends an entry's texts through count(), then compares the custom fields and the
 * stored size with their limits; those two totals start from what the vault already holds. The
 * first problem stays in problem_ and ends the counting for good, so one object serves one import.
 */
#include "app/integration/import/ImportBudget.h"

#include "app/core/model/JsonWriter.h"
#include "app/core/model/VaultText.h"

namespace lockmere {

ImportBudget::ImportBudget(const ImportLimits& limits, const VaultBeforeImport& vault)
    : limits_(limits), customFields_(vault.customFields), bytes_(vault.bytes) {}

// Lengths are UTF-16 code units, as QString::size() gives them. A text beyond its own limit is
// refused before it is added to the total.
std::optional<QString> ImportBudget::count(const QString& text) {
    if (text.size() > limits_.fieldCharacters)
        return importTooLargeText(
            QStringLiteral("Ein Feld hat %1 Zeichen (höchstens %2).").arg(text.size()).arg(limits_.fieldCharacters));
    characters_ += text.size();
    // The division rounds down: the default limit of 33,554,432 characters reads as 33 Millionen.
    if (characters_ > limits_.totalCharacters)
        return importTooLargeText(QStringLiteral("Die Einträge haben zusammen mehr als %1 Millionen Zeichen.")
                                      .arg(limits_.totalCharacters / 1'000'000));
    return std::nullopt;
}

std::optional<QString> ImportBudget::add(const VaultEntry& entry) {
    if (problem_)
        return problem_;
    if (++entries_ > limits_.entries) {
        problem_ =
            importTooLargeText(QStringLiteral("mehr als %1 Einträge (höchstens %1 pro Import).").arg(limits_.entries));
        return problem_;
    }
    const auto countOptional = [&](const std::optional<QString>& text) -> std::optional<QString> {
        return text ? count(*text) : std::nullopt;
    };
    std::optional<QString> problem = count(entry.id);
    // Keeps the first problem found. The argument is evaluated even after a problem, so later
    // texts may still raise characters_; that no longer matters, because add() then refuses for
    // good.
    const auto next = [&](std::optional<QString> found) {
        if (!problem)
            problem = std::move(found);
    };
    next(count(entry.title));
    next(countOptional(entry.username));
    next(countOptional(entry.password));
    next(countOptional(entry.email));
    next(countOptional(entry.website));
    next(countOptional(entry.notes));
    next(countOptional(entry.iconUrl));
    next(countOptional(entry.iconBase64));
    next(countOptional(entry.category));
    if (entry.otp)
        next(count(entry.otp->secret));
    for (const QString& tag : entry.tags)
        next(count(tag));
    if (!problem && entry.customFields.size() > limits_.customFieldsPerEntry)
        problem = importTooLargeText(QStringLiteral("Ein Eintrag hat %1 eigene Felder (höchstens %2).")
                                         .arg(entry.customFields.size())
                                         .arg(limits_.customFieldsPerEntry));
    // The vault's own fields are in the sum: with 499,990 there and a limit of 500,000, ten more
    // pass and eleven are refused.
    if (!problem) {
        customFields_ += entry.customFields.size();
        if (customFields_ > limits_.vaultCustomFields)
            problem = importTooLargeText(
                QStringLiteral("Der Tresor hätte danach mehr als %1 eigene Felder.").arg(limits_.vaultCustomFields));
    }
    for (const CustomField& field : entry.customFields) {
        if (problem)
            break;
        next(count(field.label));
        next(count(field.value));
    }
    // Only an entry within the other limits is serialised, which bounds the buffer.
    if (!problem) {
        // What the entry adds to the vault's contents, measured as the vault stores it: written
        // as a save writes it (the same text as its JSON tree, without building the tree), into
        // a buffer that is wiped when it goes.
        JsonWriter text(512);
        writeEntryJson(text, entry);
        // The extra byte leaves room for a separator between entries.
        bytes_ += static_cast<qint64>(text.size()) + 1;
        if (bytes_ > limits_.vaultBytes)
            problem = importTooLargeText(QStringLiteral("Der Tresor wäre danach größer als %1 MB (höchstens %1 MB).")
                                             .arg(limits_.vaultBytes / 1024 / 1024));
    }
    problem_ = std::move(problem);
    return problem_;
}

}  // namespace lockmere
