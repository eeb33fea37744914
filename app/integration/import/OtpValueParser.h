#pragma once

#include "app/core/model/TotpConfig.h"

#include <QString>

#include <optional>

namespace lockmere {

// One-time-password cell of a CSV export: an "otpauth://" URI (secret, algorithm, digits and
// period from its query; kind and label are not looked at), or else a bare secret, upper-cased
// and trimmed. A secret that is Base32 once its blanks and hyphens are gone ("jbsw y3dp",
// "JBSW-Y3DP", as exporters and sites write them) is stored without them. None when the URI
// does not parse.
std::optional<TotpConfig> parseOtpValue(const QString& text);

// `secret` without blanks and hyphens when what is left is Base32 (either case, "=" padding
// allowed); otherwise `secret` unchanged, so text that is no Base32 secret is not altered.
QString compactOtpSecret(const QString& secret);

// Integer query value of an otpauth URI, `fallback` when missing or not a number.
qint64 otpQueryInteger(const QString& value, bool present, qint64 fallback);

}  // namespace lockmere
