/*
 * Checks the byte format of single text messages and the messenger that carries them by channel
 * name. A TextMessageChannel encodes a text, the messenger looks up the handler for that name, and
 * the channel decodes the message before passing the text on. The result of a send tells whether a
 * handler was registered for the name, not whether it received a text.
 */
#include "app/platform/messaging/ChannelMessenger.h"
#include "app/platform/messaging/StandardMessageCodec.h"

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

// Takes int so that values above 127, such as 0xff, can be listed without a cast; each is cut to
// one byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

TEST(StandardMessageCodecTest, EncodesTextWithItsLengthPrefix) {
    struct Case {
        const char* name;
        QString text;
        QByteArray prefix;  // type byte and length
    };
    // A length up to 253 is its own byte. 254 announces two length bytes and 255 four, lowest byte
    // first: 65536 is 0x00010000 and becomes 0, 0, 1, 0. The length counts bytes, so the six
    // letters of "Öffnen" give 7.
    const Case cases[] = {
        {"suspend", "suspend", bytes({7, 7})},
        {"empty", "", bytes({7, 0})},
        {"253 bytes: one length byte", QString(253, 'a'), bytes({7, 253})},
        {"254 bytes: 16-bit length", QString(254, 'a'), bytes({7, 254, 254, 0})},
        {"65535 bytes", QString(65535, 'a'), bytes({7, 254, 0xff, 0xff})},
        {"65536 bytes: 32-bit length", QString(65536, 'a'), bytes({7, 255, 0, 0, 1, 0})},
        {"umlauts count in UTF-8 bytes", "Öffnen", bytes({7, 7})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray encoded = StandardMessageCodec::encodeText(c.text);
        EXPECT_EQ(encoded.left(c.prefix.size()), c.prefix);
        EXPECT_EQ(encoded.mid(c.prefix.size()), c.text.toUtf8());
        EXPECT_EQ(StandardMessageCodec::decodeText(encoded), c.text);
    }
}

TEST(StandardMessageCodecTest, RejectsAnythingButOneWholeText) {
    struct Case {
        const char* name;
        QByteArray message;
    };
    // Each row breaks one rule. The text "suspend" has 7 bytes where the prefix claims 8, and 0xc3
    // opens a two-byte character that 0x28 cannot continue.
    const Case cases[] = {
        {"empty message", QByteArray()},
        {"null value", StandardMessageCodec::encodeNull()},
        {"true", bytes({1})},
        {"integer", bytes({3, 1, 0, 0, 0})},
        {"raw text without type", QByteArray("suspend")},
        {"length longer than the rest", bytes({7, 8, 's', 'u', 's', 'p', 'e', 'n', 'd'})},
        {"trailing byte", bytes({7, 1, 'a', 'b'})},
        {"16-bit length cut off", bytes({7, 254, 1})},
        {"32-bit length cut off", bytes({7, 255, 1, 0})},
        {"invalid UTF-8", bytes({7, 2, 0xc3, 0x28})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StandardMessageCodec::decodeText(c.message), std::nullopt);
    }
}

TEST(ChannelMessengerTest, MessageWithoutHandlerIsDroppedNotKept) {
    ChannelMessenger messenger;
    TextMessageChannel channel("test/channel", messenger);
    QStringList received;

    EXPECT_FALSE(channel.send("early"));
    channel.setMessageHandler([&](const QString& text) { received << text; });
    // Setting a handler does not deliver the text sent before it.
    EXPECT_TRUE(received.isEmpty());

    EXPECT_TRUE(channel.send("one"));
    EXPECT_TRUE(messenger.send("test/channel", StandardMessageCodec::encodeNull()));  // not a text: ignored
    EXPECT_FALSE(messenger.send("other/channel", StandardMessageCodec::encodeText("two")));
    EXPECT_EQ(received, QStringList{"one"});

    channel.setMessageHandler({});
    EXPECT_FALSE(channel.send("late"));
    EXPECT_EQ(received, QStringList{"one"});
}

// The handler clears the very function that is running, so the messenger must keep that function
// alive until it returns. The running call still counts as handled; the next one finds no handler.
TEST(ChannelMessengerTest, HandlerMayRemoveItselfWhileRunning) {
    ChannelMessenger messenger;
    TextMessageChannel channel("test/channel", messenger);
    int calls = 0;
    channel.setMessageHandler([&](const QString&) {
        ++calls;
        channel.setMessageHandler({});
    });
    EXPECT_TRUE(channel.send("x"));
    EXPECT_FALSE(channel.send("x"));
    EXPECT_EQ(calls, 1);
}

}  // namespace
