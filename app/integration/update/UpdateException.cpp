/*
 * Sorts the errors of an update step into update kinds and chooses the log line by the result: an
 * error with a kind gets the short line, any other goes to logFailure().
 */
#include "app/integration/update/UpdateException.h"

#include "app/core/errors/ErrorTypeName.h"
#include "app/core/errors/FailureLog.h"
#include "app/integration/IntegrationLog.h"
#include "app/platform/network/TransportErrors.h"

namespace lockmere {

std::optional<UpdateFailure> UpdateException::failureOf(const std::exception& error) {
    if (const auto* update = dynamic_cast<const UpdateException*>(&error))
        return update->failure();
    if (dynamic_cast<const TransportException*>(&error))
        return UpdateFailure::network;
    if (dynamic_cast<const InvalidReplyException*>(&error))
        return UpdateFailure::size;
    return std::nullopt;
}

void logUpdateFailure(const QString& operation, const std::exception& error) {
    const std::optional<UpdateFailure> failure = UpdateException::failureOf(error);
    if (!failure) {
        logFailure(lcUpdate(), operation, error);
        return;
    }
    // The message is left out on purpose of brevity and content: it can hold the installer's URL,
    // a local path or digests, while type and kind suffice here.
    qCWarning(lcUpdate()).noquote() << operation << "failed:" << errorTypeName(error)
                                    << QStringLiteral("(%1)").arg(enumName(*failure));
}

}  // namespace lockmere
