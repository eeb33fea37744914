/*
 * Turns a decrypted KeePass group tree into vault entries. The tree is walked twice: once to count
 * its entries and reserve room, then depth first to map them, with the group path handed down as
 * the category. An entry's fixed fields go to their places in the vault entry, its
 * one-time-password text is parsed and then adjusted by the legacy settings field, and what is
 * left becomes custom fields. Nothing here throws for an odd entry: text that cannot be used is
 * left out and the rest is still mapped.
 */
#include "app/integration/import/KdbxEntryMapper.h"

#include "app/core/time/Clock.h"
#include "app/integration/import/OtpValueParser.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace lockmere {

namespace {

// Keys that have a place of their own in the vault entry and so must not appear again as custom
// fields. The comparison is case-sensitive: a field named "title" is not reserved and becomes a
// custom field.
const QStringList kReservedKeys = {
    QStringLiteral("Title"), QStringLiteral("UserName"), QStringLiteral("Password"),  QStringLiteral("URL"),
    QStringLiteral("Notes"), QStringLiteral("otp"),      QStringLiteral("TOTP Seed"), QStringLiteral("TOTP Settings"),
};

// Makes an empty value the same as a missing one, so the tests in _mapKdbxEntry need only ask
// whether the optional is set.
std::optional<QString> nonEmpty(std::optional<QString> value) {
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

// Decides by parts of the name, in any case, whether a custom field is shown hidden: "API Token"
// and "PIN code" both are.
bool looksSecret(const QString& key) {
    const QString lower = key.toLower();
    return lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("secret")) ||
           lower.contains(QLatin1String("pin")) || lower.contains(QLatin1String("token"));
}

// Counts entries before mapping, so the sum is an upper bound: _mapKdbxEntry may still drop some
// of them.
qsizetype kdbxEntryCount(const KdbxGroup& group) {
    qsizetype count = group.entries.size();
    for (const KdbxGroup& child : group.groups)
        count += kdbxEntryCount(child);
    return count;
}

// `path` is a copy for this level, so a group's name reaches its subgroups but not its siblings.
// With a root "Privat" and a subgroup "Mail", entries of the subgroup get "Privat / Mail". An
// unnamed group adds no step, and entries with no named group above them get no category.
void collect(const KdbxGroup& group, const QStringList& parentPath, QList<VaultEntry>& out) {
    QStringList path = parentPath;
    if (!group.name.isEmpty())
        path.append(group.name);
    const std::optional<QString> category =
        path.isEmpty() ? std::nullopt : std::optional<QString>(path.join(QStringLiteral(" / ")));
    for (const KdbxEntry& entry : group.entries) {
        if (std::optional<VaultEntry> mapped = _mapKdbxEntry(entry, category))
            out.append(std::move(*mapped));
    }
    for (const KdbxGroup& child : group.groups)
        collect(child, path, out);
}

}  // namespace

QList<VaultEntry> _collectKdbxEntries(const KdbxGroup& root) {
    QList<VaultEntry> entries;
    // Room for all at once: a growing list moves every entry again at each step.
    entries.reserve(kdbxEntryCount(root));
    collect(root, {}, entries);
    return entries;
}

