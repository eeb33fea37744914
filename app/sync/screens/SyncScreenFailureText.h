#pragma once

#include "app/sync/screens/SyncErrorState.h"

#include <QString>

#include <exception>

namespace lockmere {

// The sync screens' actions that can fail with an exception in front of the user.
enum class SyncScreenAction {
    cloudSignIn,      // signing in to or registering with the own cloud
    manualSync,       // "Jetzt synchronisieren"
    applyDownload,    // applying a newer server copy after a manual sync
    deletionRequest,  // asking the own cloud to delete the account
};

// The banner text of a sync that could not reach the server.
QString syncOfflineText();

// The banner kind of a failed manual sync: a socket or HTTP client failure is `network`, anything
// else `unknown` (a failed TLS handshake or a time-out of one request among them).
SyncErrorKind syncErrorKindOf(std::exception_ptr failure);

// The German text a sync screen shows when `action` failed with `failure`, chosen by its type:
// the own cloud's failures keep their text on the sign-in form; a manual sync says "no
// connection" for the `network` kind above and names the other causes it knows (certificate,
// expired session, the server's refusal); everything else gets the action's general text.
QString syncScreenFailureText(SyncScreenAction action, std::exception_ptr failure);

}  // namespace lockmere
