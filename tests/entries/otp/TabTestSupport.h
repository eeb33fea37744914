#pragma once

// Shared by the OTP tab, generator tab and breach check tests: a clipboard the test controls,
// and the snack bar text of a widget's window.

#include "app/platform/Environment.h"
#include "app/ui/clipboard/ClipboardBackend.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/SnackbarHost.h"

#include <QWidget>

#include <memory>
#include <stdexcept>

namespace lockmere::test {

class TabFakeClipboard final : public ClipboardBackend {
public:
    QCoro::Task<void> writeText(QString text, bool) override {
        if (failWrite)
            throw std::runtime_error("clipboard busy");
        content = text;
        ++writes;
        co_return;
    }
    QCoro::Task<std::optional<QString>> readText() override { co_return std::optional<QString>(content); }

    std::optional<QString> content;
    bool failWrite = false;
    int writes = 0;
};

// Installs a fake clipboard for the life of the object.
class ClipboardScope {
public:
    ClipboardScope() : clipboard(std::make_shared<TabFakeClipboard>()) {
        Environment::current().part<ClipboardService::State>().backend = clipboard;
    }
    ~ClipboardScope() {
        ClipboardService::cancelClearTimers();
        Environment::current().part<ClipboardService::State>().backend = nullptr;
    }
    std::shared_ptr<TabFakeClipboard> clipboard;
};

inline QString snackbarText(const QWidget* context) {
    SnackbarHost* host = SnackbarHost::of(context);
    return host && host->isShowing() ? host->currentText() : QString();
}

}  // namespace lockmere::test
