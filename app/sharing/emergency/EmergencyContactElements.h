#pragma once

#include "app/core/model/Json.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace lockmere {

class EmergencyListTile;

// The display elements of the emergency contacts screen.

// "Emergency-Key einrichten": what the key is for, and the button "Einrichten".
QWidget* newEmergencyKeySetupCard(std::function<void()> onSetup);

// "Wartezeit" with "<hours> Stunden (24-168)"; tapping the row edits it.
EmergencyListTile* newEmergencyWaitTimeTile(int hours, std::function<void()> onEdit);

// "Meine Emergency-Kontakte (<count>/5)" in bold.
QLabel* newEmergencyContactsHeader(int count);

// One contact: its e-mail ("?" without one), "Status: <status> - <threshold> von <n> muessen
// zustimmen" and a delete button "Kontakt entfernen" that passes the contact's id.
EmergencyListTile* newEmergencyContactTile(const Json& contact, std::function<void(QString id)> onRemove);

// The two texts of a contact row; members of another type than expected read as missing.
QString emergencyContactTitle(const Json& contact);
QString emergencyContactSubtitle(const Json& contact);

// The "status" of a contact or an invitation in German ("ausstehend", "angenommen", ...);
// a missing or unknown status reads "unbekannt".
QString emergencyStatusText(const Json& item);
// "<threshold> von <n> muessen zustimmen", "?" for a missing or mistyped number.
QString emergencyThresholdText(const Json& item);

// Recovery needs as many approving contacts as the threshold says; while fewer contacts hold a
// share (neither removed nor declined) than the highest threshold among them, the screen says
// that no recovery is possible yet. None when enough contacts are there.
std::optional<QString> emergencyThresholdWarning(const QList<Json>& contacts);
QLabel* newEmergencyThresholdWarning(const QString& text);

}  // namespace lockmere
