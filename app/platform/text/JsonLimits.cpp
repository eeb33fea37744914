/*
 * Scans JSON text once for excessive nesting or oversized objects, without building any values.
 * Brackets move a depth counter, colons add to the key count of the innermost open object, and
 * string contents are skipped. The first limit broken ends the scan with its message.
 */
#include "app/platform/text/JsonLimits.h"

#include <array>

namespace lockmere::json {

std::optional<std::string> jsonLimitViolation(std::string_view utf8) {
    // Per open level: whether it is an object and how many keys it has seen.
    std::array<std::size_t, kMaxDepth> keys{};
    std::array<bool, kMaxDepth> isObject{};
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : utf8) {
        if (inString) {
            // In \\" the second backslash uses up the escape, so the quote closes the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // Checked before the writes, so indexes stay below kMaxDepth: 32 open levels pass,
                // a 33rd is refused.
                if (depth == kMaxDepth)
                    return std::string("Ungültiges JSON: zu tief verschachtelt (mehr als " + std::to_string(kMaxDepth) +
                                       " Ebenen).");
                isObject[static_cast<std::size_t>(depth)] = c == '{';
                keys[static_cast<std::size_t>(depth)] = 0;
                ++depth;
                break;
            case ']':
            case '}':
                // Unmatched closers are ignored, which keeps depth from going negative.
                if (depth > 0)
                    --depth;
                break;
            case ':':
                // A colon directly inside an object counts as one key, repeated names included.
                if (depth > 0 && isObject[static_cast<std::size_t>(depth - 1)] &&
                    ++keys[static_cast<std::size_t>(depth - 1)] > kMaxObjectKeys)
                    return std::string("Ungültiges JSON: Objekt mit mehr als " + std::to_string(kMaxObjectKeys) +
                                       " Schlüsseln.");
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace lockmere::json
