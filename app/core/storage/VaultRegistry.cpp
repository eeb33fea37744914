/*
 * Keeps the list of vaults as JSON in the vault folder and moves or deletes vault files along with
 * their rows. A method that changes one vault takes the lock, reads the full list with
 * loadRegistry, edits it in memory and passes it to writeRegistry, which replaces the file.
 * Reading and writing share the map behind rowsAsRead, so what did not change goes back to disk in
 * the form it was read. Rows marked removed stay in the file; liveRows filters them out for load
 * and for the counts in add and remove.
 */
#include "app/core/storage/VaultRegistry.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/storage/FileOps.h"
#include "app/core/storage/SyncBaseFiles.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/time/Clock.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace lockmere {

namespace {

Q_LOGGING_CATEGORY(lcRegistry, "lockmere.storage")

// The rows of the registry file as last read or written, by id (none while there is no
// readable file). A record is written back in its read form as far as it still
// says the same: the record keeps `createdAt` only to the millisecond (other writers store
// microseconds), and a newer version's keys would be lost otherwise. A changed row takes the
// record's form for the fields that changed only.
std::map<QString, Json>& rowsAsRead() {
    static std::map<QString, Json> rows;
    return rows;
}

// QDateTime's == compares the instant only: 12:00 UTC equals 14:00 local time at UTC+2. The time
// spec is compared too, so that a switch between local time and another form counts as a change.
bool sameCreatedAt(const VaultRecord& a, const VaultRecord& b) {
    return a.createdAt == b.createdAt &&
           (a.createdAt.timeSpec() == Qt::LocalTime) == (b.createdAt.timeSpec() == Qt::LocalTime);
}

// Gives the record's own JSON when no row is remembered for its id or that row does not parse, the
// remembered row untouched when the record equals it, and otherwise a mix by field. After a
// rename, for example, `name` comes from the record and `createdAt` from the row as read,
// microseconds included.
Json rowToWrite(const VaultRecord& record) {
    const auto it = rowsAsRead().find(record.id);
    if (it == rowsAsRead().end())
        return record.toJson();
    const Json& read = it->second;
    VaultRecord before;
    try {
        before = VaultRecord::fromJson(read);
    } catch (const std::exception&) {
        return record.toJson();
    }
    if (before == record)
        return read;
    // The keys in the record's order; an unchanged field keeps its text as read (present or
    // not), a changed one takes the record's (false flags and absent texts left out).
    const Json fresh = record.toJson();
    // `id` counts as unchanged because the row was found by it.
    const std::pair<const char*, bool> fields[] = {
        {"id", true},
        {"name", before.name == record.name},
        {"createdAt", sameCreatedAt(before, record)},
        {"isDefault", before.isDefault == record.isDefault},
        {"isShared", before.isShared == record.isShared},
        {"sharedVaultId", before.sharedVaultId == record.sharedVaultId},
        {"ownerEmail", before.ownerEmail == record.ownerEmail},
        {"role", before.role == record.role},
        {"userId", before.userId == record.userId},
        {"isFirmVault", before.isFirmVault == record.isFirmVault},
        {"firmenkundeId", before.firmenkundeId == record.firmenkundeId},
        {"removed", before.removed == record.removed},
    };
    Json row = Json::object();
    for (const auto& [key, unchanged] : fields) {
        const Json& source = unchanged ? read : fresh;
        if (const auto found = source.find(key); found != source.end())
            row[key] = *found;
    }
    // The listed keys are skipped here even when the new row lacks them; otherwise a flag that was
    // just cleared would come back from the old row.
    for (const auto& [key, value] : read.items()) {
        const bool known =
            std::any_of(std::begin(fields), std::end(fields), [&](const auto& field) { return key == field.first; });
        if (!known)
            row[key] = value;  // a key this version does not know
    }
    return row;
}

// The rows are gathered in a local map that replaces the remembered one only after every record
// has parsed, so a throw leaves the earlier rows in place. A root without `vaults` gives an empty
// list and no rows.
QList<VaultRecord> parseRegistry(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the data an error; otherwise the decoder
    // would hold it back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw JsonSyntaxError("Ungültige UTF-8-Daten.");
    const Json root = json::parseObject(text);
    QList<VaultRecord> records;
    std::map<QString, Json> rows;
    if (const Json* vaults = json::optArray(root, "vaults")) {
        for (const Json& item : *vaults)
            records.append(VaultRecord::fromJson(json::asObject(item, "vaults[]")));
        // Each item added exactly one record, so the same index names the record and its JSON row.
        for (qsizetype i = 0; i < records.size(); ++i)
            rows[records[i].id] = (*vaults)[static_cast<std::size_t>(i)];
    }
    rowsAsRead() = std::move(rows);
    return records;
}

// Ten rows take a few KiB; a larger file is not ours.
constexpr qint64 kMaxRegistryBytes = 1024 * 1024;

// Also replaces the remembered rows when it succeeds, which writeRegistry depends on.
QList<VaultRecord> readRegistry(const QString& path) { return parseRegistry(readFileBytes(path, kMaxRegistryBytes)); }

// QFileInfo::exists follows links and is false for one whose target is missing; the second test
// makes such a link count as a taken name.
bool exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// Moves a registry file that cannot be read aside, so that a write never replaces the rows
// of vaults it could not see.
void keepUnreadableRegistryAside(const QString& path) {
    if (!exists(path))
        return;
    // Reading the file is the test. When it succeeds, the remembered rows have just been refreshed
    // from disk, before rowToWrite compares against them.
    try {
        readRegistry(path);
        return;
    } catch (const std::exception& e) {
        qint64 stamp = Clock::nowMs();
        QString aside;
        // The stamp goes up until a name is free: with 1000 and 1001 taken, the file is kept under
        // 1002.
        do {
            aside = path + QStringLiteral(".unreadable-") + QString::number(stamp++);
        } while (exists(aside));
        renameReplacing(path, aside);
        // The remembered rows no longer describe a file in this place, so the write that follows
        // uses each record's own form.
        rowsAsRead().clear();
        qCWarning(lcRegistry).noquote() << "[VaultRegistry] unreadable vaults.json kept as" << aside << "-" << e.what();
    }
}

// The rows of vaults set aside in the registry file at `path` (none when it cannot be read).
QList<VaultRecord> removedRows(const QString& path) {
    QList<VaultRecord> rows;
    if (!exists(path))
        return rows;
    try {
        for (const VaultRecord& record : readRegistry(path)) {
            if (record.removed)
                rows.append(record);
        }
    } catch (const std::exception&) {
    }
    return rows;
}

// The order matters. An unreadable file is moved away first, which also brings the remembered rows
// up to date; then the removed rows are merged in, and only then is each record turned into JSON
// against those rows.
void writeRegistry(const QString& folder, const QList<VaultRecord>& records) {
    const QString path = registryFilePath(folder);
    keepUnreadableRegistryAside(path);
    QList<VaultRecord> all = records;
    // Lists from load() lack the removed rows, so saving one would drop them. With a and b passed
    // in and c marked removed in the file, a, b and c are written. A record passed in wins over a
    // removed row with the same id.
    for (const VaultRecord& removed : removedRows(path)) {
        if (std::none_of(all.begin(), all.end(), [&](const VaultRecord& r) { return r.id == removed.id; }))
            all.append(removed);
    }
    Json vaults = Json::array();
    std::map<QString, Json> rows;
    for (const VaultRecord& record : all) {
        vaults.push_back(rowToWrite(record));
        // Copied now, because the array is moved into the root below.
        rows[record.id] = vaults.back();
    }
    Json root = Json::object();
    root["vaults"] = std::move(vaults);
    const std::string text = json::dump(root);
    writeFileReplacing(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    // Done after the file is replaced, so that a write that throws leaves the map describing the
    // file still on disk.
    rowsAsRead() = std::move(rows);
}

// Returns all rows, including those marked removed, so that callers can write the full list back.
// It may write as well: adopting a lone default vault goes through writeRegistry, which first
// moves an unreadable registry aside.
QList<VaultRecord> loadRegistry() {
    const QString folder = vaultBaseDirectory();
    const QString path = registryFilePath(folder);
    if (exists(path)) {
        try {
            return readRegistry(path);
        } catch (const std::exception& e) {
            // Treated like a missing registry; the file stays until a write keeps it aside.
            logFailure(lcRegistry(), QStringLiteral("[VaultRegistry] reading vaults.json (treated as missing)"), e);
        }
    }
    rowsAsRead().clear();  // no registry: no rows to keep
    if (!regularFileExists(folder + QLatin1Char('/') + QLatin1String(kDefaultVaultId) +
                           QLatin1String(kVaultFileSuffix)))
        return {};
    VaultRecord adopted;
    adopted.id = QLatin1String(kDefaultVaultId);
    adopted.name = QStringLiteral("Standard");
    // The moment of adoption, not the age of the vault file.
    adopted.createdAt = Clock::now();
    adopted.isDefault = true;
    const QList<VaultRecord> records{adopted};
    writeRegistry(folder, records);
    return records;
}

// The length is checked after trimming, so spaces around a name of 50 letters do no harm. It
// counts UTF-16 units: a character outside the basic plane, such as most emoji, takes two.
QString checkedName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > VaultRegistry::kMaxNameLength)
        throw LocalStorageException(vaultNameLengthText(), ErrorKind::invalid);
    return trimmed;
}

