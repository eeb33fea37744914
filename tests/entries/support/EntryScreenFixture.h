#pragma once

#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/StoreReview.h"
#include "app/platform/fakes/FakeStoreReview.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/RecordingUrlLauncher.h"
#include "app/ui/clipboard/ClipboardBackend.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "tests/entries/support/FakeEntrySource.h"
#include "tests/support/Overrides.h"
#include "tests/support/WidgetTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace lockmere::test {

// A clipboard that can refuse to be written.
class FakeClipboard final : public ClipboardBackend {
public:
    QCoro::Task<void> writeText(QString text, bool) override {
        if (failWrite)
            throw std::runtime_error("clipboard busy");
        content = text;
        co_return;
    }
    QCoro::Task<std::optional<QString>> readText() override { co_return std::optional<QString>(content); }

    std::optional<QString> content;
    bool failWrite = false;
};

// A root with a navigator and the platform fakes the entry screens reach: clipboard, link
// launcher, preferences and store review (for the review counting after copies and saves).
// The root's snack bars and the screens a test builds with `timers` run on its manual clock.
class EntryScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Environment::current().preferences = std::make_shared<MemoryPreferences>();
        auto review = std::make_shared<FakeStoreReview>();
        review->available = false;
        Environment::current().storeReview = review;
        clipboard = std::make_shared<FakeClipboard>();
        Environment::current().part<ClipboardService::State>().backend = clipboard;
        launcher = std::make_shared<RecordingUrlLauncher>();
        Environment::current().urlLauncher = launcher;

        root = std::make_unique<QWidget>();
        root->resize(480, 800);
        markOverlayRoot(root.get());
        new SnackbarHost(root.get(), timers);  // before `SnackbarHost::of` would make one on real time
        navigator = new Navigator(root.get());
        navigator->resize(480, 800);
        navigator->push(new Page(QStringLiteral("Tresor")), {QStringLiteral("/")});
        source = new FakeEntrySource(root.get());
        root->show();
    }

    void TearDown() override {
        closeDialogs();
        root.reset();
    }

    // Pushes a page and lets it settle (first frame, deferred loading).
    template <typename Screen>
    Screen* show(Screen* screen) {
        navigator->push(screen);
        drainEvents();
        return screen;
    }

    // Stops the program clock at `ms`; tests move it with `nowMs`.
    void stopClockAt(qint64 ms) {
        nowMs = ms;
        Environment::current().clock = [this] { return nowMs; };
    }

    SnackbarHost* snackbar() const { return SnackbarHost::of(navigator); }
    QString snackbarText() const {
        SnackbarHost* host = snackbar();
        return host && host->isShowing() ? host->currentText() : QString();
    }

    template <typename T>
    T* openDialogOf() const {
        return visibleDialogOf<T>();
    }
    static QPushButton* buttonNamed(QWidget* parent, const QString& text) { return test::buttonNamed(parent, text); }
    void closeDialogs() { closeVisibleDialogs(); }

    std::shared_ptr<FakeClipboard> clipboard;
    std::shared_ptr<RecordingUrlLauncher> launcher;
    ManualTimers timers;
    std::unique_ptr<QWidget> root;
    Navigator* navigator = nullptr;
    FakeEntrySource* source = nullptr;
    qint64 nowMs = 0;
    // A clear the test left pending ends with it, however the test ends.
    const OnExit restoreOverrides{[] { ClipboardService::cancelClearTimers(); }};
};

}  // namespace lockmere::test
