#pragma once

#include <QString>

#include <qcorotask.h>

#include <memory>

namespace lockmere {

class ClipboardBackend;
class Timers;

// The only way any text of the program reaches the system clipboard. Every copy carries the
// clipboard-manager hint that keeps it out of clipboard histories. After the caller's number
// of seconds the clipboard is emptied again, but only if it still holds the copied text.
// Process-wide state: the copied text (kept as a digest only) and one pending clear timer.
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

    // Tests: another clipboard, and timers on a manual clock (nullptr: the system's again).
    static void setBackendForTesting(std::shared_ptr<ClipboardBackend> backend);
    static void setTimersForTesting(Timers* timers);
};

}  // namespace lockmere
