// The six CSV layouts: which rows become entries and which column fills which entry field.

#include "app/integration/import/CsvEntryParser.h"
#include "app/integration/import/CustomFieldsText.h"
#include "app/integration/import/OtpValueParser.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace lockmere {

namespace {

const QString kImported = QStringLiteral("Importiert");

// Read access to one row map with the conventions of the layout tables.
class Row {
public:
    explicit Row(CsvRowMap map) : map_(std::move(map)) {}

    bool has(const QString& key) const { return map_.contains(key); }

    // The value of the first key the row has (even when empty), or none when it has none.
    std::optional<QString> first(std::initializer_list<const char*> keys) const {
        for (const char* key : keys) {
            const auto it = map_.constFind(QLatin1String(key));
            if (it != map_.constEnd())
                return *it;
        }
        return std::nullopt;
    }

    // Like `first`, but an empty value counts as none.
    std::optional<QString> field(std::initializer_list<const char*> keys) const {
        std::optional<QString> value = first(keys);
        if (value && value->isEmpty())
            return std::nullopt;
        return value;
    }

    bool flag(const char* key) const {
        const std::optional<QString> value = first({key});
        return value && (*value == QLatin1String("1") || *value == QLatin1String("true"));
    }

    std::optional<TotpConfig> otp(std::initializer_list<const char*> keys) const {
        const std::optional<QString> value = field(keys);
        return value ? parseOtpValue(*value) : std::nullopt;
    }

private:
    CsvRowMap map_;
};

// The title rule shared by most layouts: the first present title column; none present gives
// "Importiert"; an empty value skips the row (none).
std::optional<QString> titleOrSkip(const Row& row, std::initializer_list<const char*> keys) {
    const std::optional<QString> title = row.first(keys);
    if (!title)
        return kImported;
    if (title->isEmpty())
        return std::nullopt;
    return title;
}

// The text after the last separator (the whole text without one); none when that is empty.
// KeePass separates groups with "/" only (its group names may hold a backslash); LastPass
// separates sub-folders with a backslash ("Arbeit\Code") and takes "/" too.
std::optional<QString> lastPathPart(const std::optional<QString>& value, bool backslashToo = false) {
    if (!value)
        return std::nullopt;
    qsizetype cut = value->lastIndexOf(u'/');
    if (backslashToo)
        cut = std::max(cut, value->lastIndexOf(u'\\'));
    const QString part = value->mid(cut + 1);
    if (part.isEmpty())
        return std::nullopt;
    return part;
}

// Whether a piece of a comma-joined URL cell starts a new URL (a scheme, or a host name with a
// dot, or "localhost") rather than continuing the previous one past a comma of its own, as in
// "?ids=1,2".
bool startsUrl(const QString& piece) {
    static const QRegularExpression start(QStringLiteral(
        "^([A-Za-z][A-Za-z0-9+.-]*://|[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+(:\\d+)?([/?#]|$)|localhost([:/?#]|$))"));
    return start.match(piece).hasMatch();
}

// Bitwarden writes all URIs of a login joined by ",", Proton Pass by ", ". The first becomes
// the website; the others become link fields "URL 2", "URL 3", … so that none is lost.
struct JoinedUrls {
    std::optional<QString> website;
    QList<CustomField> more;
};

JoinedUrls splitJoinedUrls(const std::optional<QString>& value) {
    if (!value)
        return {};
    QStringList urls;
    for (const QString& raw : value->split(u',')) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        if (!urls.isEmpty() && !startsUrl(piece))
            urls.last() += u',' + raw;  // the comma belonged to the URL
        else
            urls.append(piece);
    }
    JoinedUrls result;
    for (const QString& joined : urls) {
        const QString url = joined.trimmed();
        if (!result.website)
            result.website = url;
        else
            result.more.append(
                CustomField::create(QStringLiteral("URL %1").arg(result.more.size() + 2), url, false, FieldType::url));
    }
    return result;
}

