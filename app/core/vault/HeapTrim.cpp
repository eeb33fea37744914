#include "app/core/vault/HeapTrim.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lockmere {

namespace {

void trimNow() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Long enough for the screens and indexes that an unlock starts to be built and painted.
constexpr int kLaterTrimMs = 1000;

}  // namespace

void releaseFreeHeap() {
    static std::atomic<bool> laterTrimPending = false;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        trimNow();
        return;
    }
    if (laterTrimPending.exchange(true))
        return;
    // Runs on the application's thread, whichever thread asked.
    QTimer::singleShot(kLaterTrimMs, application, [] {
        laterTrimPending = false;
        trimNow();
    });
}

}  // namespace lockmere