[[noreturn]] void notFound() {
    throw LocalStorageException(QStringLiteral("Tresor nicht gefunden."), ErrorKind::notFound);
}

// Looks at removed rows too and gives -1 when no row has the id.
qsizetype indexOfId(const QList<VaultRecord>& records, const QString& id) {
    const auto it = std::find_if(records.begin(), records.end(), [&](const VaultRecord& r) { return r.id == id; });
    return it == records.end() ? -1 : it - records.begin();
}

// The creation time in base 36; a time whose id is taken (two vaults in one millisecond)
// moves on to the next free one.
QString newVaultId(const QList<VaultRecord>& records) {
    // The caller passes the full list, so the id of a vault set aside is not given out again.
    // Counting up carries over in base 36: after "zz" (1295) comes "100" (1296).
    qint64 time = Clock::nowMs();
    QString id = QString::number(time, 36);
    while (indexOfId(records, id) >= 0)
        id = QString::number(++time, 36);
    return id;
}

}  // namespace

AsyncMutex& VaultRegistry::lock() {
    static AsyncMutex mutex;
    return mutex;
}

namespace {

// Works on its own copy, so the caller's list keeps the removed rows.
QList<VaultRecord> liveRows(QList<VaultRecord> records) {
    records.removeIf([](const VaultRecord& r) { return r.removed; });
    return records;
}

}  // namespace

