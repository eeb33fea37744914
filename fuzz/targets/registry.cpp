// The registry `vaults.json`, which may come from another machine.

#include "app/core/model/Json.h"
#include "app/core/storage/VaultRecord.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lockmere;
    try {
        const Json root = json::parseObject(fuzz::view(data, size));
        if (const Json* vaults = json::optArray(root, "vaults")) {
            // Each item becomes a record and then JSON again, and the collected array is dumped
            // and parsed once more. The first item that throws ends the run, so that last step
            // needs every item to be accepted.
            Json written = Json::array();
            for (const Json& item : *vaults)
                written.push_back(VaultRecord::fromJson(json::asObject(item, "vaults[]")).toJson());
            json::parse(json::dump(written));
        }
    } catch (const std::exception&) {
    }
    return 0;
}
