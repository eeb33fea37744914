#pragma once

#include "app/core/model/TotpConfig.h"

#include <QString>

#include <optional>

namespace lockmere {

// One-time-password cell of a CSV export: an "otpauth://" URI (secret, algorithm, digits and
// period from its query; kind and label are not looked at), or else a bare secret, upper-cased
// and trimmed with inner blanks kept. None when the URI does not parse.
std::optional<TotpConfig> parseOtpValue(const QString& text);

// Integer query value of an otpauth URI, `fallback` when missing or not a number.
qint64 otpQueryInteger(const QString& value, bool present, qint64 fallback);

}  // namespace lockmere