QCoro::Task<QList<VaultRecord>> VaultRegistry::load() { co_return liveRows(loadRegistry()); }

QString VaultRegistry::removedVaultsFolder() { return vaultBaseDirectory() + QStringLiteral("/removed-vaults"); }

// The files move before the row is marked and written, so an exception on the way leaves the
// vault's row in the file unmarked. Unlike remove, this accepts the last live vault; no record is
// the default then.
QCoro::Task<QString> VaultRegistry::setAside(QString id) {
    auto guard = co_await lock().lock();
    QList<VaultRecord> records = loadRegistry();
    const qsizetype index = indexOfId(records, id);
    if (index < 0)
        notFound();
    const QString folder = vaultBaseDirectory();
    const QString file = folder + QLatin1Char('/') + vaultFileName(records[index]);
    QString movedTo;
    // A vault with only a backup has that moved as well, but the returned path stays empty.
    if (regularFileExists(file) || regularFileExists(file + QLatin1String(kBackupSuffix))) {
        const QString aside = removedVaultsFolder();
        ensurePrivateFolder(aside);
        QString target = aside + QLatin1Char('/') + id + QLatin1String(kVaultFileSuffix);
        // The name must be free for both the vault file and its backup, so that the pair stays
        // together. If "ab" is taken, "ab-1000" is tried, then "ab-1001".
        for (qint64 stamp = Clock::nowMs(); exists(target) || exists(target + QLatin1String(kBackupSuffix)); ++stamp)
            target = aside + QLatin1Char('/') + id + QLatin1Char('-') + QString::number(stamp) +
                     QLatin1String(kVaultFileSuffix);
        if (regularFileExists(file + QLatin1String(kBackupSuffix)))
            renameReplacing(file + QLatin1String(kBackupSuffix), target + QLatin1String(kBackupSuffix));
        if (regularFileExists(file)) {
            renameReplacing(file, target);
            movedTo = target;
        }
    }
    const bool wasDefault = records[index].isDefault;
    records[index].removed = true;
    records[index].isDefault = false;
    if (wasDefault) {
        // The record is already marked, so it cannot be chosen again. With a (default), b and c,
        // setting a aside makes b the default.
        const auto live = std::find_if(records.begin(), records.end(), [](const VaultRecord& r) { return !r.removed; });
        if (live != records.end())
            live->isDefault = true;
    }
    writeRegistry(folder, records);
    co_return movedTo;
}

