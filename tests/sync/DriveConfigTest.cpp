// The drive settings: the development override points every drive host at a loopback
// stand-in and trusts only its root, and refuses anything else.

#include "app/sync/drives/DriveConfig.h"
#include "tests/support/TestSupport.h"
#include "tools/cloud_standin/TestCertificate.h"

#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

// Tests in one binary share the process environment, so the destructor clears these variables on
// each way out of a test, an early return from a failed ASSERT included. It unsets them and does
// not restore values that were there before.
struct EnvironmentGuard {
    ~EnvironmentGuard() {
        qunsetenv("LOCKMERE_DEV_DRIVES");
        qunsetenv("LOCKMERE_DEV_DRIVES_ROOT");
        qunsetenv("LOCKMERE_DROPBOX_APP_KEY");
        qunsetenv("LOCKMERE_GDRIVE_CLIENT_ID");
        qunsetenv("LOCKMERE_ONEDRIVE_CLIENT_ID");
    }
};

}  // namespace

TEST(DriveConfig, BuiltInHostsAreThePublishedOnes) {
    const DriveConfig config = DriveConfig::defaults();
    EXPECT_EQ(config.dropboxApi.url("/2/files/list_folder").toString(),
              QStringLiteral("https://api.dropboxapi.com/2/files/list_folder"));
    EXPECT_EQ(config.graphApi.url("/v1.0/me/drive").toString(),
              QStringLiteral("https://graph.microsoft.com/v1.0/me/drive"));
    // An unset optional, not an empty list: the built-in settings name no roots of their own.
    EXPECT_FALSE(config.trustedRoots.has_value());
}

TEST(DriveConfig, DevelopmentOverride) {
    EnvironmentGuard guard;
    QTemporaryDir folder;
    const QString pem = folder.filePath("root.pem");
    QFile file(pem);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const auto authority = standin::TestCertificate::makeAuthority(QStringLiteral("root"));
    file.write(authority.certificate.toPem());
    // Closing flushes the buffered certificate, so that opening the file by its path finds all of
    // it.
    file.close();

    // Has to precede the loop, which sets both variables: with neither set there is no override.
    EXPECT_FALSE(DriveConfig::fromEnvironment().has_value());
    struct Case {
        const char* drives;
        QString root;
        bool accepted;
    };
    // Both loopback families pass. In "::1:9443" the port follows the last colon, giving host ::1
    // and port 9443. Each refused row breaks one condition: a host name, an address outside
    // loopback, port 0, a root file that does not exist, no root at all.
    const Case cases[] = {
        {"127.0.0.1:9443", pem, true},         {"::1:9443", pem, true},
        {"drive.example.org:443", pem, false}, {"10.0.0.8:9443", pem, false},
        {"127.0.0.1:0", pem, false},           {"127.0.0.1:9443", folder.filePath("missing.pem"), false},
        {"127.0.0.1:9443", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drives);
        qputenv("LOCKMERE_DEV_DRIVES", c.drives);
        // An empty root stands for an unset variable. Without the unset, the last row would still
        // see the missing.pem path of the row before and be refused for that reason instead.
        if (c.root.isEmpty())
            qunsetenv("LOCKMERE_DEV_DRIVES_ROOT");
        else
            qputenv("LOCKMERE_DEV_DRIVES_ROOT", c.root.toUtf8());
        const std::optional<DriveConfig> config = DriveConfig::fromEnvironment();
        ASSERT_EQ(config.has_value(), c.accepted);
        if (!config)
            continue;
        EXPECT_EQ(config->googleToken.port, 9443);
        EXPECT_TRUE(QHostAddress(config->graphApi.host).isLoopback());
        EXPECT_EQ(config->trustedRoots, QList<QSslCertificate>({authority.certificate}));
    }
}

// With the override, an id named in its variable is the one sent; a drive without one takes the
// stand-in's id, so that the stand-in works without any id set.
TEST(DriveConfig, TheOverrideKeepsTheIdsOfTheVariables) {
    EnvironmentGuard guard;
    QTemporaryDir folder;
    const QString pem = folder.filePath("root.pem");
    QFile file(pem);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(standin::TestCertificate::makeAuthority(QStringLiteral("root")).certificate.toPem());
    file.close();
    qputenv("LOCKMERE_DEV_DRIVES", "127.0.0.1:9443");
    qputenv("LOCKMERE_DEV_DRIVES_ROOT", pem.toUtf8());
    // The spaces around the id are deliberate: the value expected below has them trimmed.
    qputenv("LOCKMERE_GDRIVE_CLIENT_ID", " own-client.apps.example ");
    qputenv("LOCKMERE_ONEDRIVE_CLIENT_ID", "11111111-2222-3333-4444-555555555555");
    const std::optional<DriveConfig> config = DriveConfig::fromEnvironment();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->gdriveClientId, QStringLiteral("own-client.apps.example"));
    EXPECT_EQ(config->onedriveClientId, QStringLiteral("11111111-2222-3333-4444-555555555555"));
    // The Dropbox variable stays unset, so the id has to equal the one loopback() supplies. The
    // empty root list does not matter, as just the id is read.
    EXPECT_EQ(config->dropboxAppKey, DriveConfig::loopback(9443, {}).dropboxAppKey);
    // Two empty ids would also compare equal above.
    EXPECT_FALSE(config->dropboxAppKey.isEmpty());
}
