/*
 * Puts the sharing screen on a navigator inside a root widget, with an in-memory clipboard and
 * hand-stepped timers, so that tests can read what the user would see. openScreen pushes a screen
 * and returns once its first load is over; texts and snackbarText then read the result. A test
 * that needs a shared vault calls makeShared before opening the screen. The cloud is shared with
 * the screen, so its replies can be changed while the screen is open.
 */
#pragma once

// A vault service with one unlocked vault, a scripted own cloud and a root with a navigator on
// which the sharing screen is shown.

#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/sharing/screen/VaultSharingScreen.h"
#include "app/ui/clipboard/ClipboardBackend.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/sharing/FakeSharingCloud.h"
#include "tests/support/Overrides.h"
#include "tests/support/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QLabel>

namespace lockmere::test {

class MemoryClipboard final : public ClipboardBackend {
public:
    QCoro::Task<void> writeText(QString value, bool) override {
        // A refused write leaves the former text in place, and the exception reaches the caller
        // when it awaits the task.
        if (failing)
            throw std::runtime_error("clipboard refused");
        text = value;
        co_return;
    }
    QCoro::Task<std::optional<QString>> readText() override { co_return text; }
    std::optional<QString> text;
    bool failing = false;
};

class SharingScreenFixture : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        runTask(service->initialize());
        runTask(service->createFirstVault("geheim"));
        clipboard = std::make_shared<MemoryClipboard>();
        Environment::current().part<ClipboardService::State>().backend = clipboard;
        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        // The root owns the navigator as its Qt parent, so the plain pointer is valid until the
        // root is reset.
        navigator = new Navigator(root.get());
        navigator->resize(480, 800);
        navigator->push(new Page(QStringLiteral("/")));
        root->show();
    }

    // Dialogs are closed while their root still exists. The root then goes before the service,
    // because the screens on it hold references to that service.
    void TearDown() override {
        closeVisibleDialogs();
        root.reset();
        drainEvents();
        ClipboardService::cancelClearTimers();
        VaultServiceTest::TearDown();
    }

    VaultSharingScreen* openScreen(std::optional<QString> code = std::nullopt) {
        auto* screen = new VaultSharingScreen(*service, cloud, std::move(code), nullptr, timers);
        navigator->push(screen);
        // The timers stand still, so the load ends by the cloud's reply and not by its time limit.
        EXPECT_TRUE(waitUntil([screen] { return !screen->controller().isLoading(); }));
        drainEvents();
        return screen;
    }

    // A shared current vault with the given role.
    void makeShared(const QString& role) {
        // Edits a copy and hands it back to the service. No conversion runs, so the vault file
        // gets no member slots from this.
        VaultRecord record = *service->currentRecord();
        record.isShared = true;
        record.role = role;
        runTask(service->updateVaultRecord(record));
    }

    static QStringList texts(QWidget* screen) {
        QStringList found;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            // Asks for visibility relative to the screen, so labels count even when the screen
            // itself is not showing.
            if (label->isVisibleTo(screen) && !label->text().isEmpty())
                found << label->text();
        }
        return found;
    }

    QString snackbarText() const { return SnackbarHost::of(root.get())->currentText(); }

    std::shared_ptr<FakeSharingCloud> cloud = std::make_shared<FakeSharingCloud>();
    std::shared_ptr<MemoryClipboard> clipboard;
    ManualTimers timers;  // the controllers' time limits end only when a test steps them
    std::unique_ptr<QWidget> root;
    Navigator* navigator = nullptr;
};

}  // namespace lockmere::test
