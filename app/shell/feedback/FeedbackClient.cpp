#include "app/shell/feedback/FeedbackClient.h"

#include "app/core/errors/Exceptions.h"

namespace lockmere {

QCoro::Task<void> SignedOutFeedbackClient::connect() {
    throw TandrelCloudException(QStringLiteral("Nicht angemeldet. Bitte zuerst bei Tandrel Cloud anmelden."));
    co_return;
}

QCoro::Task<void> SignedOutFeedbackClient::postFeedback(QString, QString, QString, QString) {
    throw TandrelCloudException(QStringLiteral("Nicht bei Tandrel Cloud angemeldet."));
    co_return;
}

}  // namespace lockmere