// ISO-8601 date, optionally with time and zone (without a zone: local time) → milliseconds.
std::optional<qint64> isoDateMs(const std::optional<QString>& value) {
    if (!value)
        return std::nullopt;
    QString text = *value;
    // "2024-01-15 10:00:00" is read like "2024-01-15T10:00:00".
    static const QRegularExpression spaceSeparated(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
    text.replace(spaceSeparated, QStringLiteral("\\1T\\2"));
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

QList<VaultEntry> mapRows(const QStringList& header, const QList<QStringList>& rows,
                          const std::function<std::optional<VaultEntry>(const Row&)>& map) {
    QList<VaultEntry> entries;
    entries.reserve(rows.size());
    for (const QStringList& cells : rows) {
        if (cells.isEmpty())
            continue;
        if (std::optional<VaultEntry> entry = map(Row(_rowToMap(header, cells))))
            entries.append(std::move(*entry));
    }
    return entries;
}

}  // namespace

QList<VaultEntry> _mapBitwarden(const QStringList& header, const QList<QStringList>& rows) {
    return mapRows(header, rows, [](const Row& row) -> std::optional<VaultEntry> {
        const std::optional<QString> title = titleOrSkip(row, {"name"});
        if (!title)
            return std::nullopt;
        const QString type = row.first({"type"}).value_or(QStringLiteral("login"));
        if (type != QLatin1String("login") && type != QLatin1String("1"))
            return std::nullopt;
        const std::optional<QString> fields = row.field({"fields"});
        JoinedUrls urls = splitJoinedUrls(row.field({"login_uri"}));
        QList<CustomField> customFields = fields ? parseCustomFieldsText(*fields) : QList<CustomField>{};
        customFields.append(std::move(urls.more));
        return VaultEntry::create({
            .title = *title,
            .username = row.field({"login_username"}),
            .password = row.field({"login_password"}),
            .website = std::move(urls.website),
            .otp = row.otp({"login_totp"}),
            .notes = row.field({"notes"}),
            .customFields = std::move(customFields),
            .category = row.field({"folder"}),
            .favorite = row.flag("favorite"),
            .passwordChangedAt = isoDateMs(row.field({"password_changed_at"})),
        });
    });
}

QList<VaultEntry> _mapKeePassCsv(const QStringList& header, const QList<QStringList>& rows) {
    return mapRows(header, rows, [](const Row& row) -> std::optional<VaultEntry> {
        const std::optional<QString> title = titleOrSkip(row, {"title", "account"});
        if (!title)
            return std::nullopt;
        std::optional<QString> category = lastPathPart(row.field({"group"}));
        if (category && category->compare(QLatin1String("root"), Qt::CaseInsensitive) == 0)
            category.reset();
        return VaultEntry::create({
            .title = *title,
            .username = row.field({"username", "login name"}),
            .password = row.field({"password"}),
            .website = row.field({"url", "web site"}),
            .otp = row.otp({"totp", "otp"}),
            .notes = row.field({"notes", "comments"}),
            .category = category,
        });
    });
}

QList<VaultEntry> _mapOnePassword(const QStringList& header, const QList<QStringList>& rows) {
    return mapRows(header, rows, [](const Row& row) -> std::optional<VaultEntry> {
        const std::optional<QString> title = titleOrSkip(row, {"title", "name"});
        if (!title)
            return std::nullopt;
        const bool favourite = row.first({"favourite"}) == QStringLiteral("1");
        return VaultEntry::create({
            .title = *title,
            .username = row.field({"username", "login", "email"}),
            .password = row.field({"password"}),
            .email = row.field({"email"}),
            .website = row.field({"url", "website", "urls"}),
            .otp = row.otp({"otpauth", "otp", "one-time password"}),
            .notes = row.field({"notes", "notizen", "comments"}),
            .category = row.field({"type", "category"}),
            .favorite = row.flag("favorite") || favourite,
        });
    });
}

QList<VaultEntry> _mapGooglePasswords(const QStringList& header, const QList<QStringList>& rows) {
    return mapRows(header, rows, [](const Row& row) -> std::optional<VaultEntry> {
        const std::optional<QString> url = row.field({"url"});
        std::optional<QString> title = row.field({"name"});
        if (!title)
            title = hostFromUrl(url);
        return VaultEntry::create({
            .title = title.value_or(kImported),
            .username = row.field({"username"}),
            .password = row.field({"password"}),
            .website = url,
            .notes = row.field({"note", "notes"}),
        });
    });
}

QList<VaultEntry> _mapLastPass(const QStringList& header, const QList<QStringList>& rows) {
    return mapRows(header, rows, [](const Row& row) -> std::optional<VaultEntry> {
        const std::optional<QString> title = titleOrSkip(row, {"name"});
        if (!title)
            return std::nullopt;
        // LastPass writes secure notes with this pseudo URL.
        if (row.first({"url"}) == QStringLiteral("http://sn"))
            return std::nullopt;
        return VaultEntry::create({
            .title = *title,
            .username = row.field({"username"}),
            .password = row.field({"password"}),
            .website = row.field({"url"}),
            .otp = row.otp({"totp"}),
            .notes = row.field({"extra"}),
            .category = lastPathPart(row.field({"grouping"}), true),
            .favorite = row.flag("fav"),
        });
    });
}

QList<VaultEntry> _mapProtonPass(const QStringList& header, const QList<QStringList>& rows) {
    return mapRows(header, rows, [](const Row& row) -> std::optional<VaultEntry> {
        const std::optional<QString> title = titleOrSkip(row, {"name"});
        if (!title)
            return std::nullopt;
        const std::optional<QString> type = row.first({"type"});
        if (type && !type->isEmpty() && *type != QLatin1String("login"))
            return std::nullopt;
        JoinedUrls urls = splitJoinedUrls(row.field({"url"}));
        return VaultEntry::create({
            .title = *title,
            .username = row.field({"username"}),
            .password = row.field({"password"}),
            .website = std::move(urls.website),
            .otp = row.otp({"totp"}),
            .notes = row.field({"note"}),
            .customFields = std::move(urls.more),
        });
    });
}

}  // namespace lockmere
