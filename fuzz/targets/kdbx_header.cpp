// The outer header of a KDBX database, read before any password is asked.

#include "app/integration/import/kdbx/KdbxHeader.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        lockmere::parseKdbxHeader(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    } catch (const std::exception&) {
    }
    return 0;
}
