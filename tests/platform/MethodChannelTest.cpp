/*
 * Checks the encoding of values, calls and replies, then a MethodChannel that uses it in both
 * directions. Calls from the application go through invokeMethod to a native handler, whose reply
 * envelope ends in the callback as a value or an exception. Calls from the native side go through
 * the messenger to the channel's handler, and its result or exception comes back as an envelope. A
 * missing handler is told apart from an error reply on both sides.
 */
#include "app/platform/messaging/ChannelMessenger.h"
#include "app/platform/messaging/MethodChannel.h"
#include "app/platform/messaging/StandardMethodCodec.h"

#include <gtest/gtest.h>

using namespace lockmere;
using standard_codec::Value;

namespace {

QByteArray methodBytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

}  // namespace

TEST(StandardMethodCodec, ValuesInTheirEncodingAndBack) {
    struct Case {
        const char* name;
        Value value;
        QByteArray encoded;  // empty: only the round trip is checked
    };
    // Each value starts with a type byte, and numbers follow lowest byte first, so 2^40 sets the
    // sixth of eight bytes. The double 1.5 has its type at offset 0, seven bytes of padding and
    // its eight bytes from offset 8. "Öl" has length 3 because Ö takes two bytes.
    const std::vector<Case> cases = {
        {"null", nullptr, methodBytes({0})},
        {"true", true, methodBytes({1})},
        {"false", false, methodBytes({2})},
        {"int32", 5, methodBytes({3, 5, 0, 0, 0})},
        {"negative int32", -1, methodBytes({3, 0xff, 0xff, 0xff, 0xff})},
        {"int64 beyond 32 bits", qint64(1) << 40, methodBytes({4, 0, 0, 0, 0, 0, 1, 0, 0})},
        {"double aligned to 8", 1.5, methodBytes({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f})},
        {"text", "Öl", methodBytes({7, 3, 0xc3, 0x96, 'l'})},
        {"list", Value::array({1, "a"}), methodBytes({12, 2, 3, 1, 0, 0, 0, 7, 1, 'a'})},
        {"map", Value::object({{"k", nullptr}}), methodBytes({13, 1, 7, 1, 'k', 0})},
        {"nested with a double inside", Value::object({{"entries", Value::array({Value::object({{"x", 0.25}})})}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray encoded = standard_codec::encodeValue(c.value);
        // The nested row has no fixed bytes, so it is checked by its round trip alone.
        if (!c.encoded.isEmpty())
            EXPECT_EQ(encoded, c.encoded);
        EXPECT_EQ(standard_codec::decodeValue(encoded), c.value);
    }
}

TEST(StandardMethodCodec, HostileMessagesAreRefusedNotTrusted) {
    QByteArray deep;
    // Builds 65 lists of one item each around a null. The message is well formed, so only a limit
    // on depth can refuse it.
    for (int i = 0; i < 65; ++i)
        deep += methodBytes({12, 1});
    deep += methodBytes({0});
    // The list row claims 4294967295 items with a single byte left, so its count cannot be used to
    // reserve memory. The map row has the integer 1 as its key, where a text is required.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", {}},
        {"unknown type", methodBytes({42})},
        {"truncated int", methodBytes({3, 1, 2})},
        {"text longer than the message", methodBytes({7, 10, 'a'})},
        {"list claiming 4 billion items", methodBytes({12, 255, 0xff, 0xff, 0xff, 0xff, 0})},
        {"map with a number key", methodBytes({13, 1, 3, 1, 0, 0, 0, 0})},
        {"invalid UTF-8", methodBytes({7, 1, 0xff})},
        {"trailing methodBytes", methodBytes({0, 0})},
        {"65 levels deep", deep},
    };
    for (const auto& [name, message] : cases)
        EXPECT_FALSE(standard_codec::decodeValue(message)) << name;
}

TEST(StandardMethodCodec, MethodCallsAndReplyEnvelopes) {
    const QByteArray call =
        standard_codec::encodeMethodCall("updateEntries", Value::object({{"entries", Value::array()}}));
    // The two 13s differ in meaning: the first is the length of "updateEntries", the second the
    // type byte of the map. The map has one entry, a 7-byte key with an empty list (12, 0).
    EXPECT_EQ(call, methodBytes({7,   13, 'u', 'p', 'd', 'a', 't', 'e', 'E', 'n', 't', 'r', 'i', 'e',
                                 's', 13, 1,   7,   7,   'e', 'n', 't', 'r', 'i', 'e', 's', 12,  0}));
    const auto decoded = standard_codec::decodeMethodCall(call);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->method, "updateEntries");

    // The double after the envelope byte is aligned from the start of the reply.
    const auto success = standard_codec::decodeEnvelope(standard_codec::encodeSuccess(2.5));
    ASSERT_TRUE(success && success->success);
    // The envelope byte is at offset 0 and the type at 1, so six bytes of padding lead to offset
    // 8. Counting from after the envelope would skip seven and read the wrong bytes.
    EXPECT_EQ(success->result, Value(2.5));
    const auto error = standard_codec::decodeEnvelope(standard_codec::encodeError("UNAVAILABLE", QString("kaputt")));
    ASSERT_TRUE(error && !error->success);
    EXPECT_EQ(error->code, "UNAVAILABLE");
    EXPECT_EQ(error->message, QString("kaputt"));
    // The leading 2 marks neither a success nor an error, so the null behind it is not taken as a
    // result.
    EXPECT_FALSE(standard_codec::decodeEnvelope(methodBytes({2, 0})));
}

TEST(MethodChannelTest, CallsInBothDirections) {
    ChannelMessenger messenger;
    MethodChannel channel("test/methods", messenger);

    // Application to native side: no handler, an answer, an error.
    std::optional<Value> result;
    std::exception_ptr error;
    // Overwrites both variables on each reply, so an earlier error does not survive a later
    // success. The checks follow each call directly because the reply comes before invokeMethod
    // returns.
    const auto done = [&](std::optional<Value> r, std::exception_ptr e) {
        result = std::move(r);
        error = e;
    };
    channel.invokeMethod("ping", nullptr, done);
    // The missing handler is reported through the callback; invokeMethod itself does not throw.
    EXPECT_THROW(std::rethrow_exception(error), MissingNativeHandlerError);
    messenger.setNativeHandler("test/methods", [](const QByteArray& message, const ChannelMessenger::Reply& reply) {
        const auto call = standard_codec::decodeMethodCall(message);
        if (call->method == "ping")
            reply(standard_codec::encodeSuccess(call->arguments));
        else
            reply(standard_codec::encodeError("NOPE", QString("geht nicht")));
    });
    channel.invokeMethod("ping", Value::array({1, 2}), done);
    EXPECT_FALSE(error);
    EXPECT_EQ(result, Value::array({1, 2}));
    channel.invokeMethod("other", nullptr, done);
    try {
        std::rethrow_exception(error);
    } catch (const MethodCallError& e) {
        EXPECT_EQ(e.code(), "NOPE");
        EXPECT_EQ(e.message(), QString("geht nicht"));
    }

    // Native side to application: result, thrown errors, unreadable calls, no handler.
    channel.setMethodCallHandler([](const QString& method, const Value& arguments) -> Value {
        // An exception must not escape into the messenger's caller. It becomes an error envelope
        // with the code "error" and the exception's text as message.
        if (method == "fail")
            throw std::invalid_argument("wrong type");
        return arguments;
    });
    std::optional<QByteArray> answer;
    const auto keep = [&](std::optional<QByteArray> a) { answer = std::move(a); };
    messenger.send("test/methods", standard_codec::encodeMethodCall("echo", "x"), keep);
    EXPECT_EQ(standard_codec::decodeEnvelope(*answer)->result, Value("x"));
    messenger.send("test/methods", standard_codec::encodeMethodCall("fail", nullptr), keep);
    EXPECT_EQ(standard_codec::decodeEnvelope(*answer)->code, "error");
    EXPECT_EQ(standard_codec::decodeEnvelope(*answer)->message, QString("wrong type"));
    // 99 is not the type byte of a text, so no method name can be read. The sender still gets an
    // answer, with a code of its own.
    messenger.send("test/methods", methodBytes({99}), keep);
    EXPECT_EQ(standard_codec::decodeEnvelope(*answer)->code, "bad-call");
    channel.setMethodCallHandler({});
    messenger.send("test/methods", standard_codec::encodeMethodCall("echo", "x"), keep);
    // The answer held the "bad-call" envelope before, so its being empty shows that the callback
    // ran and was given nothing.
    EXPECT_FALSE(answer);
}
