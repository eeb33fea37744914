// Anchors the fakes library; the fakes themselves are header-only where they are small.
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
