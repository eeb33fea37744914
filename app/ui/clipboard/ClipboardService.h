#pragma once

#include <QByteArray>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace lockmere {

class ClipboardBackend;
class Timer;
class Timers;

// The only way any text of the program reaches the system clipboard. Every copy carries the
// clipboard-manager hint that keeps it out of clipboard histories. After the caller's number
// of seconds the clipboard is emptied again, but only if it still holds the copied text.
// Its state (the copied text, kept as a digest only, and one pending clear timer) is a part of
// the environment.
class ClipboardService {
public:
    // Cancels a pending clear, writes `text`, and with seconds > 0 schedules the clear.
    static QCoro::Task<void> copyWithAutoClear(QString text, int seconds);
    static void scheduleClipboardClear(int seconds);
    // The automatic clear: empties the clipboard when it still holds the copied text; leaves it
    // alone (and forgets the copy) when it holds something else; empties it when it cannot
    // be read.
    static QCoro::Task<void> clearIfUnchanged();
    // Empties the clipboard at once, whatever it holds, and forgets the copy.
    static QCoro::Task<void> clearNow();
    static void cancelClearTimers();

    static bool hasCopiedText();
    static bool hasPendingClear();

    struct State {
        // A digest of the copied text: enough to recognise it, without keeping the secret itself.
        std::optional<QByteArray> copiedDigest;
        // The one clear timer, made on first use from `timers`; stopping it cancels the clear.
        std::unique_ptr<Timer> clearTimer;
        // Tests set timers on a manual clock (before the first copy) and another clipboard.
        Timers* timers;
        std::shared_ptr<ClipboardBackend> backend;

        State();
        ~State();
    };
};

}  // namespace lockmere
