#include "app/ui/clipboard/ClipboardService.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/ui/UiLog.h"
#include "app/ui/clipboard/ClipboardBackend.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QPointer>
#include <QStringEncoder>
#include <QTimer>

#include <memory>
#include <optional>

namespace lockmere {

namespace {

struct State {
    // A digest of the copied text: enough to recognise it, without keeping the secret itself.
    std::optional<QByteArray> copiedDigest;
    QPointer<QTimer> clearTimer;
    std::shared_ptr<ClipboardBackend> backend;
    int msPerSecond = 1000;
};

State& state() {
    static State s;
    return s;
}

ClipboardBackend& backend() {
    auto& b = state().backend;
    if (!b)
        b = std::make_shared<SystemClipboardBackend>();
    return *b;
}

// The digest of the copied text's UTF-8 form, made through a buffer of our own that is zeroed
// before it is freed (the copied text is usually a password).
QByteArray digestOf(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype capacity = encoder.requiredSpace(text.size());
    std::unique_ptr<char[]> utf8(new char[static_cast<std::size_t>(capacity)]);
    const char* end = encoder.appendToBuffer(utf8.get(), text);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(utf8.get(), end - utf8.get()));
    volatile char* bytes = utf8.get();
    for (qsizetype i = 0; i < capacity; ++i)
        bytes[i] = 0;
    return hash.result();
}

}  // namespace

QCoro::Task<void> ClipboardService::copyWithAutoClear(QString text, int seconds) {
    cancelClearTimers();
    state().copiedDigest = digestOf(text);
    co_await backend().writeText(std::move(text), true);
    if (seconds > 0)
        scheduleClipboardClear(seconds);
}

void ClipboardService::scheduleClipboardClear(int seconds) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        timer->deleteLater();
        runDetached(clearIfUnchanged(), QStringLiteral("ClipboardService.clearIfUnchanged"));
    });
    state().clearTimer = timer;
    timer->start(seconds * state().msPerSecond);
}

QCoro::Task<void> ClipboardService::clearIfUnchanged() {
    if (!state().copiedDigest)
        co_return;
    std::optional<QString> current;
    bool readFailed = false;
    try {
        current = co_await backend().readText();
    } catch (const std::exception& e) {
        logFailure(lcUi(), QStringLiteral("Clipboard read (clearing it)"), e);
        readFailed = true;
    }
    if (readFailed) {
        co_await clearNow();
        co_return;
    }
    if (current && state().copiedDigest && digestOf(*current) == *state().copiedDigest) {
        co_await clearNow();
        co_return;
    }
    // Something else is on the clipboard now: not ours to clear.
    cancelClearTimers();
    state().copiedDigest.reset();
}

QCoro::Task<void> ClipboardService::clearNow() {
    cancelClearTimers();
    co_await backend().writeText(QString(), false);
    state().copiedDigest.reset();
}

void ClipboardService::cancelClearTimers() {
    if (QTimer* timer = state().clearTimer) {
        timer->stop();
        timer->deleteLater();
    }
    state().clearTimer = nullptr;
}

bool ClipboardService::hasCopiedText() { return state().copiedDigest.has_value(); }

bool ClipboardService::hasPendingClear() {
    QTimer* timer = state().clearTimer;
    return timer && timer->isActive();
}

void ClipboardService::setBackendForTesting(std::shared_ptr<ClipboardBackend> backend) {
    state().backend = std::move(backend);
}

void ClipboardService::setMillisecondsPerSecondForTesting(int ms) { state().msPerSecond = ms > 0 ? ms : 1000; }

}  // namespace lockmere
