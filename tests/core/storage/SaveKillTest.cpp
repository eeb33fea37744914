// A child process saves a vault in a loop, now and then with a new password (a new key slot and
// the backup replaced), while this process kills it at random points of the loop. After every
// kill the vault file and its backup must open with one of the two passwords' keys and hold a
// whole payload. LOCKMERE_KILL_ROUNDS sets the number of kills (scripts/kill-test.sh runs more).

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/model/VaultData.h"
#include "app/core/storage/TemporaryFiles.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/platform/Environment.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lockmere {
namespace {

constexpr char kFolderVariable[] = "LOCKMERE_KILL_FOLDER";
constexpr char kPipeVariable[] = "LOCKMERE_KILL_PIPE";

SecureBytes filled(unsigned char value) {
    SecureBytes bytes(32);
    for (unsigned char& b : bytes)
        b = value;
    return bytes;
}

// The two master keys the child switches between, and the vault key that never changes.
SecureBytes masterKey(int which) { return filled(which == 0 ? 0x22 : 0x33); }
SecureBytes vaultKey() { return filled(0x11); }

VaultFile fileFor(int round, int which) {
    VaultData data;
    VaultEntry entry = VaultEntry::create(
        {.title = QStringLiteral("Runde %1").arg(round), .password = QStringLiteral("pw-%1").arg(round)});
    data.entries.append(entry);
    // A payload of some size, so that a kill often lands inside a write.
    data.categories.append(QString(20000, QLatin1Char('x')));
    const SecureBytes key = vaultKey();
    VaultFile file;
    const EncryptedBlob payload = encryptString(data.encode(), key);
    file.data = payload.ciphertext.toLatin1();
    file.encryption.iv = payload.iv;
    file.encryption.tag = payload.tag;
    file.kdf = KdfParams::defaults();
    file.setWrappedKey(wrapKey(key, masterKey(which)));
    return file;
}

// Opens a file with either master key; the title of its one entry.
::testing::AssertionResult opens(const QString& path) {
    std::optional<VaultFile> file;
    try {
        file = readVaultFile(path);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << path.toStdString() << " unreadable: " << e.what();
    }
    if (!file)
        return ::testing::AssertionFailure() << path.toStdString() << " missing";
    for (int which : {0, 1}) {
        try {
            const SecureBytes key =
                unwrapKey(*file->wrappedVaultKey, *file->wrappingIv, *file->wrappingTag, masterKey(which));
            const VaultData data =
                VaultData::decode(decryptString(file->data, file->encryption.iv, file->encryption.tag, key));
            if (data.entries.size() != 1 || !data.entries.first().title.startsWith(QStringLiteral("Runde ")))
                return ::testing::AssertionFailure() << path.toStdString() << " holds another payload";
            return ::testing::AssertionSuccess();
        } catch (const std::exception&) {
        }
    }
    return ::testing::AssertionFailure() << path.toStdString() << " opens with neither password";
}

// The child: saves until it is killed, one byte on the pipe after each save.
TEST(SaveKillChild, DISABLED_SavesUntilKilled) {
    const char* folder = std::getenv(kFolderVariable);
    const char* pipeText = std::getenv(kPipeVariable);
    if (!folder || !pipeText)
        GTEST_SKIP() << "started only by SaveKill";
    Environment::current().vaultFolder = QString::fromLocal8Bit(folder);
    const int pipe = std::atoi(pipeText);
    const QString path = defaultVaultFilePath();
    int which = 0;
    for (int round = 0;; ++round) {
        if (round % 4 == 3) {
            // A new password: the slot changes, then the backup must no longer hold the old one.
            which = 1 - which;
            writeVaultFile(path, fileFor(round, which));
            replaceBackupWithCurrent(path);
        } else {
            writeVaultFile(path, fileFor(round, which));
        }
        const char tick = 'x';
        if (::write(pipe, &tick, 1) != 1)
            return;
    }
}

int rounds() {
    const char* text = std::getenv("LOCKMERE_KILL_ROUNDS");
    return text ? std::max(1, std::atoi(text)) : 24;
}

TEST(SaveKill, VaultAndBackupOpenAfterEveryKill) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.path() + QStringLiteral("/Lockmere");
    Environment::current().vaultFolder = folder;
    const QString path = defaultVaultFilePath();
    const QString backup = path + QLatin1String(kBackupSuffix);
    char self[4096];
    const ssize_t selfLength = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(selfLength, 0);
    self[selfLength] = '\0';

    std::mt19937 random(20240501);
    const int total = rounds();
    for (int round = 0; round < total; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::setenv(kFolderVariable, folder.toLocal8Bit().constData(), 1);
            ::setenv(kPipeVariable, std::to_string(fds[1]).c_str(), 1);
            char filter[] = "--gtest_filter=SaveKillChild.*";
            char disabled[] = "--gtest_also_run_disabled_tests";
            char* argv[] = {self, filter, disabled, nullptr};
            ::execv(self, argv);
            ::_exit(127);
        }
        ::close(fds[1]);
        // Let the child finish a random number of saves (the first round at least two, so that
        // there is a backup), then kill it wherever it is.
        const int saves = static_cast<int>(random() % 4) + (round == 0 ? 2 : 1);
        int seen = 0;
        char buffer[8];
        while (seen < saves) {
            const ssize_t n = ::read(fds[0], buffer, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            ++seen;
        }
        // Spin a random while: the kill should hit any point of the next save.
        volatile unsigned spin = 0;
        for (unsigned i = random() % 2'000'000; i > 0; --i)
            spin = spin + 1;
        ::kill(child, SIGKILL);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(seen, saves) << "the child stopped saving on its own";

        ASSERT_TRUE(opens(path)) << "after kill " << round + 1;
        ASSERT_TRUE(opens(backup)) << "after kill " << round + 1;
    }
    // What the kills left behind is gone at the next start.
    removeLeftoverTemporaryFiles();
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(name.endsWith(QLatin1String(".tmp"))) << name.toStdString();
    Environment::current().vaultFolder = QString();
}

}  // namespace
}  // namespace lockmere
