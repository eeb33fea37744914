/*
 * Builds an encrypted vault on disk, loads it into a service and hands that service with the
 * others to a scope widget, which owns them and carries the app as its child. Tests then reach the
 * vault, theme and app through borrowed pointers that are valid only while the scope lives. SetUp
 * ends with the vault still locked; unlock() takes the app from the start gate to the home shell.
 */
#pragma once

// The program's root view over its real route table and a real vault service with one vault
// ("a", password "pa") holding the entry "Bank" with the password kAppSecret; the window's
// lifecycle drives the home shell as it does in the program.

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/vault/EntrySecrets.h"
#include "app/platform/Environment.h"
#include "app/platform/ui/WindowLifecycle.h"
#include "app/shell/frame/AppRoutes.h"
#include "app/shell/frame/ServiceScope.h"
#include "app/shell/frame/StartGate.h"
#include "app/shell/frame/VaultApp.h"
#include "app/sync/SyncService.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/theme/ThemeController.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/WidgetTestSupport.h"

#include <QApplication>

namespace lockmere::test {

inline const QString kAppSecret = QStringLiteral("3ESqdVzJSfVY?]nJ=_i$");

class RealAppFixture : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        VaultData data = VaultData::create();
        VaultEntry entry = VaultEntry::create({.title = QStringLiteral("Bank"),
                                               .username = QStringLiteral("anna.beispiel"),
                                               .password = kAppSecret,
                                               .email = QStringLiteral("anna@beispiel.org"),
                                               .website = QStringLiteral("https://banking.beispiel.org")});
        entryId = entry.id;
        data.entries.append(entry);
        // Runs from SetUp, not a constructor, so a subclass's override takes effect, and before
        // the file is built, so its entries end up in it.
        addEntries(data);
        installVaults({{makeRecord("a", true), personalFile("pa", data)}});
        // The vault file has already been made from this data, so the plain copy is no longer
        // needed.
        wipeEntrySecrets(data);
        runTask(service->initialize());

        AppServices services;
        // Taken before the move, which leaves the base fixture's service pointer empty.
        vault = service.get();
        services.vault = std::move(service);
        services.biometric = std::make_unique<BiometricKeyService>();
        services.sync = std::make_unique<SyncService>();
        services.theme = std::make_unique<ThemeController>();
        theme = services.theme.get();
        scope = std::make_unique<ServiceScope>(std::move(services));
        app = new VaultApp(*scope);
        scope->setChild(app);
        lifecycle = std::make_shared<WindowLifecycle>(scope.get());
        Environment::current().lifecycle = lifecycle;
        scope->resize(480, 720);
        scope->show();
        settle();
    }

    // Dialogs close while their window still exists. Resetting the scope then destroys the app and
    // services, and both references to the lifecycle are dropped after it. Clearing the clipboard
    // timers keeps one from firing into a later test.
    void TearDown() override {
        closeVisibleDialogs();
        scope.reset();
        Environment::current().lifecycle = nullptr;
        lifecycle.reset();
        ClipboardService::cancelClearTimers();
        settle();
        VaultServiceTest::TearDown();
    }

    static void settle() {
        drainEvents();
        // Ordinary event processing can leave deleteLater() objects waiting when no event loop is
        // running, so their deletion is forced here for all receivers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // More entries for the vault "a", after "Bank".
    virtual void addEntries(VaultData& data) { Q_UNUSED(data); }

    // The gate is the bottom page of the navigator; the result is null if another kind of page is
    // there.
    StartGate* gate() const { return qobject_cast<StartGate*>(app->navigator()->pageAt(0)); }

    void unlock() {
        runTask(vault->unlockWithPassword(QStringLiteral("pa")));
        // The switch to the home shell may still be queued when the unlock task ends, so events
        // are drained before the screen is checked.
        settle();
        ASSERT_TRUE(vault->isUnlockedWithData());
        ASSERT_EQ(gate()->shownScreen(), StartGate::Screen::homeShell);
    }

    QString entryId;
    VaultService* vault = nullptr;
    ThemeController* theme = nullptr;
    std::unique_ptr<ServiceScope> scope;
    VaultApp* app = nullptr;
    std::shared_ptr<WindowLifecycle> lifecycle;
};

}  // namespace lockmere::test
