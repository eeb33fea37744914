#pragma once

#include "app/core/model/CustomField.h"
#include "app/core/model/TotpConfig.h"
#include "app/core/model/VaultEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// What the entry form holds when "Speichern" is pressed: the seven inputs as typed and the
// rest of the form state. Turning it into an entry is kept apart from the screen so the
// storing rules can be checked on their own.
struct EntryFormValues {
    QString title;
    QString username;
    QString password;
    QString email;
    QString website;
    QString notes;
    QString totpSecret;
    std::optional<QString> category;
    bool favorite = false;
    QList<CustomField> customFields;
    QStringList tags;
    std::optional<TotpConfig> loadedTotp;  // the entry's configuration when the form was loaded
    bool totpSectionOpen = false;
    std::optional<QString> iconUrl;
};

// The TOTP configuration to store. A new secret keeps the loaded algorithm, digits and period
// (SHA1, 6, 30 without one); a closed section removes the configuration; an input that is
// empty or holds only blanks keeps the loaded configuration.
std::optional<TotpConfig> totpConfigToStore(const EntryFormValues& form);

// An optional text input as stored: none when nothing was typed, else the text (trimmed when
// `trim`; an input of only spaces is then stored as an empty text).
std::optional<QString> optionalInput(const QString& input, bool trim);

// `stored` with the form's values. `passwordChangedAt` stays when the password is unchanged,
// is removed when the password was emptied and becomes `nowMs` when it changed. `id`,
// `createdAt` and `iconBase64` stay; `modifiedAt` becomes now (VaultEntry::copyWith).
VaultEntry editedEntry(const VaultEntry& stored, const EntryFormValues& form, qint64 nowMs);

// A new entry from the form (`id` given to reuse one, else a fresh one); `passwordChangedAt`
// is `nowMs` when a password is given.
VaultEntry newEntryFromForm(const EntryFormValues& form, qint64 nowMs, std::optional<QString> id = std::nullopt);

}  // namespace lockmere
