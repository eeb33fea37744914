/*
 * Applies both Linux settings, trying the second even when the first was refused; on other systems
 * it changes nothing and reports success.
 */
#include "app/platform/ProcessHardening.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace lockmere {

bool disableCoreDumps() {
#ifdef Q_OS_LINUX
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
#else
    return true;
#endif
}

}  // namespace lockmere
