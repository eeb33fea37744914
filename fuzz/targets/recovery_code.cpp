// The 24-word recovery code as typed or pasted.

#include "app/core/recovery/RecoveryCode.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lockmere;
    const QString text = fuzz::text(data, size);
    try {
        normalizeRecoveryCode(text);
        // Decoding runs only on text that passed the check, and its result is encoded again, so a
        // valid code goes through both directions.
        if (isRecoveryCodeValid(text))
            encodeRecoveryCode(decodeRecoveryCode(text));
    } catch (const std::exception&) {
    }
    return 0;
}
