// A vault file that another program (a second instance, a synced folder) changed after this
// service read or wrote it is never replaced unseen.

#include "tests/core/vault/VaultFixtures.h"

#include "app/core/errors/Exceptions.h"

using namespace lockmere;
using namespace lockmere::test;

class VaultServiceDiskChange : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A", "B"}))}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword("geheim"));
    }

    // Another program with the same vault open, which saves behind this service's back.
    std::unique_ptr<VaultService> otherProgram() {
        auto other = newService();
        runTask(other->initialize());
        runTask(other->unlockWithPassword("geheim"));
        return other;
    }

    QStringList titlesOnDisk() {
        QStringList titles = titlesOf(decryptWithPassword(fileOnDisk("default"), "geheim"));
        titles.sort();
        return titles;
    }
};

TEST_F(VaultServiceDiskChange, ASaveMergesWhatAnotherProgramWrote) {
    {
        auto other = otherProgram();
        runTask(other->addEntry(VaultEntry::create({.title = "Extern"})));
        runTask(other->deleteEntry(other->data()->entries.first().id));  // "A"
    }
    runTask(service->addEntry(VaultEntry::create({.title = "Intern"})));
    EXPECT_EQ(titlesOnDisk(), QStringList({"B", "Extern", "Intern"}));
    QStringList held = titlesOf(*service->data());
    held.sort();
    EXPECT_EQ(held, titlesOnDisk());

    // A file only touched (same content, a new time) is no change: the next save goes through.
    QFile file(vaultFilePath("default"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    runTask(service->addEntry(VaultEntry::create({.title = "Noch eins"})));
    EXPECT_EQ(titlesOnDisk(), QStringList({"B", "Extern", "Intern", "Noch eins"}));
}

TEST_F(VaultServiceDiskChange, TheFileTextHandedOnHoldsThePayloadReadOrWritten) {
    // The open vault keeps its payload ciphertext in the file rather than in memory; the text
    // for sync and export reads it back from there, as long as the file still holds it.
    const auto heldText = [&] { return service->currentVaultFileJson(); };
    ASSERT_TRUE(heldText());
    EXPECT_EQ(VaultFile::parse(*heldText()), fileOnDisk("default"));
    EXPECT_TRUE(service->file()->data.isEmpty());

    runTask(service->addEntry(VaultEntry::create({.title = "C"})));
    ASSERT_TRUE(heldText());
    EXPECT_EQ(VaultFile::parse(*heldText()), fileOnDisk("default"));
    EXPECT_EQ(titlesOf(decryptWithPassword(VaultFile::parse(*heldText()), "geheim")), QStringList({"A", "B", "C"}));

    // Changed by another program: not handed on as this service's version, until a save has
    // taken the change in.
    {
        auto other = otherProgram();
        runTask(other->addEntry(VaultEntry::create({.title = "Extern"})));
    }
    EXPECT_FALSE(heldText());
    runTask(service->addEntry(VaultEntry::create({.title = "D"})));
    ASSERT_TRUE(heldText());
    EXPECT_EQ(VaultFile::parse(*heldText()), fileOnDisk("default"));
    EXPECT_EQ(titlesOf(decryptWithPassword(VaultFile::parse(*heldText()), "geheim")).size(), 5);
}

TEST_F(VaultServiceDiskChange, AFileThatCannotBeOpenedIsNotOverwritten) {
    // Replaced by a vault under another password: it cannot be merged, so it stays as it is.
    const VaultFile foreign = personalFile("anders", dataWithTitles({"Fremd"}));
    writeVaultFileNoBackup(vaultFilePath("default"), foreign.serialize());
    try {
        runTask(service->addEntry(VaultEntry::create({.title = "Intern"})));
        ADD_FAILURE() << "the save went through";
    } catch (const VaultServiceException& e) {
        EXPECT_TRUE(e.message().contains("von einem anderen Programm geändert")) << e.message().toStdString();
    }
    EXPECT_EQ(fileOnDisk("default"), foreign);
}

TEST_F(VaultServiceDiskChange, ADownloadDoesNotReplaceAFileChangedOnDisk) {
    QString download;
    {
        auto other = otherProgram();
        runTask(other->addEntry(VaultEntry::create({.title = "Vom Server"})));
        download = *other->currentVaultFileJson();
    }
    {
        auto other = otherProgram();
        runTask(other->addEntry(VaultEntry::create({.title = "Extern"})));
    }
    const VaultFile before = fileOnDisk("default");
    EXPECT_THROW(service->applyRemoteToCurrent(download), VaultServiceException);
    EXPECT_EQ(fileOnDisk("default"), before);
}
