// The custom-fields cell of an imported CSV row (a JSON list or "name: value" lines).

#include "app/integration/import/CustomFieldsText.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        lockmere::parseCustomFieldsText(lockmere::fuzz::text(data, size));
    } catch (const std::exception&) {
    }
    return 0;
}
