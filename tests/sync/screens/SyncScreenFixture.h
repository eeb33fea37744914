/*
 * Gives each test fresh in-memory stores, a temporary vault folder, the two services and a shown
 * root window with a navigator. The stores and the folder go into the process-wide Environment
 * before the services are built, so no service starts with those of an earlier test. A test then
 * calls createVault if it needs an open vault, and openScreen to push the settings screen over the
 * base page. The screen's waits run on the shared manual timers, so they pass only when a test
 * advances them.
 */
#pragma once

// A root with a navigator and snack bars, a vault service on a temporary folder, a sync service
// and screen timers that only the test moves on.

#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/sync/SyncService.h"
#include "app/sync/screens/SyncSettingsScreen.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/support/WidgetTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lockmere::test {

class SyncScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        preferences = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = preferences;
        store = std::make_shared<MemoryProtectedStore>();
        Environment::current().protectedStore = store;
        Environment::current().vaultFolder = folder.path() + QStringLiteral("/Lockmere");
        vault = std::make_unique<VaultService>();
        vault->setNewKdfParams(minimumKdf);
        sync = std::make_unique<SyncService>();
        sync->setVaultService(vault.get());

        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        navigator = new Navigator(root.get());
        navigator->resize(480, 800);
        navigator->push(new Page(QStringLiteral("/")));
        root->show();
    }

    // Widgets go first, because the screens hold raw pointers to both services; draining lets
    // events still queued run while the services exist. The sync service goes before the vault
    // service it points to.
    void TearDown() override {
        closeVisibleDialogs();
        root.reset();
        drainEvents();
        sync.reset();
        vault.reset();
    }

    void createVault() { runTask(vault->createFirstVault(QStringLiteral("geheim-passwort"))); }

    SyncSettingsScreen* openScreen() {
        SyncSettingsScreen::Options options;
        // A fixed password keeps whatever shows it the same from run to run.
        options.generatePassword = [] { return QStringLiteral("Gen3rated!Passw0rd#xyz"); };
        auto* screen = new SyncSettingsScreen(sync.get(), vault.get(), std::move(options), nullptr, timers);
        navigator->push(screen);
        drainEvents();
        return screen;
    }

    // Returns an empty string both without a host and when nothing is showing, so tests can wait
    // for a snack bar by waiting for text.
    QString snackbarText() const {
        SnackbarHost* host = SnackbarHost::of(navigator);
        return host && host->isShowing() ? host->currentText() : QString();
    }

    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> preferences;
    std::shared_ptr<MemoryProtectedStore> store;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<SyncService> sync;
    ManualTimers timers;
    std::unique_ptr<QWidget> root;
    // Owned by root through the widget tree, so it dangles once root is reset.
    Navigator* navigator = nullptr;
};

}  // namespace lockmere::test
