#pragma once

#include "app/sync/SyncResult.h"

#include <QString>

#include <exception>
#include <optional>

namespace lockmere {

// The German text a failed sync or cloud sign-in shows, chosen by the cause (class and kind,
// never the wording): timeout, undecodable reply, a certificate or pin that does not match (TLS),
// no connection (socket, HTTP client), a session the server no longer takes (a refusal of the
// own cloud or a drive of kind `denied`), another refusal of the server (its own text),
// anything else.
QString syncFailureText(std::exception_ptr failure);

// The text of the causes that any sync action names alike: a certificate or pin that does not
// match, a session the server no longer takes, another refusal of the server (its own text), a
// shared vault whose access was withdrawn. None for any other failure.
std::optional<QString> syncCauseText(std::exception_ptr failure);

// A connection at start-up that failed: the certificate and the session keep their causes,
// anything else leaves the program offline.
QString syncConnectFailureText(std::exception_ptr failure);

// A failure's own text for the log (not for the user): the exception's text, else "unknown error".
QString failureLogText(const std::exception_ptr& failure);

QString syncCertificateText();
QString syncSignInAgainText();

// The kind of a failure for the retry: no connection (socket, HTTP client), a request that ran
// out of time, anything else (TLS, a refused session, a bad reply: retrying would not help).
SyncFailureKind syncFailureKind(std::exception_ptr failure);

}  // namespace lockmere
