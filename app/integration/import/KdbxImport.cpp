#include "app/integration/import/KdbxImport.h"

#include "app/core/errors/Exceptions.h"
#include "app/integration/import/ImportFileText.h"
#include "app/integration/import/KdbxEntryMapper.h"
#include "app/integration/import/kdbx/KdbxReader.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"

#include <new>
#include <optional>

namespace lockmere {

QCoro::Task<QList<VaultEntry>> _readKdbx(QByteArray bytes, QString password) {
    if (bytes.isEmpty())
        throw KdbxImportException(QStringLiteral("KDBX-Datei ist leer."));
    if (bytes.size() > kMaxImportFileBytes)
        throw KdbxImportException(importFileTooLargeText(bytes.size(), QStringLiteral("KDBX-Datei zu groß (")));
    std::optional<KdbxGroup> root;
    try {
        QCoro::Task<KdbxGroup> reading = KdbxReader::read(std::move(bytes), std::move(password));
        root = co_await std::move(reading);
    } catch (const KdbxReaderError& e) {
        switch (e.kind()) {
            case KdbxReaderError::Kind::wrongKey:
                throw KdbxImportException(QString::fromUtf16(kKdbxWrongKeyText));
            case KdbxReaderError::Kind::corrupted:
                throw KdbxImportException(QStringLiteral("KDBX-Datei beschädigt: ") + e.message());
            case KdbxReaderError::Kind::unsupported:
                break;
        }
        throw KdbxImportException(QStringLiteral("KDBX-Datei konnte nicht geöffnet werden: ") + e.message());
    } catch (const std::bad_alloc&) {
        throw KdbxImportException(QStringLiteral("KDBX-Datei konnte nicht geöffnet werden: nicht genug Speicher"));
    } catch (const std::exception& e) {
        throw KdbxImportException(QStringLiteral("KDBX-Datei konnte nicht geöffnet werden: ") + errorText(e));
    }
    co_return _collectKdbxEntries(*root);
}

}  // namespace lockmere
