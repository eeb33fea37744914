#pragma once

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace lockmere {

// The one warning line of a failure that a caller swallows or turns into a text on screen:
// "<operation> failed: <type> (<kind>)". The message is left out on purpose: it may quote user
// data or, for library errors, pieces of decrypted text.
void logFailure(const QLoggingCategory& category, const QString& operation, const std::exception& error);
void logFailure(const QLoggingCategory& category, const QString& operation, std::exception_ptr error);

}  // namespace lockmere
