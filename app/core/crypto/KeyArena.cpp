#include "app/core/crypto/KeyArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define LOCKMERE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LOCKMERE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define LOCKMERE_POISON(p, n) ((void)(p), (void)(n))
#define LOCKMERE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#define LOCKMERE_KEY_ARENA 1
#endif

namespace lockmere::keyarena {
namespace {

#ifdef LOCKMERE_KEY_ARENA
// Locked memory is a scarce per-process limit (often 8 MiB): the arena stops at 1 MiB, which
// holds 16,384 keys, far more than the program keeps alive; beyond it keys go to the heap.
constexpr std::size_t kMaxPages = 256;

struct Page {
    unsigned char* base;
    bool locked;
};

struct Arena {
    std::mutex mutex;
    std::size_t pageSize = 0;
    std::vector<Page> pages;           // sorted by address
    std::vector<unsigned char*> free;  // free slots of every page
    std::size_t inUse = 0;

    Arena() {
        const long size = ::sysconf(_SC_PAGESIZE);
        pageSize = size > 0 ? std::size_t(size) : 4096;
    }

    const Page* pageOf(const unsigned char* p) const {
        auto it = std::upper_bound(pages.begin(), pages.end(), p,
                                   [](const unsigned char* x, const Page& page) { return x < page.base; });
        if (it == pages.begin())
            return nullptr;
        --it;
        return p < it->base + pageSize ? &*it : nullptr;
    }

    bool grow() {
        if (pages.size() >= kMaxPages)
            return false;
        void* mapped = ::mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return false;
        auto* base = static_cast<unsigned char*>(mapped);
        // The system call itself: the address checker's mlock wrapper only pretends to lock.
        const bool locked = ::syscall(SYS_mlock, base, pageSize) == 0;
#ifdef MADV_DONTDUMP
        ::madvise(base, pageSize, MADV_DONTDUMP);
#endif
        const Page page{base, locked};
        pages.insert(std::upper_bound(pages.begin(), pages.end(), page,
                                      [](const Page& a, const Page& b) { return a.base < b.base; }),
                     page);
        for (std::size_t offset = pageSize; offset >= kSlotSize; offset -= kSlotSize)
            free.push_back(base + offset - kSlotSize);
        // Free slots are off limits, so the address checker still sees a key used after release.
        LOCKMERE_POISON(base, pageSize);
        return true;
    }
};

Arena& arena() {
    // Never destroyed: keys in static objects may be wiped after other statics are gone.
    static Arena* instance = new Arena;
    return *instance;
}
#endif

}  // namespace

unsigned char* allocate(std::size_t size) noexcept {
#ifdef LOCKMERE_KEY_ARENA
    if (size == 0 || size > kSlotSize)
        return nullptr;
    Arena& a = arena();
    std::lock_guard lock(a.mutex);
    try {
        if (a.free.empty() && !a.grow())
            return nullptr;
        unsigned char* slot = a.free.back();
        a.free.pop_back();
        ++a.inUse;
        LOCKMERE_UNPOISON(slot, kSlotSize);
        std::memset(slot, 0, kSlotSize);
        return slot;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
#else
    (void)size;
    return nullptr;
#endif
}

bool release(unsigned char* p) noexcept {
#ifdef LOCKMERE_KEY_ARENA
    if (!p)
        return false;
    Arena& a = arena();
    std::lock_guard lock(a.mutex);
    if (!a.pageOf(p))
        return false;
    // The free list has room for every slot of its pages (reserved when the page was added).
    a.free.push_back(p);
    --a.inUse;
    LOCKMERE_POISON(p, kSlotSize);
    return true;
#else
    (void)p;
    return false;
#endif
}

Stats stats() noexcept {
    Stats s;
#ifdef LOCKMERE_KEY_ARENA
    Arena& a = arena();
    std::lock_guard lock(a.mutex);
    s.pages = a.pages.size();
    s.lockedPages = std::size_t(std::count_if(a.pages.begin(), a.pages.end(), [](const Page& p) { return p.locked; }));
    s.slotsInUse = a.inUse;
#endif
    return s;
}

bool isLocked(const unsigned char* p) noexcept {
#ifdef LOCKMERE_KEY_ARENA
    Arena& a = arena();
    std::lock_guard lock(a.mutex);
    const Page* page = a.pageOf(p);
    return page && page->locked;
#else
    (void)p;
    return false;
#endif
}

}  // namespace lockmere::keyarena
