// CSV exports of other password managers; the first byte picks one of the six layouts.

#include "app/integration/import/CsvEntryParser.h"
#include "fuzz/FuzzInput.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lockmere;
    if (size < 1)
        return 0;
    const auto dialect = static_cast<CsvDialect>(data[0] % 6);
    try {
        parseCsvEntries(fuzz::text(data + 1, size - 1), dialect);
    } catch (const std::exception&) {
    }
    return 0;
}
