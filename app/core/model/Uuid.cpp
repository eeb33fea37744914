#include "app/core/model/Uuid.h"

#include "app/core/crypto/SecureRandom.h"

#include <cstring>

namespace lockmere {

namespace {

// Random bytes drawn for several ids at once: an import of many rows made one call of the
// random source per id. Ids are not secret; the pool is per thread.
void takeRandom(unsigned char* out, std::size_t size) {
    constexpr std::size_t kPool = 1024;
    thread_local unsigned char pool[kPool];
    thread_local std::size_t left = 0;
    if (left < size) {
        secureRandom().fill(pool, kPool);
        left = kPool;
    }
    std::memcpy(out, pool + (kPool - left), size);
    std::memset(pool + (kPool - left), 0, size);
    left -= size;
}

}  // namespace

QString newUuidV4() {
    unsigned char b[16];
    takeRandom(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = QLatin1Char('-');
        *out++ = QLatin1Char(kHex[b[i] >> 4]);
        *out++ = QLatin1Char(kHex[b[i] & 0xF]);
    }
    return text;
}

}  // namespace lockmere
