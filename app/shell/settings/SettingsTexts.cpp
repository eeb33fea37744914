/*
 * Builds the German texts and option lists of the settings rows from plain values, with no state
 * beyond two constant lists. Each text function assembles its string from its arguments alone, so
 * a row shows a changed value once its text is built again and set. Numbers go through
 * QString::number, which adds no digit grouping.
 */
#include "app/shell/settings/SettingsTexts.h"

namespace lockmere {

// Built on the first call and kept until the program ends, so callers may hold the returned
// reference.
const QList<int>& autoLockMinuteOptions() {
    static const QList<int> options{1, 2, 5, 10, 15, 30, 60};
    return options;
}

const QList<int>& clipboardSecondOptions() {
    static const QList<int> options{10, 15, 20, 30, 45, 60, 90, 120};
    return options;
}

QString autoLockSubtitle(qint64 minutes) {
    return QStringLiteral("Nach ") + QString::number(minutes) + QStringLiteral(" Minuten Inaktivität");
}

QString clipboardSubtitle(qint64 seconds) {
    return QStringLiteral("Nach ") + QString::number(seconds) + QStringLiteral(" Sekunden");
}

QString autoLockOptionText(qint64 minutes) {
    return QString::number(minutes) + (minutes == 1 ? QStringLiteral(" Minute") : QStringLiteral(" Minuten"));
}

QString clipboardOptionText(qint64 seconds) { return QString::number(seconds) + QStringLiteral(" Sekunden"); }

QString activeVaultTitle(const QString& vaultName) { return QStringLiteral("Aktiver Tresor: ") + vaultName; }

// The singular is for exactly 1: 0 gives "0 Tresore vorhanden".
QString vaultCountText(int count) {
    return QString::number(count) + QStringLiteral(" Tresor") + (count == 1 ? QString() : QStringLiteral("e")) +
           QStringLiteral(" vorhanden");
}

QString categoriesSubtitle(int count) { return QString::number(count) + QStringLiteral(" Kategorien"); }

QString recoverySubtitle(bool recoveryEnabled) {
    return recoveryEnabled ? QStringLiteral("Aktiv — 24-Woerter Code kann Master-Passwort zuruecksetzen")
                           : QStringLiteral("Inaktiv — aktivieren um Passwort-Verlust abzusichern");
}

SharingRowText sharingRowText(const std::optional<VaultRecord>& current) {
    if (!current || !current->isShared)
        return {false, QStringLiteral("Tresor mit anderen teilen")};
    // Just the exact role "owner" yields "Besitzer"; a shared vault with a missing or different
    // role shows "Mitglied".
    const bool owner = current->role.value_or(QString()) == QLatin1String("owner");
    return {true,
            QStringLiteral("Geteilter Tresor • ") + (owner ? QStringLiteral("Besitzer") : QStringLiteral("Mitglied"))};
}

}  // namespace lockmere
