// Key-sized secrets live in locked pages that core dumps leave out; larger buffers stay on the
// heap, and a slot given back is wiped before anyone else gets it.

#include "app/core/crypto/KeyArena.h"
#include "app/core/crypto/SecureBytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace lockmere {
namespace {

// Root passes at once; other users need a soft limit of at least 64 KiB (1 << 16 bytes) of
// lockable memory. An unlimited setting is the largest value and passes too.
bool systemAllowsLocking() {
    rlimit limit{};
    return ::geteuid() == 0 || (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 1 << 16);
}

// The kernel's flags of the mapping holding `p` (/proc/self/smaps "VmFlags").
std::string vmFlagsOf(const void* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ');
        // A mapping's header line starts like "7f00-7f10 rw-p": a dash before the first space and
        // nothing but lower-case hex digits before the dash. Attribute lines fail this and belong
        // to the last header read.
        if (dash != std::string::npos && space != std::string::npos && dash < space &&
            line.find_first_not_of("0123456789abcdef") == dash) {
            const std::uintptr_t begin = std::stoull(line.substr(0, dash), nullptr, 16);
            const std::uintptr_t end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
            // The end address is the first byte after the mapping, so it is excluded.
            inside = address >= begin && address < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    // An empty result makes the flag searches of the caller fail instead of passing unnoticed.
    return {};
}

TEST(KeyArena, KeysAreLockedAndLeftOutOfDumpsLargeBuffersAreNot) {
    if (!systemAllowsLocking())
        GTEST_SKIP() << "this user may not lock memory";
    SecureBytes key(32);
    SecureBytes payload(4096);
    EXPECT_TRUE(keyarena::isLocked(key.data()));
    EXPECT_FALSE(keyarena::isLocked(payload.data()));
    const std::string flags = vmFlagsOf(key.data());
    // The leading space ties the match to the start of a two-letter flag.
    EXPECT_NE(flags.find(" lo"), std::string::npos) << flags;  // locked
    EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;  // not dumped
}

TEST(KeyArena, SlotsAreZeroedOnReuseMovesKeepThemAndManyKeysFit) {
    // Other live keys may already hold slots, so the end of the test compares with this count and
    // not with zero.
    const std::size_t before = keyarena::stats().slotsInUse;
    const unsigned char* address = nullptr;
    {
        SecureBytes key = SecureBytes::fromUtf8("0123456789abcdef0123456789abcdef");
        address = key.data();
        // The move hands over the slot itself, so no second copy of the secret is made.
        SecureBytes moved = std::move(key);
        EXPECT_EQ(moved.data(), address);
        EXPECT_EQ(std::string(moved.chars(), moved.size()), "0123456789abcdef0123456789abcdef");
    }
    // Several pages' worth of keys: every one distinct, zero-filled, and all given back after.
    std::vector<SecureBytes> keys;
    std::set<const unsigned char*> seen;
    for (int i = 0; i < 300; ++i) {
        // Sizes run from 1 up to kSlotSize and start over, so full slots are covered as well as
        // tiny ones.
        keys.emplace_back(std::size_t(1 + i % keyarena::kSlotSize));
        EXPECT_TRUE(keys.back().isAllZero());
        seen.insert(keys.back().data());
        // The slot is left dirty, so a slot reused without wiping would fail the zero check at the
        // end.
        keys.back().data()[0] = 0xAB;
    }
    EXPECT_EQ(seen.size(), keys.size());
    keys.clear();
    EXPECT_EQ(keyarena::stats().slotsInUse, before);
    SecureBytes again(32);
    EXPECT_TRUE(again.isAllZero());
}

TEST(KeyArena, ForeignPointersAreNotTaken) {
    // False tells the caller that the memory is not the arena's.
    unsigned char onStack[8]{};
    EXPECT_FALSE(keyarena::release(onStack));
    EXPECT_FALSE(keyarena::release(nullptr));
    EXPECT_EQ(keyarena::allocate(keyarena::kSlotSize + 1), nullptr);
    EXPECT_EQ(keyarena::allocate(0), nullptr);
}

}  // namespace
}  // namespace lockmere
