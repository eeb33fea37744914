/*
 * Turns the form's typed text into the entry to store, once for an edit and once for a new entry.
 * Both builders put the optional texts through optionalInput and the TOTP part through
 * totpConfigToStore, so the same input is stored alike on either path. They differ in the password
 * time: an edit compares with the stored password, a new entry stamps whenever a password was
 * typed. Nothing is validated here, and the caller supplies the time.
 */
#include "app/entries/edit/EntryFormValues.h"

#include "app/entries/edit/EntryFormValidators.h"

namespace lockmere {

std::optional<TotpConfig> totpConfigToStore(const EntryFormValues& form) {
    if (!form.totpSectionOpen)
        return std::nullopt;
    // Blanks alone are no secret: storing them would leave an entry with an empty key.
    if (form.totpSecret.trimmed().isEmpty())
        return form.loadedTotp;
    // Starting from the loaded configuration means only the secret is replaced: typing "abcd efgh"
    // stores "ABCDEFGH" and leaves the other settings alone.
    TotpConfig config = form.loadedTotp.value_or(TotpConfig{});
    config.secret = normalizeTotpSecret(form.totpSecret);
    return config;
}

std::optional<QString> optionalInput(const QString& input, bool trim) {
    if (input.isEmpty())
        return std::nullopt;
    return trim ? input.trimmed() : input;
}

VaultEntry editedEntry(const VaultEntry& stored, const EntryFormValues& form, qint64 nowMs) {
    // A password is not trimmed, since blanks at its ends belong to it; "pw" and "pw " count as
    // different passwords below.
    const std::optional<QString> password = optionalInput(form.password, false);
    std::optional<qint64> changedAt = stored.passwordChangedAt;
    // This compares optionals, so no password before and none now counts as unchanged and leaves
    // the old time in place.
    if (password != stored.password)
        changedAt = password ? std::optional<qint64>(nowMs) : std::nullopt;
    return stored.copyWith(form.favorite, {
                                              .title = form.title.trimmed(),
                                              .username = optionalInput(form.username, true),
                                              .password = password,
                                              .email = optionalInput(form.email, true),
                                              .website = optionalInput(form.website, true),
                                              .otp = totpConfigToStore(form),
                                              .notes = optionalInput(form.notes, false),
                                              .iconUrl = form.iconUrl,
                                              .customFields = form.customFields,
                                              .category = form.category,
                                              .tags = form.tags,
                                              .passwordChangedAt = changedAt,
                                          });
}

VaultEntry newEntryFromForm(const EntryFormValues& form, qint64 nowMs, std::optional<QString> id) {
    const std::optional<QString> password = optionalInput(form.password, false);
    // One nowMs fills every time field, so a new entry's creation, modification and password times
    // agree exactly.
    return VaultEntry::create({
        .id = std::move(id),
        .title = form.title.trimmed(),
        .username = optionalInput(form.username, true),
        .password = password,
        .email = optionalInput(form.email, true),
        .website = optionalInput(form.website, true),
        .otp = totpConfigToStore(form),
        .notes = optionalInput(form.notes, false),
        .iconUrl = form.iconUrl,
        .customFields = form.customFields,
        .category = form.category,
        .tags = form.tags,
        .favorite = form.favorite,
        .createdAt = nowMs,
        .modifiedAt = nowMs,
        .passwordChangedAt = password ? std::optional<qint64>(nowMs) : std::nullopt,
    });
}

}  // namespace lockmere
