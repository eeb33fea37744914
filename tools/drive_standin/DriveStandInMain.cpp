// The drive stand-in as a program of its own: the three drive APIs with their token
// endpoints and authorize pages on 127.0.0.1 over TLS, with a certificate authority made at
// start whose root certificate it writes to a file for the program's development override.

#include "tools/cloud_standin/TestCertificate.h"
#include "tools/drive_standin/DriveStandIn.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace lockmere::standin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback stand-in of Dropbox, Google Drive and OneDrive"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption rootOption(QStringLiteral("root-cert"),
                                        QStringLiteral("Where to write the root certificate (PEM)."),
                                        QStringLiteral("file"), QStringLiteral("drive-standin-root.pem"));
    parser.addOption(portOption);
    parser.addOption(rootOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The upper bound matters because of the cast to quint16 below: 65536 would wrap to 0 and
    // silently ask for any free port.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "invalid port\n");
        return 2;
    }
    const TestCertificate authority = TestCertificate::makeAuthority(QStringLiteral("Lockmere drive stand-in root"));
    // The leaf is issued by the authority for the address that clients connect to. Both are new at
    // each start, so a root file from an earlier run does not fit.
    const TestCertificate leaf = TestCertificate::make(QStringLiteral("127.0.0.1"), &authority);
    QFile root(parser.value(rootOption));
    // The root is written before the server starts, so it is in place once the address is printed.
    if (!root.open(QIODevice::WriteOnly | QIODevice::Truncate) || root.write(authority.certificate.toPem()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(root.fileName()));
        return 1;
    }
    root.close();

    DriveStandIn drives(leaf, {authority.certificate});
    // count() and tokenRequests() read the recorded requests, and nothing here calls them.
    drives.server().setRecording(false);
    drives.serveAuthorizePages(true);
    // Goes to the server directly, because DriveStandIn::start() takes no port.
    if (!drives.server().start(static_cast<quint16>(port))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u: %s\n", port, qPrintable(drives.server().errorString()));
        return 1;
    }
    QTextStream out(stdout);
    // Prints drives.port() and not `port`, which is still 0 when the system picked one.
    out << "Drive stand-in on https://127.0.0.1:" << drives.port() << "\n"
        << "export LOCKMERE_DEV_DRIVES=127.0.0.1:" << drives.port() << "\n"
        << "export LOCKMERE_DEV_DRIVES_ROOT=" << QFileInfo(root).absoluteFilePath() << "\n";
    // exec() blocks until the program ends, so without the flush these lines could stay in the
    // buffer.
    out.flush();
    return app.exec();
}
