// The inner XML of a KDBX database with protected values under a fixed Salsa20 key; the first
// byte picks the inner stream cipher.

#include "app/integration/import/kdbx/KdbxCrypto.h"
#include "app/integration/import/kdbx/KdbxXmlParser.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lockmere;
    if (size < 1)
        return 0;
    static const QByteArray key(64, '\x5a');
    const KdbxInnerStream kinds[] = {KdbxInnerStream::none, KdbxInnerStream::salsa20, KdbxInnerStream::chacha20};
    try {
        KdbxInnerStreamCipher stream(kinds[data[0] % 3], key);
        parseKdbxXml(fuzz::bytes(data + 1, size - 1), stream);
    } catch (const std::exception&) {
    }
    return 0;
}
