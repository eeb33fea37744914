#include "app/integration/export/OtpauthUri.h"

#include <QStringList>
#include <QUrl>

namespace lockmere {

namespace {

// As a URI component: only letters, digits and -_.!~*'() stay as they are.
QString uriComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

// As a form value: a blank becomes "+", everything but letters, digits and -._~ is escaped.
QString formValue(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral(" ")).replace(' ', '+'));
}

}  // namespace

QString buildOtpauthUri(const VaultEntry& entry) {
    if (!entry.otp)
        return {};
    const TotpConfig& otp = *entry.otp;
    const QString label = entry.title.isEmpty() ? QStringLiteral("Lockmere") : entry.title;
    QStringList parameters{QStringLiteral("secret=") + formValue(otp.secret)};
    if (!otp.algorithm.isEmpty())
        parameters.append(QStringLiteral("algorithm=") + formValue(otp.algorithm));
    if (otp.digits > 0)
        parameters.append(QStringLiteral("digits=") + QString::number(otp.digits));
    if (otp.period > 0)
        parameters.append(QStringLiteral("period=") + QString::number(otp.period));
    return QStringLiteral("otpauth://totp/") + uriComponent(label) + QLatin1Char('?') +
           parameters.join(QLatin1Char('&'));
}

}  // namespace lockmere
