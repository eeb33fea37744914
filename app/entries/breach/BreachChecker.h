#pragma once

#include "app/entries/breach/BreachCheckSettings.h"
#include "app/platform/time/Timers.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace lockmere {

// Looks passwords up in the password-range service by k-anonymity: only the first 5
// hexadecimal characters of a password's SHA-1 hash leave the machine. Holds one HTTP client;
// one lookup at a time.
class BreachChecker : public QObject {
    Q_OBJECT
public:
    // The request time limit runs on `timers`, which must outlive the checker.
    explicit BreachChecker(BreachCheckSettings settings = {}, QObject* parent = nullptr,
                           Timers& timers = Timers::system());
    ~BreachChecker() override;

    // How often the password occurs in known breaches (0: not at all) or -1 when the lookup
    // failed: a status other than 200, no connection, the time limit, an answer beyond the
    // byte or line limit (the download is aborted as soon as it passes one), text that is not
    // UTF-8, or a closed checker. Never throws.
    //
    // The returned task does not touch the checker after its request was sent, so the checker
    // may be closed and deleted while a lookup waits.
    QCoro::Task<qint64> breachCount(QString password);

    // Aborts the lookup in flight (it ends with -1) and refuses every later one.
    void close();
    bool isClosed() const { return closed_; }

private:
    BreachCheckSettings settings_;
    Timers& timers_;
    QNetworkAccessManager* client_;
    QPointer<QNetworkReply> inFlight_;
    bool closed_ = false;
};

}  // namespace lockmere
