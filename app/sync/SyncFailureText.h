#pragma once

#include "app/sync/SyncResult.h"

#include <QString>

#include <exception>

namespace lockmere {

// The German text a failed sync or cloud sign-in shows, chosen by the kind of failure only:
// timeout, undecodable reply, no connection (socket, HTTP client, TLS), anything else.
QString syncFailureText(std::exception_ptr failure);

// The kind of a failure for the retry: no connection (socket, HTTP client), a request that ran
// out of time, anything else (TLS, a refused session, a bad reply: retrying would not help).
SyncFailureKind syncFailureKind(std::exception_ptr failure);

}  // namespace lockmere
