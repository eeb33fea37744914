// The decrypted payload (a vault's entries) as another device or an imported file wrote it.

#include "app/core/model/VaultData.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const lockmere::VaultData vault = lockmere::VaultData::decode(lockmere::fuzz::view(data, size));
        lockmere::VaultData::decode(vault.encode());
        vault.allTags();
    } catch (const std::exception&) {
    }
    return 0;
}
