#include "app/core/vault/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lockmere {

void releaseFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace lockmere
