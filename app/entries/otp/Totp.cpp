/*
 * Turns a time in milliseconds into a TOTP code and the seconds it stays valid. The time is
 * reduced to whole seconds, then to a period counter, which goes with the decoded key into
 * hotpCode. Code and countdown come from the same instant, so they agree at a period's edge.
 */
#include "app/entries/otp/Totp.h"

#include "app/core/time/Clock.h"
#include "app/entries/otp/Base32.h"
#include "app/entries/otp/Hotp.h"
#include "app/entries/otp/OtpCodeException.h"
#include "app/entries/otp/TotpAlgorithm.h"

#include <cstdint>

namespace lockmere {

namespace {

// C++ division truncates toward zero, so an inexact negative quotient is stepped down by one: -1
// by 1000 gives -1, not 0. The divisor must not be 0.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

qint64 unixSeconds(qint64 unixMs) { return floorDiv(unixMs, 1000); }

qint64 otpSecondsLeft(qint64 period, qint64 unixMs) {
    if (period <= 0)
        return 0;
    const qint64 seconds = unixSeconds(unixMs);
    // With a period of 30, second 59 gives 30 - (59 - 30) = 1 and second 60 gives 30 again.
    return period - (seconds - floorDiv(seconds, period) * period);
}

TotpCode totpCodeAt(QStringView secret, QStringView algorithm, qint64 digits, qint64 period, qint64 unixMs) {
    if (period <= 0)
        throw OtpCodeException("TOTP period must be positive");
    const SecureBytes key = decodeBase32(secret);
    if (key.empty())
        throw OtpCodeException("TOTP secret is empty");
    const qint64 counter = floorDiv(unixSeconds(unixMs), period);
    return TotpCode{
        hotpCode(key, static_cast<std::uint64_t>(counter), digits, totpAlgorithm(algorithm)),
        otpSecondsLeft(period, unixMs),
        period,
    };
}

TotpCode currentTotpCode(const TotpConfig& config) {
    return totpCodeAt(config.secret, config.algorithm, config.digits, config.period, Clock::nowMs());
}

}  // namespace lockmere
