#pragma once

// A root with a navigator, the platform fakes the settings and password screens reach
// (preferences, protected storage, user verification) and a scripted vault service.

#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/platform/fakes/ScriptedUserVerification.h"
#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "tests/shell/vaults/FakeVaultOperations.h"
#include "tests/support/WidgetTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace lockmere::test {

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        preferences = std::make_shared<MemoryPreferences>();
        Environment::current().preferences = preferences;
        store = std::make_shared<MemoryProtectedStore>();
        Environment::current().protectedStore = store;
        verification = std::make_shared<ScriptedUserVerification>();
        Environment::current().userVerification = verification;

        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        navigator = new Navigator(root.get());
        navigator->resize(480, 800);
        // A generated page has its route name as object name as well, so a test can find it by
        // that name; the pages in the table below only pass the name to Page.
        navigator->setRouteGenerator([](const RouteSettings& s) -> QWidget* {
            auto* page = new Page(s.name);
            page->setObjectName(s.name);
            return page;
        });
        navigator->setRoutes(
            {{QStringLiteral("/"), [] { return new Page(QStringLiteral("/")); }},
             {QStringLiteral("/sync"), [] { return new Page(QStringLiteral("/sync")); }},
             {QStringLiteral("/import"), [] { return new Page(QStringLiteral("/import")); }},
             {QStringLiteral("/breach-check"), [] { return new Page(QStringLiteral("/breach-check")); }}});
        vaults = new FakeVaultOperations;
        // The root owns the fake from here on, so root.reset() in TearDown deletes it and the
        // plain pointer must not be used afterwards.
        vaults->setParent(root.get());
        root->show();
    }

    void TearDown() override {
        // Dialogs go first, while the root that may be their parent still exists.
        closeDialogs();
        root.reset();
    }

    // Two vaults: "a" current and unlocked with data, "b" locked.
    void twoVaults() {
        vaults->records = {record(QStringLiteral("a"), QStringLiteral("Privat")),
                           record(QStringLiteral("b"), QStringLiteral("Arbeit"))};
        vaults->currentId = QStringLiteral("a");
        vaults->vaultData = VaultData{};
        // Only "a" is listed as unlocked and visible and has a key; leaving "b" out of these lists
        // is what makes it the locked vault.
        vaults->unlocked = {QStringLiteral("a")};
        vaults->visible = {QStringLiteral("a")};
        vaults->masterKey = 0xa1;
        vaults->unlockedKeys = {{QStringLiteral("a"), 0xa1}};
    }

    template <typename Screen>
    Screen* show(Screen* screen) {
        navigator->push(screen);
        drainEvents();
        return screen;
    }

    // An empty string means either that there is no host or that the host shows nothing at the
    // moment.
    QString snackbarText() const {
        SnackbarHost* host = SnackbarHost::of(navigator);
        return host && host->isShowing() ? host->currentText() : QString();
    }
    void clearSnackbar() const {
        if (SnackbarHost* host = SnackbarHost::of(navigator))
            host->hideCurrent();
    }

    template <typename T>
    T* openDialogOf() const {
        return visibleDialogOf<T>();
    }
    BottomSheet* openSheet() const {
        // Sheets are looked for below the root, and hidden ones are skipped, so a closed sheet
        // that is not yet deleted does not count as open.
        for (BottomSheet* sheet : root->findChildren<BottomSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // The test:: prefix is needed: this member hides the free function of the same name, and an
    // unqualified call would recurse forever.
    static QPushButton* buttonNamed(QWidget* parent, const QString& text) { return test::buttonNamed(parent, text); }
    void closeDialogs() { closeVisibleDialogs(); }
    QString topRoute() const { return navigator->routeOf(navigator->currentPage()).name; }

    std::shared_ptr<MemoryPreferences> preferences;
    std::shared_ptr<MemoryProtectedStore> store;
    std::shared_ptr<ScriptedUserVerification> verification;
    std::unique_ptr<QWidget> root;
    Navigator* navigator = nullptr;
    FakeVaultOperations* vaults = nullptr;
};

}  // namespace lockmere::test
