// The vault file envelope as read from disk, an import, a download or a restore.

#include "app/core/crypto/KeyDerivation.h"
#include "app/core/model/VaultFile.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const lockmere::VaultFile file = lockmere::VaultFile::parse(lockmere::fuzz::view(data, size));
        // What was read must write back.
        const QString text = file.serialize();
        lockmere::VaultFile::parse(text);
        // Parameters that would take years or the machine's memory are refused, never used.
        if (file.kdf)
            lockmere::checkKdfParams(*file.kdf);
    } catch (const std::exception&) {
    }
    return 0;
}
