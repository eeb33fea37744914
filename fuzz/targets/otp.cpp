// OTP values of imported entries: otpauth URIs and bare Base32 secrets.

#include "app/entries/otp/Base32.h"
#include "app/integration/import/OtpValueParser.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lockmere;
    fuzz::ensureApplication();
    const QString text = fuzz::text(data, size);
    try {
        parseOtpValue(text);
    } catch (const std::exception&) {
    }
    try {
        decodeBase32(text);
    } catch (const std::exception&) {
    }
    return 0;
}
