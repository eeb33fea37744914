// The gzip layer of a KDBX payload, with a small inflation limit.

#include "app/integration/import/kdbx/KdbxGzip.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        lockmere::kdbxGunzip(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                             4 * 1024 * 1024);
    } catch (const std::exception&) {
    }
    return 0;
}
