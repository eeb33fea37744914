#pragma once

#include <QString>

#include <exception>

namespace lockmere {

// The sharing and emergency-access actions that can fail in front of the user.
enum class SharingAction {
    load,                   // loading the invitations and members
    convert,                // turning the vault into a shared one
    invite,                 // sending an invitation
    accept,                 // accepting an invitation
    revoke,                 // withdrawing a sent invitation
    removeMember,           // removing a member
    reject,                 // declining an invitation
    emergencyAction,        // any action on the emergency contacts screen
    emergencyContactsLoad,  // loading the emergency contacts
    emergencyInvitesLoad,   // loading the emergency invitations
    emergencyKeypair,       // opening the own emergency key pair (the dialog's text)
};

// The German text a sharing or emergency screen shows when `action` failed with `failure`,
// chosen by its type and kind, never by its wording: a load, revoke or removal that ran out of
// time has its time-out text; an emergency failure keeps its own German text; an emergency action
// that could not reach the server (kind `network`) says so; anything else gets the action's
// general text.
QString sharingFailureText(SharingAction action, std::exception_ptr failure);

}  // namespace lockmere
