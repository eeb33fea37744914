// The Linux shell programs started with a stand-in module in their data folder: the module
// reads the program's own version at run time and sees the window of the program's shape.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Program {
    const char* built;  // path in the build folder
    const char* name;
    const char* version;
    const char* title;
    const char* geometry;
};

struct ProgramRun {
    int exitCode = -1;
    QString output;
};

// Copies the program into a fresh folder, with `module` (if any) as data/app.so, and runs it.
ProgramRun runCopy(const Program& program, const QString& module) {
    QTemporaryDir folder;
    EXPECT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QString::fromLatin1(program.name));
    EXPECT_TRUE(QFile::copy(QStringLiteral(LOCKMERE_BUILD_DIR "/") + QString::fromLatin1(program.built), copy));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!module.isEmpty()) {
        EXPECT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("data")));
        EXPECT_TRUE(QFile::copy(module, folder.filePath(QStringLiteral("data/app.so"))));
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // Started from elsewhere: the module is found next to the program, not in the working folder.
    process.setWorkingDirectory(QDir::tempPath());
    process.start(copy, {QStringLiteral("alpha"), QStringLiteral("b c")});
    ProgramRun run;
    // A bounded wait for a loaded machine; nothing here depends on how long it takes.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.name << " did not end";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

const Program kPrograms[] = {
    {"lockmere", "lockmere", "1.8.6+58", "Lockmere", "100,100 480x800"},
    {"installer/tandrel_installer", "tandrel_installer", "1.8.1+4", "Tandrel Installer", "100,100 700x520"},
};

TEST(ShellHost, ModuleReadsTheProgramsVersionAndWindow) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const ProgramRun run = runCopy(program, QStringLiteral(LOCKMERE_SHELL_PROBE));
        EXPECT_EQ(run.exitCode, 0);
        const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_TRUE(lines.contains(QStringLiteral("version=") + QString::fromLatin1(program.version)))
            << run.output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("title=") + QString::fromLatin1(program.title)))
            << run.output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("geometry=") + QString::fromLatin1(program.geometry)))
            << run.output.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("arguments=alpha|b c"))) << run.output.toStdString();
    }
}

TEST(ShellHost, MissingModuleEndsWithExitCodeOne) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        EXPECT_EQ(runCopy(program, QString()).exitCode, 1);
    }
}

}  // namespace
