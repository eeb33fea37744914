#pragma once

#include <QString>

#include <stdexcept>

namespace lockmere {

// Failures of one HTTPS exchange that produced no reply. Callers tell them apart by class:
// the retry repeats socket and HTTP-client errors (and, for reading requests, timeouts);
// TLS errors are never repeated.
class TransportException : public std::runtime_error {
public:
    explicit TransportException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// No connection, connection refused or reset, host not found.
class SocketException : public TransportException {
public:
    using TransportException::TransportException;
};

// The exchange broke off at the HTTP level (malformed reply, protocol failure, closed client).
class HttpClientException : public TransportException {
public:
    using TransportException::TransportException;
};

// The client was closed (its owner is going away): never repeated, and whoever catches it must
// not touch the owner any more.
class ClientClosedException : public HttpClientException {
public:
    using HttpClientException::HttpClientException;
};

// The TLS handshake failed: an untrusted and unpinned certificate, or a protocol error.
class TlsException : public TransportException {
public:
    using TransportException::TransportException;
};

// The exchange did not finish within its time limit.
class RequestTimeoutException : public TransportException {
public:
    using TransportException::TransportException;
};

// A reply arrived but cannot be used (larger than the request allows). Not a transport
// failure: repeating the request would get the same reply.
class InvalidReplyException : public std::runtime_error {
public:
    explicit InvalidReplyException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace lockmere
