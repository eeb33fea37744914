/*
 * Pins down how a text frame from a bridge client is decoded and how the answers are written.
 * Decoding has three results: a request that goes on, a failure with an id to reply to, or a frame
 * dropped without a reply. A helper folds these into one string, so that tables of frames can be
 * compared with their expected texts, and small builders produce frames exactly at a limit or just
 * past it. The last test covers the opposite direction, the exact text of replies and pushes.
 */
#include "app/integration/bridge/BridgeLimits.h"
#include "app/integration/bridge/BridgeMessages.h"

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

// The failure text of a frame, "<dropped>" when it is dropped, "<request>" when it goes on.
QString outcome(const QString& frame, QString* id = nullptr) {
    // The result is told by which optional is set: request first, then failureId, and neither of
    // them means the frame was dropped.
    const DecodedFrame decoded = bridge_messages::decodeFrame(frame);
    if (decoded.request) {
        if (id)
            *id = decoded.request->id;
        return QStringLiteral("<request>");
    }
    if (!decoded.failureId)
        return QStringLiteral("<dropped>");
    // A dropped frame leaves the caller's id untouched, so it would still hold the value of an
    // earlier call.
    if (id)
        *id = *decoded.failureId;
    return decoded.failure;
}

// The length is in UTF-16 units, the same measure the limits use.
QString text(qsizetype length, QChar c = u'a') { return QString(length, c); }

QString nested(int depth) {  // a value at `depth` inside the request object
    // The value of "deep" is already at depth 1, hence one bracket pair fewer than the depth:
    // nested(3) holds [[1]], with the outer list at 1, the inner at 2 and the number at 3.
    const QString value =
        QStringLiteral("[").repeated(depth - 1) + QStringLiteral("1") + QStringLiteral("]").repeated(depth - 1);
    return QStringLiteral(R"({"action":"getState","deep":)") + value + QStringLiteral("}");
}

// The keys are numbered so that they all differ; repeated keys could collapse into one and miss
// the count. keys(2) gives {"k0":0,"k1":0}.
QString keys(int count) {
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QStringLiteral("\"k%1\":0").arg(i));
    return QStringLiteral("{") + parts.join(u',') + QStringLiteral("}");
}

QString items(int count) {
    QStringList parts(count, QStringLiteral("0"));
    return QStringLiteral(R"({"list":[)") + parts.join(u',') + QStringLiteral("]}");
}

}  // namespace

