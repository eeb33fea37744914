#pragma once

#include <QString>

#include <exception>

namespace lockmere {

// The German text a failed sync or cloud sign-in shows, chosen by the kind of failure only:
// timeout, undecodable reply, no connection (socket, HTTP client, TLS), anything else.
QString syncFailureText(std::exception_ptr failure);

}  // namespace lockmere
