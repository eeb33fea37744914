#pragma once

#include "app/core/model/Json.h"

#include <QString>

#include <functional>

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

// One contact: its e-mail ("?" without one), "Status: <status> - Threshold <threshold>/<n>"
// and a delete button "Kontakt entfernen" that passes the contact's id.
EmergencyListTile* newEmergencyContactTile(const Json& contact, std::function<void(QString id)> onRemove);

// The two texts of a contact row; members of another type than expected read as missing.
QString emergencyContactTitle(const Json& contact);
QString emergencyContactSubtitle(const Json& contact);

}  // namespace lockmere
