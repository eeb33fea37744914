// The own JSON reader must accept exactly the texts the library accepts and build the same
// tree from them: checked on a table of awkward texts and on every truncation and many
// single-byte changes of them.

#include "app/core/model/Json.h"
#include "app/core/model/JsonReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace lockmere;

namespace {

// The reference answer. An empty optional means refused, which stays distinct from the text
// "null", as that yields a present JSON null.
std::optional<Json> library(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {  // also the out-of-range error of too large numbers
        return std::nullopt;
    }
}

// An empty optional means that readJson gave up, either because the text is malformed or because
// it leaves the text to the library. Whatever the builder had collected by then is dropped with
// it.
std::optional<Json> own(const std::string& text) {
    JsonTreeBuilder builder;
    if (!readJson(text, builder))
        return std::nullopt;
    return builder.take();
}

// The reader never accepts what the library refuses and builds the same tree, number types
// included; whatever it leaves to the library (out-of-range floating point), json::parse still
// answers as the library does.
void expectAgreement(const std::string& text) {
    const std::optional<Json> expected = library(text);
    // The check runs in one direction only: when the reader gives up, nothing is compared here,
    // even if the library accepts the text. The second half below covers that case through
    // json::parse.
    if (const std::optional<Json> actual = own(text)) {
        ASSERT_TRUE(expected.has_value()) << "accepted what the library refuses: " << text;
        EXPECT_EQ(*actual, *expected) << "text: " << text;
        // Equality alone is too lenient for numbers, because the library treats 1 and 1.0 as
        // equal. Their dumps differ, so an integer read as floating point shows up here, at
        // whatever depth it sits.
        EXPECT_EQ(actual->dump(), expected->dump()) << "text: " << text;
        EXPECT_EQ(actual->type(), expected->type()) << "text: " << text;
    }
    // Stays empty when json::parse throws either kind of error, so a refusal can be compared with
    // the library's refusal by has_value() alone.
    std::optional<Json> whole;
    try {
        whole = json::parse(std::string_view(text));
    } catch (const JsonSyntaxError&) {
    } catch (const Json::exception&) {
    }
    // A failed ASSERT leaves only this function, not the test that called it; a caller with a long
    // loop has to ask HasFatalFailure() itself.
    ASSERT_EQ(whole.has_value(), expected.has_value()) << "text: " << text;
    if (whole)
        EXPECT_EQ(whole->dump(), expected->dump()) << "text: " << text;
}

const std::vector<std::string>& awkwardTexts() {
    // Built once and shared by both table tests. Each text must be valid JSON that the own reader
    // takes without giving up, since the first test demands a tree from own() for every one of
    // them.
    static const std::vector<std::string> texts = {
        R"({"entries":[{"id":"a","title":"T","password":"p\"w\\d\/\b\f\n\r\t","favorite":false,"createdAt":1}],"categories":[],"settings":{"x":null}})",
        R"({"k":1,"j":2,"k":3})",
        R"([0,-0,1,-1,18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809])",
        R"([1.5,-2.25e3,1E2,1e-2,0.0,1e308,123456789012345678901234567890])",
        R"(["\u0000\u001f\u00e4\u20AC\ud83d\ude00","äß€😀","\u0041"])",
        "\xEF\xBB\xBF{\"bom\":true}",
        " \t\r\n[ true , false , null , { } , [ ] , \"\" ] \n",
        R"("only a text")",
        R"({"a":{"b":{"c":[[],[{}],{"d":[1,{"e":"f"}]}]}}})",
        "[\"\x7f\"]",
        "[\"\xed\x9f\xbf\xf4\x8f\xbf\xbf\xf0\x90\x80\x80\xe0\xa0\x80\"]",
    };
    return texts;
}

TEST(JsonReader, AgreesWithTheLibraryOnAwkwardTexts) {
    for (const std::string& text : awkwardTexts()) {
        // Without this line a reader that gave up on everything would still pass, because
        // expectAgreement accepts giving up.
        EXPECT_TRUE(own(text).has_value()) << "left to the library: " << text;
        expectAgreement(text);
    }
    // Refused by both, or by the library only and so by the reader too.
    using namespace std::string_literals;
    // The s suffix keeps embedded NUL bytes: "{}\0"s has three bytes, whereas a plain literal
    // would end at the NUL and become the valid text "{}". 1e400 is well-formed but too large for
    // a double, so the library refuses it with its range error rather than a syntax error.
    for (const std::string& text : std::vector<std::string>{"",
                                                            " ",
                                                            "{",
                                                            "}",
                                                            "[1,]",
                                                            "{\"a\":}",
                                                            "{} x",
                                                            "01",
                                                            "-",
                                                            "1.",
                                                            "1e",
                                                            "1e+",
                                                            ".5",
                                                            "+1",
                                                            "tru",
                                                            "nul",
                                                            "[1 2]",
                                                            "{\"a\" 1}",
                                                            "{1:2}",
                                                            "\"\\x\"",
                                                            "\"\\u12\"",
                                                            "\"\\ud800\"",
                                                            "\"\\udc00\"",
                                                            "\"\\ud800\\u0041\"",
                                                            "\"\xc3\x28\"",
                                                            "\"\xc0\xaf\"",
                                                            "\"\xed\xa0\x80\"",
                                                            "\"\xf4\x90\x80\x80\"",
                                                            "\"\xf5\x80\x80\x80\"",
                                                            "\"\x01\"",
                                                            "\"abc",
                                                            "\"abc\\\"",
                                                            "1e400",
                                                            "[-1e400]",
                                                            "\xEF\xBB{}",
                                                            "{}\0"s,
                                                            "[1]\0 x"s,
                                                            "[1\0]"s,
                                                            "[\"a\",,\"b\"]"}) {
        expectAgreement(text);
    }
}

TEST(JsonReader, AgreesWithTheLibraryOnEveryTruncationAndOnChangedBytes) {
    // Twenty bytes: characters with a meaning in JSON, blanks and letters, a control character,
    // and bytes that break UTF-8 when they stand alone. A text of n bytes so gives n truncations
    // and 20n changed copies.
    const char replacements[] = {'"', '\\', '{', '}', '[',    ']',    ',',    ':',    '0', '-',
                                 'e', '.',  'u', ' ', '\x01', '\x80', '\xc3', '\xff', 'a', 'n'};
    for (const std::string& text : awkwardTexts()) {
        // Stops one short of the full length; the untouched text is covered by the test above.
        for (std::size_t length = 0; length < text.size(); ++length)
            expectAgreement(text.substr(0, length));
        for (std::size_t at = 0; at < text.size(); ++at) {
            for (const char c : replacements) {
                std::string changed = text;
                changed[at] = c;
                expectAgreement(changed);
                // Ends the whole walk at the first fatal disagreement, which would otherwise be
                // followed by thousands of similar reports.
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(JsonReader, MalformedTextsKeepTheLibrarysMessage) {
    try {
        (void)json::parse(std::string_view(R"({"a":[1,]})"));
        FAIL() << "accepted";
    } catch (const JsonSyntaxError& e) {
        // The expected message is taken from the library at run time, so only the German prefix is
        // fixed here and not the library's wording. If the library accepted the text, this would
        // stay empty and the comparison below would fail.
        std::string expected;
        try {
            [[maybe_unused]] const Json parsed = Json::parse(std::string_view(R"({"a":[1,]})"));
        } catch (const Json::parse_error& library) {
            expected = std::string("Ungültiges JSON: ") + library.what();
        }
        EXPECT_EQ(e.what(), expected);
    }
}

}  // namespace
