#pragma once

// The platform around the access screens in tests: in-memory protected storage and
// preferences, a scripted system prompt, a memory clipboard, a steppable clock, timers on a
// manual clock and a root window that carries the snackbars.

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "app/platform/fakes/ScriptedUserVerification.h"
#include "app/shell/unlock/UnlockLockout.h"
#include "app/ui/clipboard/ClipboardBackend.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "tests/shell/unlock/FakeVaultAccess.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace lockmere::test {

class MemoryClipboard final : public ClipboardBackend {
public:
    QCoro::Task<void> writeText(QString value, bool) override;
    QCoro::Task<std::optional<QString>> readText() override { co_return text; }
    QString text;
    bool fail = false;
};

class AccessScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<MemoryProtectedStore>();
        preferences = std::make_shared<MemoryPreferences>();
        verification = std::make_shared<ScriptedUserVerification>();
        Environment::current().protectedStore = store;
        Environment::current().preferences = preferences;
        Environment::current().userVerification = verification;
        clipboard = std::make_shared<MemoryClipboard>();
        Environment::current().part<ClipboardService::State>().backend = clipboard;
        nowMs = QDateTime(QDate(2024, 5, 1), QTime(12, 0)).toMSecsSinceEpoch();
        Environment::current().clock = [this] { return nowMs; };
        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        rootLayout = new QVBoxLayout(root.get());
        rootLayout->setContentsMargins(0, 0, 0, 0);
    }

    void TearDown() override {
        root.reset();
        drainEvents();
    }

public:
    // Puts `screen` into the root window and shows it.
    template <typename T>
    T* place(T* screen) {
        rootLayout->addWidget(screen);
        root->show();
        drainEvents();
        return screen;
    }

    QString snackbarText() const {
        SnackbarHost* host = SnackbarHost::of(root.get());
        return host && host->isShowing() ? host->currentText() : QString();
    }

    // The dialog of that name that is open now, or nullptr.
    template <typename T = QDialog>
    static T* openDialogNamed(const QString& name) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<T*>(w);
            if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
                return dialog;
        }
        return nullptr;
    }

    // Presses the button labelled `text` in the open dialog `name`.
    static bool answerDialog(const QString& name, const QString& text) {
        if (!waitUntil([&] { return openDialogNamed(name) != nullptr; }, 2000))
            return false;
        QDialog* dialog = openDialogNamed(name);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                button->click();
                drainEvents();
                return true;
            }
        }
        return false;
    }

    void passPrompt() { verification->script.push_back(VerificationResult::passed()); }
    void enableBiometrics() { store->values[BiometricKeyService::enabledEntry()] = QStringLiteral("true"); }

    std::shared_ptr<MemoryProtectedStore> store;
    std::shared_ptr<MemoryPreferences> preferences;
    std::shared_ptr<ScriptedUserVerification> verification;
    std::shared_ptr<MemoryClipboard> clipboard;
    qint64 nowMs = 0;
    ManualTimers timers;  // the lockout countdown runs when the test steps it
    std::unique_ptr<QWidget> root;
    QVBoxLayout* rootLayout = nullptr;
    // A clear the test left pending ends with it, however the test ends.
    const OnExit restoreOverrides{[] { ClipboardService::cancelClearTimers(); }};
};

inline QCoro::Task<void> MemoryClipboard::writeText(QString value, bool) {
    if (fail)
        throw std::runtime_error("clipboard unavailable");
    text = value;
    co_return;
}

}  // namespace lockmere::test
