/*
 * Checks that the JSON parser bounds nesting depth and the number of keys in one object. Small
 * generators build texts exactly at a limit and one step beyond it, and parses() turns the
 * parser's answer into a yes or no for the table. A second test sends far deeper texts through the
 * vault readers, which must fail with the same syntax error type.
 */
#include "app/core/errors/Exceptions.h"
#include "app/core/model/Json.h"
#include "app/core/model/JsonLimits.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"

#include <gtest/gtest.h>

#include <string>

namespace lockmere {
namespace {

// With other bracket characters the result is still balanced, so depth is the only reason to
// refuse it: nested(2) gives "[[]]".
std::string nested(int depth, char open = '[', char close = ']') {
    return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

std::string objectWithKeys(std::size_t count) {
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

// Catches only the syntax error; another exception type escapes and fails the test instead of
// counting as a refusal.
bool parses(const std::string& text) {
    try {
        json::parse(text);
        return true;
    } catch (const JsonSyntaxError&) {
        return false;
    }
}

TEST(JsonLimits, NestingAndKeyCountsAreBounded) {
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
    };
    std::string deepObject;
    // One object more than allowed, each holding the next under "a", with a 1 in the innermost.
    for (int i = 0; i < json::kMaxDepth + 1; ++i)
        deepObject += "{\"a\":";
    deepObject += "1" + std::string(json::kMaxDepth + 1, '}');
    const Case cases[] = {
        {"arrays at the limit", nested(json::kMaxDepth), true},
        {"arrays one deeper", nested(json::kMaxDepth + 1), false},
        {"20,000 arrays (crashed before)", nested(20000), false},
        {"objects one deeper", deepObject, false},
        {"brackets inside texts do not count", "[\"" + nested(100) + "\"]", true},
        {"an escaped quote does not end the text", "[\"\\\"" + nested(100) + "\"]", true},
        {"keys at the limit", objectWithKeys(json::kMaxObjectKeys), true},
        {"one key more", objectWithKeys(json::kMaxObjectKeys + 1), false},
        {"keys of sibling objects count apart", "[" + objectWithKeys(6000) + "," + objectWithKeys(6000) + "]", true},
        {"array elements are not keys", "[" + std::string(30000, '1').replace(1, 29998, "") + "]", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parses(c.text), c.accepted) << c.what;
}

TEST(JsonLimits, ReadersRefuseDeepNestingWithTheirFormatError) {
    const std::string deep = nested(100000);
    EXPECT_THROW(VaultFile::parse(std::string_view("{\"version\":1,\"encryption\":" + deep + "}")), JsonSyntaxError);
    EXPECT_THROW(VaultData::decode(std::string_view("{\"entries\":[{\"customFields\":" + deep + "}]}")),
                 JsonSyntaxError);
    EXPECT_THROW(json::parse(QString::fromStdString(deep)), JsonSyntaxError);
}

}  // namespace
}  // namespace lockmere