std::optional<VaultEntry> _mapKdbxEntry(const KdbxEntry& entry, const std::optional<QString>& category) {
    QString title = entry.string(QStringLiteral("Title")).value_or(QString());
    const std::optional<QString> username = nonEmpty(entry.string(QStringLiteral("UserName")));
    const std::optional<QString> password = nonEmpty(entry.string(QStringLiteral("Password")));
    const std::optional<QString> url = nonEmpty(entry.string(QStringLiteral("URL")));
    const std::optional<QString> notes = nonEmpty(entry.string(QStringLiteral("Notes")));
    // A URL or notes alone do not keep an entry; the title, user name or password must have
    // content.
    if (title.isEmpty() && !username && !password)
        return std::nullopt;
    // The title falls back to the URL, then the user name. The fixed text is reached when the
    // password is the only one of the four with content.
    if (title.isEmpty())
        title = url ? *url : username ? *username : QStringLiteral("Kein Titel");

    // "otp" wins when the entry has that field with a value, even an empty one.
    std::optional<QString> otpText = entry.string(QStringLiteral("otp"));
    // The seed field is asked only when "otp" is absent; an empty "otp" stops the search and
    // leaves the entry without a one-time password.
    if (!otpText)
        otpText = entry.string(QStringLiteral("TOTP Seed"));
    std::optional<TotpConfig> otp;
    if (otpText && !otpText->isEmpty())
        otp = parseKdbxOtp(*otpText);
    // A URI carries its own period and digits; a bare secret takes them from the legacy field.
    const std::optional<QString> settings = entry.string(QStringLiteral("TOTP Settings"));
    // `otp` is set only from a non-empty otpText, so otpText can be dereferenced once `otp` has
    // been tested.
    if (otp && settings && !otpText->startsWith(QLatin1String("otpauth://")))
        _applyKdbxTotpSettings(*otp, *settings);

    QList<CustomField> customFields;
    for (const KdbxString& field : entry.strings) {
        if (kReservedKeys.contains(field.key) || !field.value || field.value->isEmpty())
            continue;
        const bool hidden = looksSecret(field.key);
        customFields.append(
            CustomField{field.key, *field.value, hidden, hidden ? FieldType::password : FieldType::text});
    }

    // The clock is read once, so an entry that carries neither time gets equal creation and
    // modification times.
    const qint64 now = Clock::nowMs();
    return VaultEntry::create({
        .title = title,
        .username = username,
        .password = password,
        .website = url,
        .otp = otp,
        .notes = notes,
        .customFields = customFields,
        .category = category,
        .createdAt = entry.creationTimeMs.value_or(now),
        .modifiedAt = entry.lastModificationTimeMs.value_or(now),
    });
}

std::optional<TotpConfig> parseKdbxOtp(const QString& text) {
    if (text.startsWith(QLatin1String("otpauth://totp/"))) {
        const QUrl url(text);
        if (!url.isValid())
            return std::nullopt;
        const QUrlQuery query(url);
        const auto value = [&](const QString& key) -> std::optional<QString> {
            // Values are fully decoded, so padding written as "%3D" arrives as "=". When a key is
            // repeated, the last value counts.
            const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
            return values.isEmpty() ? std::nullopt : std::optional<QString>(values.last());
        };
        const QString secret = compactOtpSecret(value(QStringLiteral("secret")).value_or(QString()));
        // compactOtpSecret returns an empty text unchanged, so this one test covers both a missing
        // and an empty secret.
        if (secret.isEmpty())
            return std::nullopt;
        TotpConfig config;
        config.secret = secret;
        const auto digits = value(QStringLiteral("digits"));
        config.digits = otpQueryInteger(digits.value_or(QString()), digits.has_value(), 6);
        const auto period = value(QStringLiteral("period"));
        config.period = otpQueryInteger(period.value_or(QString()), period.has_value(), 30);
        const auto algorithm = value(QStringLiteral("algorithm"));
        config.algorithm = algorithm ? algorithm->toUpper() : QStringLiteral("SHA1");
        return config;
    }
    static const QRegularExpression separators(QStringLiteral("[\\s-]"));
    static const QRegularExpression base32(QStringLiteral("^[A-Z2-7=]+$"));
    QString secret = text.trimmed();
    secret.remove(separators);
    secret = secret.toUpper();
    // Upper-casing comes before this test because the pattern accepts capitals only: "jbsw y3dp"
    // becomes "JBSWY3DP" and passes.
    if (secret.isEmpty() || !base32.match(secret).hasMatch())
        return std::nullopt;
    // Digits, period and algorithm stay as TotpConfig sets them; _applyKdbxTotpSettings may then
    // replace the first two.
    TotpConfig config;
    config.secret = secret;
    return config;
}

void _applyKdbxTotpSettings(TotpConfig& config, const QString& settings) {
    const QStringList parts = settings.split(u';');
    // Without a semicolon nothing is applied, not even a valid period.
    if (parts.size() < 2)
        return;
    bool periodOk = false;
    const qint64 period = parts[0].trimmed().toLongLong(&periodOk);
    bool digitsOk = false;
    const qint64 digits = parts[1].trimmed().toLongLong(&digitsOk);
    // The two parts are judged separately: "45;99" sets the period to 45 and keeps the digits,
    // since 99 is above the limit of 10.
    if (periodOk && period >= 1 && period <= kMaxTotpSettingsPeriod)
        config.period = period;
    // "S" (Steam) names a code alphabet of its own, which is not supported: the digits stay.
    if (digitsOk && digits >= 1 && digits <= kMaxTotpSettingsDigits)
        config.digits = digits;
}

}  // namespace lockmere