TEST(BridgeMessages, StructureLimitsAndTheirReasons) {
    const QString refused = QStringLiteral("JSON-Struktur abgelehnt: ");
    struct Case {
        const char* what;
        QString frame;
        QString expected;
    };
    const QString euro = text(255, QChar(0x20AC));  // 255 units, 765 UTF-8 bytes
    // Many limits come as a pair, the last accepted size and the first refused one. An emoji is
    // two units, so 65 of them make 130 and exceed the 128 of "id". Named fields keep their own
    // limit at whatever depth they appear. The frame with 400,000 levels has about 800,000
    // characters, which is below the frame limit, so it is the depth that refuses it. Broken JSON
    // wins over depth: nested(20) without its last brace gets the plain JSON message.
    const std::vector<Case> cases = {
        {"domain at its limit", QStringLiteral(R"({"params":{"domain":"%1"}})").arg(text(255)), "<request>"},
        {"domain one over", QStringLiteral(R"({"params":{"domain":"%1"}})").arg(text(256)),
         refused + "Feld \"domain\" zu lang (max 255 Zeichen)"},
        {"3-byte characters count once", QStringLiteral(R"({"params":{"domain":"%1"}})").arg(euro), "<request>"},
        {"surrogate pairs count twice", QStringLiteral(R"({"id":"%1"})").arg(QString::fromUtf8("😀").repeated(65)),
         refused + "Feld \"id\" zu lang (max 128 Zeichen)"},
        {"limited key deep inside", QStringLiteral(R"({"params":{"a":[{"b":{"token":"%1"}}]}})").arg(text(257)),
         refused + "Feld \"token\" zu lang (max 256 Zeichen)"},
        {"entryId", QStringLiteral(R"({"x":{"entryId":"%1"}})").arg(text(129)),
         refused + "Feld \"entryId\" zu lang (max 128 Zeichen)"},
        {"password", QStringLiteral(R"({"password":"%1"})").arg(text(257)),
         refused + "Feld \"password\" zu lang (max 256 Zeichen)"},
        {"action", QStringLiteral(R"({"action":"%1"})").arg(text(65)),
         refused + "Feld \"action\" zu lang (max 64 Zeichen)"},
        {"text at its limit", QStringLiteral(R"({"note":"%1"})").arg(text(65536)), "<request>"},
        {"text one over", QStringLiteral(R"({"note":"%1"})").arg(text(65537)),
         refused + "String zu lang (max 65536 Zeichen)"},
        {"text in a list", QStringLiteral(R"({"l":["%1"]})").arg(text(65537)),
         refused + "String zu lang (max 65536 Zeichen)"},
        {"64 keys", keys(64), "<request>"},
        {"65 keys", keys(65), refused + "Objekt hat zu viele Keys (max 64)"},
        {"256 items", items(256), "<request>"},
        {"257 items", items(257), refused + "Array zu gross (max 256 Elemente)"},
        {"key of 256", QStringLiteral(R"({"%1":1})").arg(text(256)), "<request>"},
        {"key of 257", QStringLiteral(R"({"%1":1})").arg(text(257)), refused + "Key zu lang (max 256 Zeichen)"},
        {"depth 8", nested(8), "<request>"},
        {"depth 9", nested(9), refused + "Verschachtelung zu tief (max 8)"},
        {"depth 9 as an empty list", QStringLiteral(R"({"a":[[[[[[[[[]]]]]]]]]})"),
         refused + "Verschachtelung zu tief (max 8)"},
        {"400,000 levels", nested(400'000), refused + "Verschachtelung zu tief (max 8)"},
        // Depth first, in the order of the text: the long id comes before the deep list.
        {"first reason wins", QStringLiteral(R"({"id":"%1","a":[[[[[[[[[1]]]]]]]]]})").arg(text(129)),
         refused + "Feld \"id\" zu lang (max 128 Zeichen)"},
        {"not JSON", QStringLiteral("{\"a\":"), "Ungueltige JSON-Nachricht"},
        {"deep and broken", nested(20).chopped(1), "Ungueltige JSON-Nachricht"},
        {"a list", QStringLiteral("[]"), "Ungueltige JSON-Nachricht"},
        {"a text", QStringLiteral("\"getState\""), "Ungueltige JSON-Nachricht"},
        {"trailing text", QStringLiteral("{} {}"), "Ungueltige JSON-Nachricht"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.frame), c.expected) << c.what;
}

TEST(BridgeMessages, FrameSizeCountsUtf16UnitsAtTheLimit) {
    // Whitespace pads a valid request to the exact length; the filler texts are 1- or 3-byte
    // characters.
    for (const QChar filler : {QChar(u'x'), QChar(0x20AC)}) {
        // The filler is spread over 16 texts because a single one would break the limit of 65,536
        // per text. With quotes, commas and the surrounding object the body has 1,040,078 units,
        // which leaves 8,498 for the padding.
        QStringList values;
        for (int i = 0; i < 16; ++i)
            values.append(QLatin1Char('"') + QString(65000, filler) + QLatin1Char('"'));
        const QString body =
            QStringLiteral(R"({"action":"getState","fill":[)") + values.join(u',') + QStringLiteral("]}");
        const QString atLimit = body + QString(bridge_limits::kMaxFrameChars - body.size(), u' ');
        // Fixes the limit itself as a number, since the frame was built from the constant. With
        // the 3-byte filler this frame is over 3 MB in UTF-8 and must still pass.
        ASSERT_EQ(atLimit.size(), 1'048'576);
        EXPECT_EQ(outcome(atLimit), "<request>");
        // Starts empty, so the "unknown" checked below has to come from the decoder.
        QString id;
        EXPECT_EQ(outcome(atLimit + u' ', &id), "Nachricht zu gross (max 1 MB)");
        EXPECT_EQ(id, "unknown");
    }
}

TEST(BridgeMessages, EnvelopeFieldsIdsAndDroppedRequests) {
    QString id;
    EXPECT_EQ(outcome(QStringLiteral(R"({"action":"getState","token":"t"})"), &id), "<request>");
    EXPECT_EQ(id, "unknown");
    // An explicit null counts like an absent field, unlike a value of another type, which drops
    // the request further down.
    EXPECT_EQ(outcome(QStringLiteral(R"({"id":null,"action":null,"token":null,"params":null})"), &id), "<request>");
    EXPECT_EQ(id, "unknown");

    // A structure failure echoes a text id and only a text id.
    const QString tooMany = keys(70);
    // Cutting off the closing brace lets one more member be appended, giving 71 keys against a
    // limit of 64. The first 25 characters are just the common prefix, so the reason behind it is
    // left open here.
    EXPECT_EQ(outcome(tooMany.chopped(1) + QStringLiteral(R"(,"id":"abc"})"), &id).left(25),
              "JSON-Struktur abgelehnt: ");
    EXPECT_EQ(id, "abc");
    // A numeric id alone would drop the frame, as the list below shows. Here the structure failure
    // is found first, so there is a reply, with "unknown" in place of the 7.
    EXPECT_EQ(outcome(tooMany.chopped(1) + QStringLiteral(R"(,"id":7})"), &id).left(25), "JSON-Struktur abgelehnt: ");
    EXPECT_EQ(id, "unknown");

    // Wrong envelope types end the request without any reply.
    for (const char* frame : {R"({"id":7,"action":"getState"})", R"({"action":["getState"]})", R"({"token":1})",
                              R"({"params":[]})", R"({"params":"x"})"})
        EXPECT_EQ(outcome(QString::fromUtf8(frame)), "<dropped>") << frame;

    // Decoded directly because the helper hands back only the id, while this looks at the
    // remaining fields.
    const DecodedFrame full = bridge_messages::decodeFrame(
        QStringLiteral(R"({"id":"7","action":"getState","token":"abc","params":{"a":1}})"));
    // Stops the test here if there is no request, as the lines below dereference it.
    ASSERT_TRUE(full.request);
    EXPECT_EQ(full.request->action, QString("getState"));
    EXPECT_EQ(full.request->token, std::string("abc"));
    EXPECT_EQ(json::dump(full.request->params), R"({"a":1})");
}

// Whole texts are compared, so a changed key order fails as well. The "Ä" must appear as itself
// and not as an escape sequence.
TEST(BridgeMessages, RepliesAndPushesInTheirKeyOrder) {
    Json data = Json::object();
    data["state"] = "locked";
    data["vaultName"] = "Ärger";
    EXPECT_EQ(bridge_messages::successReply("1", data),
              R"({"id":"1","success":true,"data":{"state":"locked","vaultName":"Ärger"}})");
    // A failure carries "error" where a success carries "data", and it keeps the id even when that
    // is "unknown".
    EXPECT_EQ(bridge_messages::failureReply("unknown", "Domain fehlt"),
              R"({"id":"unknown","success":false,"error":"Domain fehlt"})");
    // A push answers no request, so it has no id and is marked by its "type" instead.
    EXPECT_EQ(bridge_messages::push("stateChanged", data),
              R"({"type":"push","event":"stateChanged","data":{"state":"locked","vaultName":"Ärger"}})");
}
