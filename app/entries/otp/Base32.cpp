#include "app/entries/otp/Base32.h"

#include "app/core/crypto/Wipe.h"
#include "app/entries/otp/OtpCodeException.h"

#include <QString>

#include <cstdint>

namespace lockmere {

namespace {

// Value of one Base32 digit, -1 for "=", -2 for anything else.
int digitValue(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'2' && c <= u'7')
        return c - u'2' + 26;
    return c == u'=' ? -1 : -2;
}

}  // namespace

SecureBytes decodeBase32(QStringView secret) {
    QString text = secret.toString().toUpper();
    // Padding to a multiple of 8 only adds "=" after the last digit, where decoding stops
    // anyway, so it cannot change the result; the check below covers the whole text.
    qsizetype digits = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int v = digitValue(text[i].unicode());
        if (v == -2) {
            wipe(text);
            throw OtpCodeException("TOTP secret is not valid Base32");
        }
        if (v == -1 && digits == text.size())
            digits = i;
    }

    SecureBytes out(static_cast<std::size_t>(digits) * 5 / 8);
    std::uint32_t buffer = 0;
    int bits = 0;
    std::size_t written = 0;
    for (qsizetype i = 0; i < digits; ++i) {
        buffer = (buffer << 5) | static_cast<std::uint32_t>(digitValue(text[i].unicode()));
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out[written++] = static_cast<unsigned char>((buffer >> bits) & 0xFF);
        }
    }
    buffer = 0;
    wipe(text);
    return out;
}

}  // namespace lockmere
