#include "app/platform/network/CloudConfig.h"
#include "tests/support/TestSupport.h"
#include "tools/cloud_standin/TestCertificate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lockmere;

TEST(CloudConfigOverride, OnlyALoopbackBackendWithAReadableRoot) {
    QTemporaryDir dir;
    const QString rootPath = dir.filePath("root.pem");
    const auto authority = standin::TestCertificate::makeAuthority("root");
    QFile file(rootPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(authority.certificate.toPem());
    // Closing writes out buffered data; a file still open could be read back incomplete.
    file.close();
    struct Case {
        const char* backend;
        QString root;
        std::optional<int> port;  // none: the override is refused
    };
    const std::vector<Case> cases = {
        {"", "", std::nullopt},
        {"127.0.0.1:8443", rootPath, 8443},
        {"localhost:9000", rootPath, 9000},
        {"[::1]:8443", rootPath, std::nullopt},  // brackets are not an address
        {"10.0.0.5:8443", rootPath, std::nullopt},
        {"backend.example.org:443", rootPath, std::nullopt},
        {"127.0.0.1", rootPath, std::nullopt},
        {"127.0.0.1:0", rootPath, std::nullopt},
        {"127.0.0.1:8443", "", std::nullopt},
        {"127.0.0.1:8443", dir.filePath("missing.pem"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend);
        // Both variables are set in every row, so no row runs with the value of the one before.
        qputenv("LOCKMERE_DEV_BACKEND", c.backend);
        qputenv("LOCKMERE_DEV_BACKEND_ROOT", c.root.toUtf8());
        const std::optional<CloudConfig> config = CloudConfig::fromEnvironment();
        EXPECT_EQ(config.has_value(), c.port.has_value());
        // A mismatch is already reported above; this guard keeps an empty optional from being
        // dereferenced.
        if (config && c.port) {
            EXPECT_EQ(config->backendPort, *c.port);
            EXPECT_EQ(config->trustedRootPem, authority.certificate.toPem());
            EXPECT_EQ(config->crashReportHost, CloudConfig::defaults().crashReportHost);
        }
    }
    // The environment belongs to the process, so a leftover override would reach tests that run
    // later in it.
    qunsetenv("LOCKMERE_DEV_BACKEND");
    qunsetenv("LOCKMERE_DEV_BACKEND_ROOT");
}
