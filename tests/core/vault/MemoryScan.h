#pragma once

// Scans the process's own readable memory for a secret: through the kernel, so that freed
// memory counts too (the sanitizer keeps freed blocks, contents and all, in quarantine).

#include "app/core/crypto/SecureBytes.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <string.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

namespace lockmere::test {

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Where in the readable memory (outside `skip`) `needle` occurs.
inline std::vector<std::uintptr_t> occurrences(const SecureBytes& needle, const std::vector<Range>& skip) {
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

inline Range rangeOf(const SecureBytes& bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    return {begin, begin + bytes.size()};
}

// A password made at run time, so that no constant of the program holds it.
// Different ones for different `variant`s (0 to 25).
inline SecureBytes distinctivePassword(int variant = 0) {
    SecureBytes password(24);
    const char* pieces = "Qv7#mL2$xR9!pT4&";
    for (std::size_t i = 0; i < password.size(); ++i)
        password[i] = static_cast<unsigned char>(pieces[(i * 7) % 16]);
    password[5] = static_cast<unsigned char>('a' + (::getpid() % 26));
    password[11] = static_cast<unsigned char>('A' + variant % 26);
    return password;
}

inline SecureBytes utf16Of(const SecureBytes& ascii) {
    SecureBytes wide(ascii.size() * 2);
    for (std::size_t i = 0; i < ascii.size(); ++i)
        wide[2 * i] = ascii[i];
    return wide;
}

}  // namespace lockmere::test
