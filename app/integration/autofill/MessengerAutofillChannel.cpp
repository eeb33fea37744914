/*
 * Turns the callback style of MethodChannel into an awaitable call: the callback stores the error
 * and completes, and the coroutine then resumes and translates it. The answer's value is dropped.
 */
#include "app/integration/autofill/MessengerAutofillChannel.h"

#include "app/core/vault/Completion.h"

#include <memory>

namespace lockmere {

MessengerAutofillChannel::MessengerAutofillChannel(MethodChannel channel) : channel_(std::move(channel)) {}

QCoro::Task<void> MessengerAutofillChannel::invoke(QString method, const Json& arguments) {
    struct Outcome {
        Completion done;
        std::exception_ptr error;
    };
    // Shared with the callback, so the outcome stays valid for whichever of the two finishes last.
    auto outcome = std::make_shared<Outcome>();
    channel_.invokeMethod(method, arguments, [outcome](std::optional<Json>, std::exception_ptr error) {
        // Stored before complete(), because the waiting coroutine reads it on resuming.
        outcome->error = error;
        outcome->done.complete();
    });
    co_await outcome->done;
    if (!outcome->error)
        co_return;
    try {
        std::rethrow_exception(outcome->error);
    } catch (const MissingNativeHandlerError&) {
        throw MissingNativeHandler();
    } catch (const MethodCallError& e) {
        // Uses the error code when there is no message. Errors of other types pass through
        // unchanged.
        throw AutofillPlatformError(e.message().value_or(e.code()));
    }
}

}  // namespace lockmere
