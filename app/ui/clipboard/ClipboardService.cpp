/*
 * Puts text on the clipboard and empties it later if that text is still there. A copy stores a
 * digest, writes through the backend and starts a timer; when it fires, the clipboard is read back
 * and the two digests are compared. The functions are static and share one State in the current
 * environment, so a newer copy replaces the digest of the one before.
 */
#include "app/ui/clipboard/ClipboardService.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/platform/Environment.h"
#include "app/platform/time/Timers.h"
#include "app/ui/UiLog.h"
#include "app/ui/clipboard/ClipboardBackend.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QStringEncoder>

#include <chrono>
#include <memory>
#include <optional>

namespace lockmere {

namespace {

ClipboardService::State& state() { return Environment::current().part<ClipboardService::State>(); }

ClipboardBackend& backend() {
    // Created on first use, unless a backend has already been set in the state.
    auto& b = state().backend;
    if (!b)
        b = std::make_shared<SystemClipboardBackend>();
    return *b;
}

// The digest of the copied text's UTF-8 form, made through a buffer of our own that is zeroed
// before it is freed (the copied text is usually a password).
QByteArray digestOf(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf8);
    // An upper bound for the encoded length, so only the part up to `end` is hashed, while the
    // loop below zeroes the whole capacity.
    const qsizetype capacity = encoder.requiredSpace(text.size());
    std::unique_ptr<char[]> utf8(new char[static_cast<std::size_t>(capacity)]);
    const char* end = encoder.appendToBuffer(utf8.get(), text);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(utf8.get(), end - utf8.get()));
    // Through a volatile pointer, because the compiler could otherwise drop writes to memory that
    // is about to be freed.
    volatile char* bytes = utf8.get();
    for (qsizetype i = 0; i < capacity; ++i)
        bytes[i] = 0;
    return hash.result();
}

}  // namespace

QCoro::Task<void> ClipboardService::copyWithAutoClear(QString text, int seconds) {
    // Comes first, so that the timer of an earlier copy cannot fire while this write is suspended.
    cancelClearTimers();
    state().copiedDigest = digestOf(text);
    co_await backend().writeText(std::move(text), true);
    // With 0 or less no timer starts, and the text stays until something else replaces or clears
    // it.
    if (seconds > 0)
        scheduleClipboardClear(seconds);
}

void ClipboardService::scheduleClipboardClear(int seconds) {
    auto& timer = state().clearTimer;
    if (!timer) {
        timer = state().timers->create(
            [] { runDetached(clearIfUnchanged(), QStringLiteral("ClipboardService.clearIfUnchanged")); });
    }
    timer->start(std::chrono::seconds(seconds));
}

QCoro::Task<void> ClipboardService::clearIfUnchanged() {
    if (!state().copiedDigest)
        co_return;
    std::optional<QString> current;
    // A handler cannot contain co_await, so the failure is remembered here and the clear runs
    // after the catch block.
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
    // The digest is tested again because the state may have changed while the read was suspended,
    // for example through clearNow.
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
    // Reached only when the write succeeded; if it throws, the digest stays and hasCopiedText
    // remains true.
    state().copiedDigest.reset();
}

void ClipboardService::cancelClearTimers() {
    // Stopped, not destroyed: this also runs from inside the timer's own callback.
    if (state().clearTimer)
        state().clearTimer->stop();
}

bool ClipboardService::hasCopiedText() { return state().copiedDigest.has_value(); }

bool ClipboardService::hasPendingClear() { return state().clearTimer && state().clearTimer->isActive(); }

ClipboardService::State::State() : timers(&Timers::system()) {}

ClipboardService::State::~State() = default;

}  // namespace lockmere
