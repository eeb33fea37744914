// After a lock, the process's memory holds neither the keys nor the entries' passwords: the
// test reads its own readable memory (through the kernel, so that freed memory counts too) and
// looks for them.

#include "tests/core/vault/VaultFixtures.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/vault/EntrySecrets.h"

#include <openssl/crypto.h>

#include <cstring>

#include <string.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

namespace lockmere {
namespace {

using namespace test;

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Where in the readable memory (outside `skip`) `needle` occurs.
std::vector<std::uintptr_t> occurrences(const SecureBytes& needle, const std::vector<Range>& skip) {
    constexpr std::size_t kChunk = 1 << 20;
    // A buffer of its own mapping, wiped after each chunk, so that it never shows a copy itself.
    auto* buffer = static_cast<unsigned char*>(
        ::mmap(nullptr, kChunk + needle.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::vector<Range> skipped = skip;
    skipped.push_back(
        {reinterpret_cast<std::uintptr_t>(buffer), reinterpret_cast<std::uintptr_t>(buffer) + kChunk + needle.size()});
    std::vector<std::uintptr_t> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string span, perms;
        fields >> span >> perms;
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w')
            continue;  // code and constants are not where secrets go
        const std::size_t dash = span.find('-');
        const std::uintptr_t begin = std::stoull(span.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(span.substr(dash + 1), nullptr, 16);
        if (end - begin > (std::uintptr_t(1) << 30))
            continue;  // sanitizer shadow, not memory of the program
        for (std::uintptr_t at = begin; at < end; at += kChunk) {
            const std::size_t length = std::min<std::uintptr_t>(kChunk + needle.size() - 1, end - at);
            iovec local{buffer, length};
            iovec remote{reinterpret_cast<void*>(at), length};
            const ssize_t read = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
            if (read > 0 && std::size_t(read) >= needle.size()) {
                for (const unsigned char* hit = buffer;
                     (hit = static_cast<const unsigned char*>(
                          ::memmem(hit, std::size_t(read) - std::size_t(hit - buffer), needle.data(), needle.size())));
                     ++hit) {
                    const std::uintptr_t address = at + std::uintptr_t(hit - buffer);
                    bool mine = false;
                    for (const Range& r : skipped)
                        mine = mine || (address >= r.begin && address < r.end);
                    if (!mine && (found.empty() || found.back() != address))
                        found.push_back(address);
                }
            }
            OPENSSL_cleanse(buffer, kChunk + needle.size());
        }
    }
    ::munmap(buffer, kChunk + needle.size());
    return found;
}

Range rangeOf(const SecureBytes& bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    return {begin, begin + bytes.size()};
}

// A password made at run time, so that no constant of the program holds it.
SecureBytes distinctivePassword() {
    SecureBytes password(24);
    const char* pieces = "Qv7#mL2$xR9!pT4&";
    for (std::size_t i = 0; i < password.size(); ++i)
        password[i] = static_cast<unsigned char>(pieces[(i * 7) % 16]);
    password[5] = static_cast<unsigned char>('a' + (::getpid() % 26));
    return password;
}

SecureBytes utf16Of(const SecureBytes& ascii) {
    SecureBytes wide(ascii.size() * 2);
    for (std::size_t i = 0; i < ascii.size(); ++i)
        wide[2 * i] = ascii[i];
    return wide;
}

class MemoryAfterLock : public VaultServiceTest {};

TEST_F(MemoryAfterLock, NoKeyAndNoEntryPasswordIsLeft) {
    const SecureBytes password = distinctivePassword();
    const SecureBytes wide = utf16Of(password);
    {
        // The fixture's own copies go as the program's would.
        VaultData data = VaultData::create();
        QString text = QString::fromLatin1(password.chars(), qsizetype(password.size()));
        data.entries.append(VaultEntry::create({.title = QStringLiteral("Bank"), .password = text}));
        wipe(text);
        const KdfParams kdf = minimumKdf();
        const SecureBytes masterKey = deriveKeyNow(QStringLiteral("geheim"), kdf);
        const SecureBytes vaultKey = randomBytes32();
        QString plain = data.encode();
        const VaultFile file = buildWrappedVaultFile(plain, vaultKey, masterKey, kdf, QStringLiteral("fixture"), 1000);
        wipe(plain);
        wipeEntrySecrets(data);
        installVaults({{makeRecord("default", true), file}});
    }
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    ASSERT_EQ(service->data()->entries.size(), 1);
    const SecureBytes masterKey = *service->masterKeyCopy();
    ASSERT_EQ(masterKey.size(), 32u);
    ASSERT_FALSE(occurrences(password, {rangeOf(password)}).empty() && occurrences(wide, {rangeOf(wide)}).empty())
        << "the scan does not see the unlocked vault's password";

    service->lockAll();
    test::drainEvents();

    EXPECT_EQ(occurrences(masterKey, {rangeOf(masterKey)}).size(), 0u) << "master key";
    EXPECT_EQ(occurrences(password, {rangeOf(password)}).size(), 0u) << "entry password (UTF-8)";
    EXPECT_EQ(occurrences(wide, {rangeOf(wide)}).size(), 0u) << "entry password (UTF-16)";
}

}  // namespace
}  // namespace lockmere
