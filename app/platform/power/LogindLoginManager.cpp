/*
 * Talks to logind over D-Bus: it passes on sleep and wake announcements and obtains delay locks on
 * sleep. The constructor subscribes to the PrepareForSleep signal, and the slot re-emits it as the
 * base class's own signal, so listeners need no D-Bus. A lock request is a coroutine that sends
 * Inhibit and wraps the returned file descriptor in an object whose lifetime is the lock's.
 */
#include "app/platform/power/LogindLoginManager.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <qcorodbuspendingcall.h>

#include <stdexcept>

namespace lockmere {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kCallTimeoutMs = 5000;

// Holds the file descriptor logind handed out; closing the last copy releases the lock.
class FdSleepInhibitor final : public SleepInhibitor {
public:
    explicit FdSleepInhibitor(QDBusUnixFileDescriptor fd) : fd_(std::move(fd)) {}

private:
    QDBusUnixFileDescriptor fd_;
};

}  // namespace

LogindLoginManager::LogindLoginManager(QDBusConnection connection, QObject* parent)
    : LoginManager(parent), connection_(std::move(connection)) {
    // Tried once, here: if the bus is down or the subscription is refused, subscribed_ stays false
    // and the object reports itself unavailable.
    if (connection_.isConnected())
        subscribed_ = connection_.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                                          SLOT(onPrepareForSleep(bool)));
}

bool LogindLoginManager::isAvailable() const { return connection_.isConnected() && subscribed_; }

QCoro::Task<std::unique_ptr<SleepInhibitor>> LogindLoginManager::inhibitSleepDelay(QString who, QString why) {
    if (!connection_.isConnected())
        throw std::runtime_error("system bus not connected");
    // The lock is a file descriptor, so a bus that cannot carry one could not deliver it.
    if (!(connection_.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        throw std::runtime_error("system bus cannot pass file descriptors");
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    // Arguments go by position: what, who, why, mode.
    message << QStringLiteral("sleep") << who << why << QStringLiteral("delay");
    // Copied: the call may outlive this object.
    QDBusConnection connection = connection_;
    // No answer within kCallTimeoutMs arrives as an error reply and throws below.
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = co_await connection.asyncCall(message, kCallTimeoutMs);
    if (reply.isError())
        throw std::runtime_error(("Inhibit failed: " + reply.error().message()).toStdString());
    QDBusUnixFileDescriptor fd = reply.value();
    if (!fd.isValid())
        throw std::runtime_error("Inhibit returned no file descriptor");
    co_return std::make_unique<FdSleepInhibitor>(std::move(fd));
}

void LogindLoginManager::onPrepareForSleep(bool start) { emit prepareForSleep(start); }

}  // namespace lockmere
