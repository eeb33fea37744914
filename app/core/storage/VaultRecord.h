#pragma once

#include "app/core/model/Json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace lockmere {

// One row of the registry `vaults.json`: a vault's id, display name and sharing attributes.
struct VaultRecord {
    QString id;
    QString name;
    QDateTime createdAt;  // local time, or UTC when the stored text carried a zone
    bool isDefault = false;
    bool isShared = false;
    std::optional<QString> sharedVaultId;
    std::optional<QString> ownerEmail;
    std::optional<QString> role;  // a VaultMemberRole value name
    std::optional<QString> userId;
    bool isFirmVault = false;
    std::optional<QString> firmenkundeId;
    // Set aside (its file moved into the folder of removed vaults): the row is kept so that the
    // vault can be found again, but it is no vault of the list. Written as `"removed": true` only
    // when set; readers that do not know the key ignore it.
    bool removed = false;

    // Keys in the fixed order; false flags and absent texts are left out (`isDefault` always written).
    Json toJson() const;
    // `id`, `name` and a date-time `createdAt` are required; JsonShapeError on a present value of
    // the wrong type or a `createdAt` that is not a date-time.
    static VaultRecord fromJson(const Json& json);

    // All fields equal; `createdAt` the same instant and both local or both UTC.
    bool operator==(const VaultRecord& other) const;
};

// ISO-8601 as stored in `createdAt`: local time without zone ("2024-05-01T13:45:10.123"), UTC
// with a trailing "Z".
QString formatRecordDateTime(const QDateTime& time);
// Any ISO-8601 date-time (fractions beyond milliseconds are cut, a zone gives UTC); an invalid
// QDateTime when the text is none.
QDateTime parseRecordDateTime(const QString& text);

}  // namespace lockmere
