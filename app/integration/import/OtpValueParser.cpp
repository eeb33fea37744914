/*
 * Reads one-time-password text, either an otpauth URI or a bare secret, into a TotpConfig. The
 * secret clean-up and the integer reading are shared with the KeePass mapper, so both imports
 * treat secrets and numbers in a URI alike.
 */
#include "app/integration/import/OtpValueParser.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace lockmere {

namespace {

// The last value of a query key (a repeated key keeps its last value), or none.
std::optional<QString> queryValue(const QUrlQuery& query, const QString& key) {
    const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    if (values.isEmpty())
        return std::nullopt;
    return values.last();
}

}  // namespace

QString compactOtpSecret(const QString& secret) {
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    static const QRegularExpression base32(QStringLiteral("^[A-Za-z2-7]+=*$"));
    QString compact = secret;
    compact.remove(separators);
    // The pattern is tested on the compacted copy: "jbsw-y3dp" gives "jbswy3dp", while "code 1"
    // comes back with its blank because 1 is not a Base32 character.
    return base32.match(compact).hasMatch() ? compact : secret;
}

qint64 otpQueryInteger(const QString& value, bool present, qint64 fallback) {
    if (!present)
        return fallback;
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    // A key that is present but empty or not numeric also ends in the fallback; " 8 " gives 8.
    return ok ? number : fallback;
}

std::optional<TotpConfig> parseOtpValue(const QString& text) {
    if (text.startsWith(QLatin1String("otpauth://"))) {
        const QUrl url(text);
        if (!url.isValid())
            return std::nullopt;
        const QUrlQuery query(url);
        TotpConfig config;
        // A URI without a secret still gives a config here, with an empty secret, where
        // parseKdbxOtp gives none.
        config.secret = compactOtpSecret(queryValue(query, QStringLiteral("secret")).value_or(QString()));
        const auto algorithm = queryValue(query, QStringLiteral("algorithm"));
        config.algorithm = algorithm ? algorithm->toUpper() : QStringLiteral("SHA1");
        const auto digits = queryValue(query, QStringLiteral("digits"));
        config.digits = otpQueryInteger(digits.value_or(QString()), digits.has_value(), 6);
        const auto period = queryValue(query, QStringLiteral("period"));
        config.period = otpQueryInteger(period.value_or(QString()), period.has_value(), 30);
        return config;
    }
    TotpConfig config;
    config.secret = compactOtpSecret(text.toUpper().trimmed());
    return config;
}

}  // namespace lockmere