QCoro::Task<void> VaultRegistry::save(QList<VaultRecord> records) {
    // The lock also covers the reading of the removed rows inside writeRegistry.
    auto guard = co_await lock().lock();
    writeRegistry(vaultBaseDirectory(), records);
}

QCoro::Task<VaultRecord> VaultRegistry::add(QString name) {
    auto guard = co_await lock().lock();
    QList<VaultRecord> records = loadRegistry();
    // Vaults set aside do not use up the limit: nine live and three removed rows still allow one
    // more.
    if (liveRows(records).size() >= kMaxVaults)
        throw LocalStorageException(tooManyVaultsText(), ErrorKind::tooLarge);
    VaultRecord record;
    record.name = checkedName(name);
    record.id = newVaultId(records);
    record.createdAt = Clock::now();
    record.isDefault = records.isEmpty();
    records.append(record);
    writeRegistry(vaultBaseDirectory(), records);
    co_return record;
}

QCoro::Task<void> VaultRegistry::update(VaultRecord record) {
    auto guard = co_await lock().lock();
    QList<VaultRecord> records = loadRegistry();
    const qsizetype index = indexOfId(records, record.id);
    if (index < 0)
        notFound();
    // The record keeps its place in the list and is taken as given: its name is not checked and
    // the default flags of other records stay as they are.
    records[index] = record;
    writeRegistry(vaultBaseDirectory(), records);
}

QCoro::Task<void> VaultRegistry::rename(QString id, QString newName) {
    auto guard = co_await lock().lock();
    QList<VaultRecord> records = loadRegistry();
    const qsizetype index = indexOfId(records, id);
    if (index < 0)
        notFound();
    // Only the row changes; no file is renamed here.
    records[index].name = checkedName(newName);
    writeRegistry(vaultBaseDirectory(), records);
}

QCoro::Task<void> VaultRegistry::remove(QString id) {
    auto guard = co_await lock().lock();
    QList<VaultRecord> records = loadRegistry();
    const qsizetype index = indexOfId(records, id);
    if (index < 0)
        notFound();
    // Counts live rows only, so vaults set aside do not make the last live one removable.
    if (liveRows(records).size() < 2)
        throw LocalStorageException(QStringLiteral("Der letzte Tresor kann nicht gelöscht werden."),
                                    ErrorKind::invalid);
    // The flag and the file name are read before the row is erased; afterwards the index names
    // another row or lies past the end.
    const bool wasDefault = records[index].isDefault;
    const QString folder = vaultBaseDirectory();
    // The files go before the row, so an exception here leaves the vault listed.
    deleteVaultFiles(folder + QLatin1Char('/') + vaultFileName(records[index]));
    SyncBaseFiles::remove(id);
    records.removeIf([&](const VaultRecord& r) { return r.id == id; });
    if (wasDefault) {
        const auto live = std::find_if(records.begin(), records.end(), [](const VaultRecord& r) { return !r.removed; });
        if (live != records.end())
            live->isDefault = true;
    }
    writeRegistry(folder, records);
}

// Does not take the lock itself, so a caller holding VaultRegistry::lock() can write as part of
// its own read-modify-write.
QCoro::Task<void> writeRegistryFile(QString folder, QList<VaultRecord> records) {
    writeRegistry(folder, records);
    // Makes the function a coroutine, as nothing in it is awaited.
    co_return;
}

}  // namespace lockmere
