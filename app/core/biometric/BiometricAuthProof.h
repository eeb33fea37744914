#pragma once

#include <QDateTime>
#include <QString>

namespace lockmere {

// Proof that the system verification was passed a moment ago. It lets a key be stored once
// without a second prompt and is valid for 30 s after it was issued.
class BiometricAuthProof {
public:
    static constexpr qint64 validityMs = 30'000;

    // `token`: standard base64 of 32 random bytes; `issuedAtMs`: milliseconds since the epoch.
    BiometricAuthProof(QString token, qint64 issuedAtMs) : token_(std::move(token)), issuedAtMs_(issuedAtMs) {}

    const QString& token() const noexcept { return token_; }
    qint64 issuedAtMs() const noexcept { return issuedAtMs_; }
    QDateTime issuedAt() const { return QDateTime::fromMSecsSinceEpoch(issuedAtMs_); }  // local time

    // Valid while no more than 30 s have passed since issue (inclusive).
    bool isValidAt(qint64 nowMs) const noexcept { return nowMs - issuedAtMs_ <= validityMs; }

    // Whether both are the same issued proof (tokens compared in constant time).
    bool isSameProof(const BiometricAuthProof& other) const noexcept;

    // Log-safe text form: only the first 8 characters of the token are shown.
    QString toString() const;

private:
    QString token_;
    qint64 issuedAtMs_;
};

}  // namespace lockmere
