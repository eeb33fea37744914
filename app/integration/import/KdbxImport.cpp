/*
 * Opens a KeePass file in three steps: the header is parsed, the key is derived from the password
 * with the header's parameters, and a pool worker decrypts the contents, maps them and checks the
 * limits. The order is fixed, as each step needs the result of the one before. Failures from these
 * steps meet in one place, where they are turned into a KdbxImportException with the text for the
 * user.
 */
#include "app/integration/import/KdbxImport.h"

#include "app/core/crypto/SecureBytes.h"
#include "app/core/errors/Exceptions.h"
#include "app/integration/import/ImportFileText.h"
#include "app/integration/import/ImportLimitExceeded.h"
#include "app/integration/import/ImportWork.h"
#include "app/integration/import/KdbxEntryMapper.h"
#include "app/integration/import/kdbx/KdbxCrypto.h"
#include "app/integration/import/kdbx/KdbxKeyTransform.h"
#include "app/integration/import/kdbx/KdbxReader.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"

#include <memory>
#include <new>
#include <optional>

namespace lockmere {

namespace {

KdbxXmlParser::Limits xmlLimits(const ImportLimits& limits, const VaultBeforeImport& vault) {
    KdbxXmlParser::Limits xml;
    xml.liveEntries = limits.entries;
    // kReservedKeys in the entry mapper also has eight names, so an entry that uses them all still
    // has room for the full number of custom fields.
    xml.stringsPerEntry = limits.customFieldsPerEntry + 8;
    xml.customStrings = limits.vaultCustomFields;
    xml.customStringsHeld = vault.customFields;
    xml.fieldCharacters = limits.fieldCharacters;
    xml.totalCharacters = limits.totalCharacters;
    return xml;
}

// What the worker reads from: the file and the transformed key, shared with the worker.
struct Reading {
    QByteArray file;
    KdbxHeader header;
    SecureBytes key;
};

QCoro::Task<QList<VaultEntry>> readKdbx(QByteArray bytes, QString password, ImportLimits limits,
                                        VaultBeforeImport vault) {
    // runImportWork stores its callable in a std::function, which may copy it. The shared pointer
    // makes such copies refer to one file and one key, so clearing the key once reaches them all.
    auto reading = std::make_shared<Reading>();
    // Must come before the move below, which takes the bytes away from this variable.
    reading->header = parseKdbxHeader(bytes);
    reading->file = std::move(bytes);
    QCoro::Task<SecureBytes> transform = transformKdbxKeyInBackground(reading->header.kdf, kdbxCompositeKey(password));
    reading->key = co_await std::move(transform);
    QCoro::Task<QList<VaultEntry>> work = runImportWork<QList<VaultEntry>>([reading, limits, vault] {
        const KdbxGroup root =
            KdbxReader::decrypt(reading->file, reading->header, reading->key, xmlLimits(limits, vault));
        // The key is not needed after decryption, so it is cleared before the mapping starts.
        reading->key.clear();
        QList<VaultEntry> entries = _collectKdbxEntries(root);
        // The parser's limits apply to the XML while it is read; this check looks at the mapped
        // entries together with what the vault already holds. The exception travels through
        // runImportWork to the awaiting coroutine.
        if (std::optional<QString> problem = importLimitProblem(entries, limits, vault))
            throw ImportLimitExceeded(*problem);
        return entries;
    });
    co_return co_await std::move(work);
}

}  // namespace

QCoro::Task<QList<VaultEntry>> _readKdbx(QByteArray bytes, QString password, ImportLimits limits,
                                         VaultBeforeImport vault) {
    if (bytes.isEmpty())
        throw KdbxImportException(QStringLiteral("KDBX-Datei ist leer."));
    if (bytes.size() > kMaxImportFileBytes)
        throw KdbxImportException(importFileTooLargeText(bytes.size(), QStringLiteral("KDBX-Datei zu groß (")));
    try {
        QCoro::Task<QList<VaultEntry>> reading = readKdbx(std::move(bytes), std::move(password), limits, vault);
        // The await has to stay inside the try block: exceptions from the header, the key
        // derivation and the worker are stored in the task and rethrown here.
        co_return co_await std::move(reading);
    } catch (const KdbxReaderError& e) {
        switch (e.kind()) {
            case KdbxReaderError::Kind::wrongKey:
                throw KdbxImportException(QString::fromUtf16(kKdbxWrongKeyText));
            case KdbxReaderError::Kind::corrupted:
                throw KdbxImportException(QStringLiteral("KDBX-Datei beschädigt: ") + e.message());
            case KdbxReaderError::Kind::tooLarge:
                throw KdbxImportException(importTooLargeText(e.message()));
            case KdbxReaderError::Kind::unsupported:
                // Leaves the switch for the general text below it.
                break;
        }
        throw KdbxImportException(QStringLiteral("KDBX-Datei konnte nicht geöffnet werden: ") + e.message());
    } catch (const ImportLimitExceeded& e) {
        // The message is passed on as it is, while a tooLarge message from the reader is first
        // wrapped by importTooLargeText.
        throw KdbxImportException(e.message());
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would otherwise catch it as its base
        // class.
        throw KdbxImportException(QStringLiteral("KDBX-Datei konnte nicht geöffnet werden: nicht genug Speicher"));
    } catch (const std::exception& e) {
        throw KdbxImportException(QStringLiteral("KDBX-Datei konnte nicht geöffnet werden: ") + errorText(e));
    }
}

}  // namespace lockmere
