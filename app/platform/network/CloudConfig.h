#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// Built-in settings of the backend connection (never taken from the user). They are not
// secrets; tests replace them to point the client at a loopback stand-in and pin its
// certificate.
struct CloudConfig {
    // Host of the backend API; the base URL is "https://" + host + "/api".
    QString backendHost;
    // Port of the backend; none means the HTTPS default. Only loopback stand-ins set it.
    std::optional<int> backendPort;
    // Host of the crash-report endpoint (a bare domain).
    QString crashReportHost;
    // Pins (standard base64 of SHA-256 over a certificate's DER encoding): set A for the
    // crash-report host, set B for every other host. The two sets share one pin.
    QStringList pinSetA;
    QStringList pinSetB;
    // The one trusted root certificate (PEM); the system's roots are never used.
    QByteArray trustedRootPem;

    // "https://<backend host>/api"
    QString baseUrl() const;

    // The built-in values.
    static CloudConfig defaults();
    // Development override: `LOCKMERE_DEV_BACKEND` ("<loopback host>:<port>") and
    // `LOCKMERE_DEV_BACKEND_ROOT` (path of a PEM root certificate) point the backend at a
    // stand-in on this machine, trusting only that root. Both must be set, the host must be a
    // loopback address and the certificate must read; otherwise none (and a log line when
    // something was set).
    static std::optional<CloudConfig> fromEnvironment();
    // The settings in use: the current environment's (`Environment::cloud`, a test's
    // replacement), else the development override, else the built-in values.
    static const CloudConfig& current();
};

}  // namespace lockmere
