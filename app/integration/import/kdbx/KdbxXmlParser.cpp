#include "app/integration/import/kdbx/KdbxXmlParser.h"

#include "app/core/crypto/Wipe.h"
#include "app/integration/import/kdbx/KdbxByteReader.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace lockmere {

namespace {

// Seconds from 0001-01-01 to 1970-01-01 (UTC).
constexpr qint64 kEpochOffsetSeconds = 62'135'596'800;
// 9999-12-31T23:59:59Z in seconds since year 1: the last time the format can express.
constexpr qint64 kMaxKdbxSeconds = 315'537'897'599;

[[noreturn]] void corruptXml(const QString& message) { throw KdbxReaderError::corrupted(message); }

struct GroupFrame {
    KdbxGroup group;
    int depth = 0;  // element depth of its <Group>
};

struct EntryFrame {
    bool live = false;  // false for the older versions in <History>
    KdbxEntry entry;
    int depth = 0;
};

}  // namespace

std::optional<qint64> parseKdbxTime(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.contains(u'-') || trimmed.contains(u':')) {
        const QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
        return time.toMSecsSinceEpoch();
    }
    const auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 8)
        return std::nullopt;
    KdbxByteReader reader(decoded.decoded);
    const auto seconds = static_cast<qint64>(reader.u64());
    if (seconds < 0 || seconds > kMaxKdbxSeconds)
        return std::nullopt;
    return (seconds - kEpochOffsetSeconds) * 1000;
}

KdbxGroup parseKdbxXml(const QByteArray& xml, KdbxInnerStreamCipher& stream) {
    QXmlStreamReader reader(xml);
    QList<QString> path;  // open elements (those read with readElementText are not pushed)
    std::vector<GroupFrame> groups;
    std::vector<EntryFrame> entries;
    std::optional<KdbxString> string;  // the <String> being read, in a live entry
    std::optional<KdbxGroup> root;

    const auto parent = [&](int up = 0) -> QString {
        return path.size() > up ? path[path.size() - 1 - up] : QString();
    };
    const auto inLiveEntry = [&] { return !entries.empty() && entries.back().live; };

    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD)
            corruptXml(QStringLiteral("XML mit Dokumenttyp-Deklaration wird nicht gelesen"));
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.name().toString();
            if (path.size() >= kMaxKdbxXmlDepth)
                corruptXml(QStringLiteral("XML zu tief verschachtelt"));
            const bool isProtected = reader.attributes()
                                         .value(QLatin1String("Protected"))
                                         .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            if (isProtected) {
                QString text = reader.readElementText();
                auto decoded =
                    QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    corruptXml(QStringLiteral("geschützter Wert ist kein Base64"));
                QByteArray plain = std::move(decoded.decoded);
                stream.apply(plain);
                if (name == QLatin1String("Value") && string)
                    string->value = QString::fromUtf8(plain);
                wipe(plain);
                continue;
            }
            if (string && parent() == QLatin1String("String")) {
                if (name == QLatin1String("Key")) {
                    string->key = reader.readElementText();
                    continue;
                }
                if (name == QLatin1String("Value")) {
                    string->value = reader.readElementText();
                    continue;
                }
            }
            if (name == QLatin1String("Name") && parent() == QLatin1String("Group") && !groups.empty() &&
                groups.back().depth == path.size() - 1) {
                groups.back().group.name = reader.readElementText();
                continue;
            }
            if ((name == QLatin1String("CreationTime") || name == QLatin1String("LastModificationTime")) &&
                parent() == QLatin1String("Times") && parent(1) == QLatin1String("Entry") && inLiveEntry() &&
                entries.back().depth == path.size() - 2) {
                const std::optional<qint64> time = parseKdbxTime(reader.readElementText());
                if (name == QLatin1String("CreationTime"))
                    entries.back().entry.creationTimeMs = time;
                else
                    entries.back().entry.lastModificationTimeMs = time;
                continue;
            }
            if (name == QLatin1String("Group") &&
                ((parent() == QLatin1String("Root") && parent(1) == QLatin1String("KeePassFile")) ||
                 (parent() == QLatin1String("Group") && !groups.empty()))) {
                groups.push_back(GroupFrame{{}, static_cast<int>(path.size())});
            } else if (name == QLatin1String("Entry") && parent() == QLatin1String("Group") && !groups.empty() &&
                       entries.empty()) {
                entries.push_back(EntryFrame{true, {}, static_cast<int>(path.size())});
            } else if (name == QLatin1String("Entry") && parent() == QLatin1String("History") && !entries.empty()) {
                entries.push_back(EntryFrame{false, {}, static_cast<int>(path.size())});
            } else if (name == QLatin1String("String") && parent() == QLatin1String("Entry") && inLiveEntry() &&
                       entries.back().depth == path.size() - 1) {
                string = KdbxString{};
            }
            path.append(name);
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (path.isEmpty())
                break;
            const QString name = path.takeLast();
            const int depth = static_cast<int>(path.size());
            if (name == QLatin1String("String") && string && inLiveEntry() && entries.back().depth == depth - 1) {
                entries.back().entry.strings.append(std::move(*string));
                string.reset();
            } else if (name == QLatin1String("Entry") && !entries.empty() && entries.back().depth == depth) {
                EntryFrame frame = std::move(entries.back());
                entries.pop_back();
                if (frame.live && !groups.empty())
                    groups.back().group.entries.append(std::move(frame.entry));
            } else if (name == QLatin1String("Group") && !groups.empty() && groups.back().depth == depth) {
                KdbxGroup done = std::move(groups.back().group);
                groups.pop_back();
                if (!groups.empty())
                    groups.back().group.groups.push_back(std::move(done));
                else if (!root)
                    root = std::move(done);
            }
        }
    }
    if (reader.hasError())
        corruptXml(QStringLiteral("XML-Inhalt ist ungültig: ") + reader.errorString());
    if (!root)
        corruptXml(QStringLiteral("Datenbank enthält keine Stammgruppe"));
    return std::move(*root);
}

}  // namespace lockmere
