// The bridge against a WebSocket client this project did not write (Debian's python3-websockets),
// over the program's own vault service with two unlocked vaults.

#include "app/integration/bridge/VaultServiceBridgeVault.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/integration/bridge/BridgeTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Prints one JSON line per step.
const char* const kClient = R"PY(
import asyncio, json, sys
import websockets

async def main():
    info = json.load(open(sys.argv[1]))
    uri = "ws://127.0.0.1:%d" % info["port"]
    try:
        async with websockets.connect(uri, origin="http://localhost"):
            print(json.dumps({"step": "page", "result": "connected"}))
    except websockets.exceptions.InvalidStatusCode as e:
        print(json.dumps({"step": "page", "result": e.status_code}))
    origin = "moz-extension://0A1B2C3D-4E5F-6789-ABCD-EF0123456789"
    async with websockets.connect(uri, origin=origin) as ws:
        async def ask(step, action, params):
            await ws.send(json.dumps({"id": step, "action": action, "token": info["token"], "params": params}))
            while True:
                reply = json.loads(await ws.recv())
                if reply.get("type") != "push":
                    print(json.dumps({"step": step, "result": reply}))
                    return
        await ask("state", "getState", {})
        await ask("early", "getEntriesForDomain", {"domain": "example.com"})
        await ask("unlock", "unlock", {"password": "richtig"})
        await ask("entries", "getEntriesForDomain", {"domain": "www.login.example.com"})
        await ask("credentials", "getCredentials", {"entryId": "same"})
        await ask("only-b", "getCredentials", {"entryId": "only-b"})

asyncio.run(main())
)PY";

// Debian's interpreter, which the Debian package serves (a python3 found first on the PATH may
// be another installation without it).
QString debianPython() {
    const QString system = QStringLiteral("/usr/bin/python3");
    // Empty when neither place has an interpreter, which the probe below checks before starting a
    // process.
    return QFileInfo::exists(system) ? system : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Lets a separate interpreter try the import: a missing package ends it with a nonzero exit code.
// An interpreter that does not start or runs past 20 s makes `waitForFinished` return false, so
// the exit code is read only after a finished run.
bool pythonWebsocketsAvailable() {
    if (debianPython().isEmpty())
        return false;
    QProcess probe;
    probe.start(debianPython(), {QStringLiteral("-c"), QStringLiteral("import websockets")});
    return probe.waitForFinished(20000) && probe.exitCode() == 0;
}

// User name and website are the same for each login, so one domain query matches them all; id,
// title and password tell which vault an answer came from.
VaultEntry login(const QString& id, const QString& title, const QString& password) {
    return VaultEntry::create({.id = id,
                               .title = title,
                               .username = QStringLiteral("nutzer"),
                               .password = password,
                               .website = QStringLiteral("example.com")});
}

}  // namespace

class BridgeOverVaultService : public VaultServiceTest {};

TEST_F(BridgeOverVaultService, PythonWebsocketsClientReadsFromTwoUnlockedVaults) {
    if (!pythonWebsocketsAvailable())
        GTEST_SKIP() << "python3-websockets is not installed (scripts/install-deps.sh installs it)";
    VaultData first = VaultData::create();
    first.entries = {login("same", "Erster", "pw-erster")};
    VaultData second = VaultData::create();
    // The id "same" is in both vaults on purpose, to pin down which one a lookup by id picks;
    // "only-b" shows that the lookup goes on to the second vault.
    second.entries = {login("same", "Zweiter", "pw-zweiter"), login("only-b", "Nur B", "pw-b")};
    installVaults({{makeRecord("default", true), personalFile("geheim", first)},
                   {makeRecord("b"), personalFile("geheim", second)}});
    runTask(service->initialize());
    runTask(service->unlockWithPassword("geheim"));
    // Both files have the password "geheim". The second vault must be open too before the client
    // asks, or its entries could be missing from the replies.
    runTask(service->waitForBackgroundUnlock());
    service->setVaultVisible("b", true);

    BrowserBridge bridge;
    // Accepts the script's "richtig" without touching the service, whose vaults are already open:
    // the unlock step only lets the connection in.
    bridge.setUnlockHandler(std::make_shared<ScriptedUnlock>());
    runTask(bridge.startWith(std::make_shared<VaultServiceBridgeVault>(*service), true));
    ASSERT_TRUE(bridge.isRunning());

    QProcess client;
    // After `-c` and the script text, the info file's path arrives as `sys.argv[1]`; the script
    // reads port and token from it.
    client.start(debianPython(),
                 {QStringLiteral("-c"), QString::fromUtf8(kClient), bridgeInfoPath(vaultBaseDirectory())});
    // The bridge answers from this thread's event loop, so a blocking `waitForFinished` here would
    // leave the client without replies.
    ASSERT_TRUE(waitUntil([&] { return client.state() == QProcess::NotRunning; }, 60000));
    const QByteArray errors = client.readAllStandardError();
    ASSERT_EQ(client.exitCode(), 0) << errors.toStdString();

    std::map<std::string, Json> steps;
    for (const QByteArray& line : client.readAllStandardOutput().split('\n')) {
        // The output ends in a newline, so the split leaves an empty last piece that is no JSON.
        if (!line.trimmed().isEmpty()) {
            const Json step = json::parse(std::string_view(line.toStdString()));
            steps[step["step"].get<std::string>()] = step["result"];
        }
    }
    // The web page origin is refused during the handshake, so the script prints the HTTP status
    // instead of "connected".
    EXPECT_EQ(json::dump(steps["page"]), "403");
    EXPECT_EQ(
        json::dump(steps["state"]),
        R"({"id":"state","success":true,"data":{"state":"unlocked","vaultName":"Tresor default","biometricAvailable":true}})");
    // Open vaults are not enough: this connection has not unlocked yet, though `getState` was
    // already answered.
    EXPECT_EQ(steps["early"]["error"], "Verbindung erfordert erneute Entsperrung");
    EXPECT_EQ(json::dump(steps["unlock"]), R"({"id":"unlock","success":true,"data":{"success":true}})");
    QStringList titles;
    for (const Json& item : steps["entries"]["data"]["entries"])
        titles.append(QString::fromStdString(item["title"].get<std::string>()));
    EXPECT_EQ(titles, QStringList({"Erster", "Zweiter", "Nur B"}));
    // For the id held by both vaults, the first vault's entry wins.
    EXPECT_EQ(json::dump(steps["credentials"]["data"]), R"({"username":"nutzer","password":"pw-erster","email":""})");
    EXPECT_EQ(steps["only-b"]["data"]["password"], "pw-b");
}
