#pragma once

#include "app/shell/frame/StartGate.h"
#include "app/shell/settings/SettingsTab.h"
#include "app/ui/navigation/Navigator.h"

namespace lockmere {

class ServiceScope;

namespace routes {
inline const QString home = QStringLiteral("/");
inline const QString setup = QStringLiteral("/setup");
inline const QString unlock = QStringLiteral("/unlock");
inline const QString homeShell = QStringLiteral("/home");
inline const QString entryNew = QStringLiteral("/entry/new");
inline const QString sync = QStringLiteral("/sync");
inline const QString import = QStringLiteral("/import");
inline const QString breachCheck = QStringLiteral("/breach-check");
// Generated routes.
inline const QString sharing = QStringLiteral("/sharing");                 // optional text: invitation code
inline const QString feedback = QStringLiteral("/feedback");               // no argument
inline const QString entryDetail = QStringLiteral("/entry/detail");        // required text: entry id
inline const QString entryEdit = QStringLiteral("/entry/edit");            // required text: entry id
inline const QString forgotPassword = QStringLiteral("/forgot-password");  // no argument
}  // namespace routes

// The fixed route table; every screen is created without arguments. "/" is the start gate.
QHash<QString, Navigator::RouteFactory> namedRoutes(ServiceScope& scope);

// The generated routes; nullptr for any other name, and for an entry route without its id.
QWidget* generateRoute(ServiceScope& scope, const RouteSettings& settings);

// The screens the start gate chooses between.
StartGate::Screens startScreens(ServiceScope& scope);

// The pages of the home shell's tabs that this build has (the others show placeholders).
void registerHomeTabs(ServiceScope& scope);

// The settings tab over the scope's services. Hooks left empty get what this build has (the
// category editor over the vault service, the emergency screens over the own-cloud session;
// the other rows report that they are not available).
// The recovery-code row's dialog comes in through `hooks.recoverySettingsDialog`.
QWidget* createSettingsTab(ServiceScope& scope, SettingsTabHooks hooks, QWidget* parent);

// "Passwort vergessen?" over the scope's vault service, with the emergency recovery tab, for
// the unlock screen to push as a new page.
QWidget* createForgotPasswordScreen(ServiceScope& scope, QWidget* parent = nullptr);

}  // namespace lockmere
