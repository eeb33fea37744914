/*
 * Writes one warning per failure, built from the operation, the error's type name and its kind;
 * the exception_ptr overload rethrows to reach the same line.
 */
#include "app/core/errors/FailureLog.h"

#include "app/core/errors/ErrorKindOf.h"
#include "app/core/errors/ErrorTypeName.h"

namespace lockmere {

void logFailure(const QLoggingCategory& category, const QString& operation, const std::exception& error) {
    // A failed GCM tag, for example, is logged as type lockmere::AuthenticationFailed with kind
    // wrongPassword.
    qCWarning(category).noquote() << operation << "failed:" << errorTypeName(error)
                                  << QStringLiteral("(%1)").arg(enumName(errorKindOf(error)));
}

void logFailure(const QLoggingCategory& category, const QString& operation, std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        logFailure(category, operation, e);
    } catch (...) {
        qCWarning(category).noquote() << operation << "failed: unknown error";
    }
}

}  // namespace lockmere
