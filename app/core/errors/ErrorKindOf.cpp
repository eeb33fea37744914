/*
 * Sorts exceptions into an ErrorKind by their dynamic type, without looking at message text. The
 * exception_ptr overload rethrows its argument to recover the type and then leaves the decision to
 * the reference overload.
 */
#include "app/core/errors/ErrorKindOf.h"

#include "app/core/crypto/VaultCrypto.h"
#include "app/core/errors/FormatException.h"
#include "app/core/model/Json.h"
#include "app/platform/network/TransportErrors.h"

namespace lockmere {

ErrorKind errorKindOf(const std::exception& error) {
    // The stored kind is final: an own exception that carries unknown is not classified further.
    if (const auto* own = dynamic_cast<const LockmereException*>(&error))
        return own->errorKind();
    if (dynamic_cast<const TransportException*>(&error))
        return ErrorKind::network;
    if (dynamic_cast<const AuthenticationFailed*>(&error))
        return ErrorKind::wrongPassword;
    if (dynamic_cast<const JsonSyntaxError*>(&error) || dynamic_cast<const JsonShapeError*>(&error) ||
        dynamic_cast<const FormatException*>(&error) || dynamic_cast<const InvalidReplyException*>(&error))
        return ErrorKind::corrupt;
    return ErrorKind::unknown;
}

ErrorKind errorKindOf(std::exception_ptr error) {
    try {
        // The pointer must not be null, since rethrowing a null exception_ptr is undefined.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorKindOf(e);
    } catch (...) {
        return ErrorKind::unknown;
    }
}

}  // namespace lockmere
