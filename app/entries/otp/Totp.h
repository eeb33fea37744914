#pragma once

#include "app/core/model/TotpConfig.h"

#include <QString>
#include <QStringView>

namespace lockmere {

// What the screens show while no code can be computed, whatever the digit count.
inline constexpr QStringView kOtpCodePlaceholder = u"------";

// One computed TOTP code together with the state of its period, read by the code views and
// the browser bridge.
struct TotpCode {
    QString code;            // decimal digits, `digits` characters
    qint64 secondsLeft = 0;  // period - (seconds mod period): from period down to 1
    qint64 period = 0;

    bool operator==(const TotpCode&) const = default;
};

// Whole seconds since the epoch for a time in milliseconds, rounded down (also before 1970).
qint64 unixSeconds(qint64 unixMs);

// Seconds left in the current period at `unixMs` (period down to 1); 0 when period <= 0.
qint64 otpSecondsLeft(qint64 period, qint64 unixMs);

// RFC 6238 code at `unixMs` (counter = whole seconds / period, 64 bits). Throws
// OtpCodeException when the secret is not Base32 or decodes to no key, or the period is 0 or
// less: such a configuration has no code, never one computed from an empty key.
TotpCode totpCodeAt(QStringView secret, QStringView algorithm, qint64 digits, qint64 period, qint64 unixMs);

// The code of an entry's configuration at the program clock's current time (`Clock::nowMs`).
// Throws OtpCodeException as `totpCodeAt`; callers show the placeholder then.
TotpCode currentTotpCode(const TotpConfig& config);

}  // namespace lockmere
