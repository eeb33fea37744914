#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace lockmere::standin {

// A certificate and its private key, made at test time (EC P-256, valid for a day, for
// 127.0.0.1 and localhost).
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;

    // Standard base64 of SHA-256 over the DER encoding.
    QString pin() const;

    // Self-signed leaf certificate, or a leaf signed by `issuer` when given.
    static TestCertificate make(const QString& commonName, const TestCertificate* issuer = nullptr);
    // Self-signed certificate authority.
    static TestCertificate makeAuthority(const QString& commonName);
};

}  // namespace lockmere::standin
