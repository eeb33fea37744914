/*
 * Checks what the bridge does around its protocol: the info file it writes at start, the decision
 * on the Origin header, and the limits on message size. The file is read back from disk together
 * with its permissions. Origins are sent through a plain TCP socket, which shows the HTTP answer
 * as it is, and the size test uses an ordinary client that sees replies and close codes.
 */
#include "tests/integration/bridge/BridgeTestSupport.h"

#include <QFileInfo>
#include <QTcpSocket>

#include <sys/stat.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Sends a raw upgrade request and returns everything the bridge answers until it closes or
// switches protocols.
QByteArray rawUpgrade(quint16 port, const QList<QByteArray>& extraHeaders) {
    // A plain socket sends the headers exactly as given, with their case, spaces and duplicates,
    // and lets the caller see the body of a refusal.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return "<no connection>";
    QByteArray head =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    for (const QByteArray& header : extraHeaders)
        head += header + "\r\n";
    socket.write(head + "\r\n");
    QByteArray answer;
    // A refusal is complete when the bridge closes the connection. After a 101 the connection
    // stays open, so there the blank line after the headers marks the end.
    waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState ||
               (answer.contains("\r\n\r\n") && answer.startsWith("HTTP/1.1 101"));
    });
    answer += socket.readAll();
    return answer;
}

}  // namespace

class BridgeServer_ : public BridgeTest {};

TEST_F(BridgeServer_, BridgeInfoHoldsPortAndTokenForTheOwnerOnly) {
    const QString path = bridgeInfoPath(vaultBaseDirectory());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json info = json::parse(std::string_view(file.readAll().toStdString()));
    QStringList keys;
    // The keys are compared in file order, which works because Json keeps the order of insertion
    // instead of sorting by name.
    for (const auto& [key, value] : info.items())
        keys.append(QString::fromStdString(key));
    EXPECT_EQ(keys, QStringList({"port", "token", "pid", "started"}));
    EXPECT_EQ(info["port"].get<int>(), *bridge->port());
    EXPECT_EQ(info["pid"].get<qint64>(), QCoreApplication::applicationPid());
    // 44 Base64 characters with a single = at the end stand for 44 / 4 * 3 - 1 = 32 bytes. The
    // missing + and / show the URL-safe alphabet.
    EXPECT_EQ(token.size(), 44);
    EXPECT_TRUE(token.endsWith(u'=') && !token.endsWith(QStringLiteral("==")));
    EXPECT_FALSE(token.contains(u'+') || token.contains(u'/'));
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(info["started"].get<std::string>()), Qt::ISODateWithMs).isValid());

    // A later start replaces a world-readable file left behind, with a new token.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    BrowserBridge second;
    runTask(second.startWith(vault, false));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // The old handle has been read to its end and may refer to the replaced file, so the path is
    // opened again.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json again = json::parse(std::string_view(file.readAll().toStdString()));
    EXPECT_EQ(again["port"].get<int>(), *second.port());
    EXPECT_NE(QString::fromStdString(again["token"].get<std::string>()), token);
}

TEST_F(BridgeServer_, OriginIsCheckedBeforeTheUpgrade) {
    const quint16 port = *bridge->port();
    const QByteArray forbidden = "HTTP/1.1 403 Forbidden\r\n";
    struct Case {
        QList<QByteArray> headers;
        bool upgraded;
    };
    // A missing Origin is accepted but an empty one is refused. The header's name may be in any
    // case and spaces around its value are ignored. Two Origin headers are refused even when both
    // hold the same accepted value.
    const std::vector<Case> cases = {
        {{}, true},
        {{"Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}, true},
        {{"origin:   moz-extension://0A1B2C3D-4E5F-6789-ABCD-EF0123456789  "}, true},
        {{"Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop//"}, false},
        {{"Origin: null"}, false},
        {{"Origin: http://localhost"}, false},
        {{"Origin:"}, false},
        {{"Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop",
          "ORIGIN: chrome-extension://abcdefghijklmnopabcdefghijklmnop"},
         false},
    };
    for (const Case& c : cases) {
        const QByteArray answer = rawUpgrade(port, c.headers);
        const QByteArray label = c.headers.join(" | ");
        if (c.upgraded) {
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 101")) << label.toStdString() << "\n" << answer.toStdString();
        } else {
            EXPECT_TRUE(answer.startsWith(forbidden)) << label.toStdString() << "\n" << answer.toStdString();
            EXPECT_TRUE(answer.endsWith("\r\n\r\nForbidden: invalid origin")) << answer.toStdString();
        }
    }
    drainEvents();
}

TEST_F(BridgeServer_, FramesAtTheSizeLimitOverTheWire) {
    auto client = connectClient();
    // 3-byte characters: the socket's byte cap lies above the frame limit, so both sides of the
    // limit get their reply.
    const QString body = request("getState").chopped(1) + QStringLiteral(R"(,"fill":[)");
    QStringList values;
    for (int i = 0; i < 16; ++i)
        values.append(QLatin1Char('"') + QString(65000, QChar(0x20AC)) + QLatin1Char('"'));
    const QString json = body + values.join(u',') + QStringLiteral("]}");
    // The texts come to 16 * 65,000 = 1,040,000 characters, and spaces, which JSON ignores, fill
    // up to 1,048,576. In UTF-8 that is over 3 MB, so the limit has to count characters and not
    // bytes.
    const QString atLimit = json + QString(1'048'576 - json.size(), u' ');
    EXPECT_EQ(client->ask(atLimit).left(30), R"({"id":"r","success":true,"data)");
    // One character more is refused without its id being read, hence "unknown", but the connection
    // stays open.
    EXPECT_EQ(client->ask(atLimit + u' '),
              R"x({"id":"unknown","success":false,"error":"Nachricht zu gross (max 1 MB)"})x");

    // Far beyond it the socket refuses the message before it is decoded.
    client->sendText(QString(5 * 1024 * 1024, u'x'));
    // These 5,242,880 bytes exceed the socket's own cap, so the connection is closed instead of
    // getting an error reply.
    ASSERT_TRUE(client->waitClosed());
    EXPECT_EQ(client->closeCode, QWebSocketProtocol::CloseCodeTooMuchData);
}
