// The native-messaging host: where the host program is looked for, the extension ids, the
// manifest's exact bytes, the per-browser folders on Linux, the registry keys on Windows (through
// a recording registry), and Debian's Chromium starting the registered host for an extension.

#include "app/core/model/Json.h"
#include "app/integration/bridge/BridgeConfig.h"
#include "app/integration/bridge/BrowserFolderRegistrar.h"
#include "app/integration/bridge/NativeHostManifest.h"
#include "app/integration/bridge/NativeHostRegistration.h"
#include "app/integration/bridge/RegistryWriter.h"
#include "app/integration/bridge/WindowsRegistryRegistrar.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace lockmere;
using namespace lockmere::test;

namespace {

const QString kBuiltIn = bridge_config::kChromeExtensionId;

// Makes the missing parent folders first. The assertion ends only this helper, not the calling
// test, so a test goes on after a failed write, with the failure recorded.
void writeFile(const QString& path, const QByteArray& content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A file that can't be opened gives "<missing>", which keeps it apart from a file that exists but
// is empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Stands in for the registry so that the Windows registrar can run on any platform. Keys listed in
// failing are refused, which lets a test break one browser at a time.
class RecordingRegistry : public RegistryWriter {
public:
    bool setDefaultValue(const QString& key, const QString& value) override {
        // Noted before the refusal, so attempts also holds the keys that failed, while values
        // holds only those that were set.
        attempts << key;
        if (failing.contains(key))
            return false;
        values[key] = value;
        return true;
    }
    QStringList attempts;
    QStringList failing;
    std::map<QString, QString> values;
};

// Lays out an installation below a temporary folder: opt/lockmere is the program's folder, vaults
// holds the ids file and config takes the browsers' folders. The folder and its content go when
// the fixture does, so tests share no files.
class NativeHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
    // Each call builds a new registration on the same folders, so a test can change files between
    // two calls and see what a later program start would do. Without a registrar of its own a test
    // gets the Linux one, writing below config.
    NativeHostRegistration registration(std::shared_ptr<NativeHostRegistrar> registrar = nullptr) const {
        if (!registrar)
            registrar = std::make_shared<BrowserFolderRegistrar>(path("config"));
        return NativeHostRegistration(path("opt/lockmere"), path("vaults"), std::move(registrar));
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(NativeHost, TheHostProgramIsLookedForOnlyBesideTheRunningProgram) {
    const QString name = NativeHostRegistration::hostProgramName();
    EXPECT_EQ(name, QStringLiteral("lockmere_native_host"));
    // In the working folder's browser_extension/native_host it is not taken: whoever can put
    // a file where the program happens to be started must not name the browsers' host program.
    QDir().mkpath(path("opt/lockmere"));
    // The same name in the working folder's own subfolder, which is the place that must not be
    // searched.
    writeFile(path("work/browser_extension/native_host/") + name, "#!/bin/sh\n", true);
    ASSERT_TRUE(QDir::setCurrent(path("work")));
    EXPECT_EQ(registration().findNativeHostExecutable(), std::nullopt);
    // With no host program found, registration stops before the registrar does anything: not even
    // the config folder is made.
    EXPECT_FALSE(registration().registerNativeHost());
    EXPECT_FALSE(QFileInfo::exists(path("config")));

    // The second place looked in is a sibling of the program's folder. The result keeps its ".."
    // as written, and that path resolves only because opt/lockmere exists, which is why the folder
    // was made at the start.
    writeFile(path("opt/browser_extension/native_host/") + name, "#!/bin/sh\n", true);
    EXPECT_EQ(registration().findNativeHostExecutable(), path("opt/lockmere/../browser_extension/native_host/") + name);
    // With a program in both places, the one directly beside the running program wins.
    writeFile(path("opt/lockmere/") + name, "#!/bin/sh\n", true);
    EXPECT_EQ(registration().findNativeHostExecutable(), path("opt/lockmere/") + name);
    // A folder of that name is no program.
    QFile::remove(path("opt/lockmere/") + name);
    QDir().mkpath(path("opt/lockmere/") + name);
    // The folder is passed over and the search goes on to the second place instead of ending
    // without a result.
    EXPECT_EQ(registration().findNativeHostExecutable(), path("opt/lockmere/../browser_extension/native_host/") + name);
    // The working folder belongs to the whole process. It is moved out of the fixture's folder,
    // which is about to be deleted, so that later tests don't run from a folder that is gone.
    QDir::setCurrent(QDir::tempPath());
}

TEST_F(NativeHost, ExtensionIdsFromTheIdsFile) {
    // Without an ids file the built-in id is the whole list.
    EXPECT_EQ(registration().loadExtensionIds(), QStringList{kBuiltIn});
    const QString other = QStringLiteral("ponmlkjihgfedcbaponmlkjihgfedcba");
    const QString third = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    // An id is 32 letters from a to p. The lines mix both line endings, blank lines, a comment
    // behind leading spaces that itself contains a valid id, and trailing spaces that are trimmed.
    // The first wrong id has the right length but ends in q, just outside the range. The last line
    // has no line break and still counts.
    writeFile(path("vaults/.bridge_ext_ids"),
              (other + "\r\n   # a comment " + third + "\r\n\r\n\t\n" + third + "  \r\n" +
               // Not ids: wrong letters, wrong length, a path, an origin, text after the id.
               "abcdefghijklmnopabcdefghijklmnoq\nabc\n../../etc/passwd\nchrome-extension://" + third + "/\n" + third +
               " x\n" + other)
                  .toUtf8());
    // The built-in id comes first, then the file's ids in file order. Duplicates stay: the id in
    // other is listed twice because the file names it twice.
    EXPECT_EQ(registration().loadExtensionIds(), (QStringList{kBuiltIn, other, third, other}));
}

TEST_F(NativeHost, TheManifestsExactBytes) {
    // Fixes the key order, the indentation of two spaces, the order of the origins and the missing
    // line break at the end. Each id becomes an origin with a slash at its end.
    EXPECT_EQ(NativeHostManifest::build(QStringLiteral("/opt/lockmere/lockmere_native_host"),
                                        {kBuiltIn, QStringLiteral("ponmlkjihgfedcbaponmlkjihgfedcba")}),
              QByteArray("{\n"
                         "  \"name\": \"net.tandrel.lockmere\",\n"
                         "  \"description\": \"Lockmere Password Manager - Native Messaging Host\",\n"
                         "  \"path\": \"/opt/lockmere/lockmere_native_host\",\n"
                         "  \"type\": \"stdio\",\n"
                         "  \"allowed_origins\": [\n"
                         "    \"chrome-extension://abcdefghijklmnopabcdefghijklmnop/\",\n"
                         "    \"chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/\"\n"
                         "  ]\n"
                         "}"));
    // Quotation marks and backslashes in a path are escaped, not passed through.
    const Json parsed = json::parse(
        std::string_view(NativeHostManifest::build(QStringLiteral("C:\\a \"b\"\\h.exe"), {kBuiltIn}).toStdString()));
    // Parsed back, the path has to be the one passed in, with single backslashes and plain
    // quotation marks.
    EXPECT_EQ(parsed["path"], "C:\\a \"b\"\\h.exe");
}

TEST_F(NativeHost, LinuxWritesTheSameManifestForEachBrowser) {
    writeFile(path("opt/lockmere/lockmere_native_host"), "#!/bin/sh\n", true);
    auto registrar = std::make_shared<BrowserFolderRegistrar>(path("config"));
    EXPECT_TRUE(registration(registrar).registerNativeHost());
    // The ids file does not exist yet, so the manifest names the built-in extension alone.
    const QByteArray expected = NativeHostManifest::build(path("opt/lockmere/lockmere_native_host"), {kBuiltIn});
    const QStringList folders = {"google-chrome", "chromium", "microsoft-edge", "BraveSoftware/Brave-Browser"};
    for (const QString& browser : folders) {
        SCOPED_TRACE(browser.toStdString());
        const QString manifest = path("config/") + browser + "/NativeMessagingHosts/net.tandrel.lockmere.json";
        EXPECT_EQ(readFile(manifest), expected);
        // Qt reports the owner's rights a second time as those of the current user, who owns the
        // file here. Together the four flags mean mode 0600.
        EXPECT_EQ(QFileInfo(manifest).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The mask covers the permission bits of group and others, so the folder holding the
        // manifest must be closed to both.
        EXPECT_EQ(QFileInfo(QFileInfo(manifest).path()).permissions() & 0x00FF, 0);
    }
    // A later start rewrites them.
    writeFile(path("vaults/.bridge_ext_ids"), "ponmlkjihgfedcbaponmlkjihgfedcba\n");
    // The new id has to appear in the existing file, which shows that a manifest already in place
    // is written again and not skipped.
    EXPECT_TRUE(registration(registrar).registerNativeHost());
    EXPECT_TRUE(readFile(path("config/chromium/NativeMessagingHosts/net.tandrel.lockmere.json"))
                    .contains("ponmlkjihgfedcbaponmlkjihgfedcba"));
}

TEST_F(NativeHost, OneBrowserFailingGivesFalseAndKeepsTheOthers) {
    writeFile(path("opt/lockmere/lockmere_native_host"), "#!/bin/sh\n", true);
    // A file where Edge's folder would go.
    writeFile(path("config/microsoft-edge"), "not a folder");
    EXPECT_FALSE(registration().registerNativeHost());
    // Edge is left out here; its failure must not keep the others from being written.
    for (const char* browser : {"google-chrome", "chromium", "BraveSoftware/Brave-Browser"})
        EXPECT_TRUE(QFileInfo::exists(path("config/") + browser + "/NativeMessagingHosts/net.tandrel.lockmere.json"))
            << browser;
}

TEST_F(NativeHost, WindowsRegistersEachBrowserThroughTheRegistry) {
    writeFile(path("opt/lockmere/lockmere_native_host"), "#!/bin/sh\n", true);
    auto registry = std::make_shared<RecordingRegistry>();
    registry->failing = {
        QStringLiteral("Software\\BraveSoftware\\Brave-Browser\\NativeMessagingHosts\\net.tandrel.lockmere")};
    auto registrar = std::make_shared<WindowsRegistryRegistrar>(path("local"), registry);
    // Brave fails: false, and the Chrome and Edge keys stay set.
    EXPECT_FALSE(registration(registrar).registerNativeHost());
    // All keys are tried in the order of hostKeys(), the refused one included, so one failure
    // doesn't end the loop.
    EXPECT_EQ(registry->attempts, WindowsRegistryRegistrar::hostKeys());
    const QString manifest = path("local/Lockmere/net.tandrel.lockmere.json");
    // The registry gets the path with backslashes, while the test reads the file through the path
    // with slashes. Both keys point to the same manifest file.
    const QString windowsManifest = QString(manifest).replace('/', '\\');
    EXPECT_EQ(registry->values,
              (std::map<QString, QString>{
                  {"Software\\Google\\Chrome\\NativeMessagingHosts\\net.tandrel.lockmere", windowsManifest},
                  {"Software\\Microsoft\\Edge\\NativeMessagingHosts\\net.tandrel.lockmere", windowsManifest},
              }));
    // The view refers to a temporary string that lasts only to the end of this statement, so
    // parsing has to happen in the same statement.
    const Json written = json::parse(std::string_view(readFile(manifest).toStdString()));
    EXPECT_EQ(written["path"], (QString(path("opt/lockmere/lockmere_native_host")).replace('/', '\\')).toStdString());

    registry->failing.clear();
    EXPECT_TRUE(registration(registrar).registerNativeHost());
    // Without LOCALAPPDATA nothing is written.
    auto none = std::make_shared<RecordingRegistry>();
    // An empty folder stands for the missing variable. The registry isn't touched either, so no
    // key is left pointing to a manifest that was not written.
    EXPECT_FALSE(registration(std::make_shared<WindowsRegistryRegistrar>(QString(), none)).registerNativeHost());
    EXPECT_TRUE(none->attempts.isEmpty());
}

// Debian's Chromium, headless on a fresh profile, loads an extension with a fixed id (from the
// public key in its manifest), whose worker asks for the host; Chromium finds the manifest we
// wrote and starts our host program, which records the origin it was started for. Name
// resolution is switched off, so the browser reaches no address at all.
TEST_F(NativeHost, ChromiumStartsTheRegisteredHostForTheExtension) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "Debian's chromium is not installed (scripts/install-deps.sh installs it)";
    // The extension's id is derived from this key: ilmhgncgnbokdnekfakdflpapdgdlpic.
    const QString extensionId = QStringLiteral("ilmhgncgnbokdnekfakdflpapdgdlpic");
    // Chromium derives an extension's id from the public key: the first 16 bytes of its SHA-256,
    // with each hex digit written as a letter from a to p, giving 32 letters. A different key here
    // needs a different extensionId above.
    const char* publicKey =
        "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEAk3u84E89WXjd2I//OVGDqv8G7ladCje/VSE/791d0EqeoTXxjBz1d+L+8bkV+"
        "zjPxJKbtRl7hBw7LiQ1TiBET+rwXGOswq4vFoa/ASab8OICFIXQytGT/PgFrbfV/O3a+JEfkBc1EfPw2GmxHnZsjrs7qdp9eJnE79EkXCOH"
        "4sQefKvzaQcM9hz8jxLEWagmgJgE7ojQYk2aKGfbZGDmJH26qhxLv3zhbcj2FPwEDFFo9L0Ryn2yzHUmStl3RMy0EkmHWigF5bwzKoc1sOJo"
        "UxRGObpgaQaCRdARqWLXDHkkLbOZip9Ok7j37b9SLfeCCyqrS8nsoXxFNqFT2x0DLQIDAQAB";
    writeFile(path("ext/manifest.json"),
              QStringLiteral(R"({"manifest_version": 3, "name": "host probe", "version": "1.0", "key": "%1",
                                 "permissions": ["nativeMessaging"], "background": {"service_worker": "worker.js"}})")
                  .arg(QLatin1String(publicKey))
                  .toUtf8());
    // The message goes out as soon as the worker starts, so loading the extension is enough to
    // have the host started. The reply is ignored.
    writeFile(path("ext/worker.js"), "chrome.runtime.sendNativeMessage('net.tandrel.lockmere', {}, () => {});\n");
    const QString started = path("started");
    // Chromium passes the caller's origin as the first argument. The script writes it to a file,
    // and that file is both the sign that the host ran and the value compared at the end.
    writeFile(path("opt/lockmere/lockmere_native_host"),
              QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(started).toUtf8(), true);
    // The extension's id reaches the manifest through the ids file.
    writeFile(path("vaults/.bridge_ext_ids"), extensionId.toUtf8() + "\n");
    ASSERT_TRUE(registration().registerNativeHost());

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // The profile folder is the same config/chromium that the registrar writes to, since Chromium
    // looks for user-level hosts in NativeMessagingHosts below its user data folder. With another
    // profile folder it would not find this manifest.
    browser.start(chromium, {"--headless=new", "--no-sandbox", "--user-data-dir=" + path("config/chromium"),
                             "--load-extension=" + path("ext"), "--no-first-run", "--disable-gpu",
                             "--disable-background-networking", "--disable-component-update",
                             "--host-resolver-rules=MAP * ~NOTFOUND", "about:blank"});
    ASSERT_TRUE(browser.waitForStarted(20000));
    // Only kept here and asserted after the browser has stopped: a failed assertion leaves the
    // test at once and would skip the orderly shutdown below.
    const bool hostStarted = waitUntil([&] { return QFileInfo::exists(started); }, 60000);
    browser.terminate();
    // A browser that ignores the polite request for 20 seconds is killed, so the test doesn't
    // leave it running on a folder about to be deleted.
    if (!browser.waitForFinished(20000)) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    // The end of the browser's output, error channel included, is printed on failure, as it is the
    // only hint why the host didn't start.
    ASSERT_TRUE(hostStarted) << browser.readAll().right(4000).toStdString();
    EXPECT_EQ(readFile(started).trimmed(), "chrome-extension://" + extensionId.toUtf8() + "/");
}
