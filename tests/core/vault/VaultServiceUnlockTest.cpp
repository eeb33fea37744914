/*
 * Drives a vault service from locked or uninitialized to unlocked and checks what it holds, writes
 * and reports on the way. Most tests put registry rows and vault files in place, run initialize()
 * to pick the current vault, then unlock by password, by stored keys or by one given key. An
 * unlock opens one vault in the foreground and tries the others in a background run, which parks
 * what it opens in sessions(). Gated key derivation holds a run at a chosen point, so that locks
 * and second unlocks can land in the middle of it.
 */
#include "tests/core/vault/VaultFixtures.h"

#include "app/core/errors/Exceptions.h"
#include "app/platform/Environment.h"
#include "tests/support/Failures.h"

#include <QSignalSpy>

using namespace lockmere;
using namespace lockmere::test;

using VaultServiceUnlock = VaultServiceTest;

// Unlocking a legacy file also rewrites it: afterwards the file on disk carries a wrapped key, but
// keeps its version and its derivation parameters, so the same password still leads to the same
// derived key.
TEST_F(VaultServiceUnlock, LegacyFileOpensMigratesAndReopensThroughItsSlot) {
    const KdfParams kdf = minimumKdf();
    installVaults({{makeRecord("default", true), legacyFile("geheim", dataWithTitles({"Bank", "Mail"}), kdf)}});
    runTask(service->initialize());
    ASSERT_EQ(service->state(), VaultState::locked);

    runTask(service->unlockWithPassword("geheim"));
    EXPECT_EQ(service->state(), VaultState::unlocked);
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"Bank", "Mail"}));

    const VaultFile migrated = fileOnDisk("default");
    EXPECT_EQ(migrated.version, 1);
    EXPECT_TRUE(migrated.hasWrappedKey());
    EXPECT_EQ(migrated.kdf, kdf);
    EXPECT_EQ(migrated.sync.deviceId, service->deviceId());
    // The text the service keeps in memory must match the converted file on disk. If the two
    // drifted apart, a later reader of currentVaultFileJson() would get the form from before the
    // conversion.
    EXPECT_EQ(VaultFile::parse(*service->currentVaultFileJson()), migrated);

    // A second service opens the converted file through its slot and leaves it as it is.
    VaultService second;
    runTask(second.initialize());
    runTask(second.unlockWithPassword("geheim"));
    EXPECT_EQ(titlesOf(*second.data()), QStringList({"Bank", "Mail"}));
    // The whole file is compared, so a second conversion or any other rewrite during a plain open
    // would show up here.
    EXPECT_EQ(fileOnDisk("default"), migrated);
}

// With several members and no recorded user id, the password is tried against the members in file
// order, and the id of the one that opens goes into the current record.
TEST_F(VaultServiceUnlock, SharedFileOpensThroughTheFirstMatchingMemberAndRecordsIt) {
    struct Case {
        const char* name;
        std::vector<TestMember> members;
        std::optional<QString> recorded;
    };
    // In the first case "geheim" does not fit u-anna, so the trial goes on to u-ben. In the second
    // both would fit and the order decides for u-anna. A lone member leaves no choice to remember,
    // so the record's user id stays empty.
    const std::vector<Case> cases = {
        {"second member matches", {{"u-anna", "anders"}, {"u-ben", "geheim"}}, QString("u-ben")},
        {"both match, first wins", {{"u-anna", "geheim"}, {"u-ben", "geheim"}}, QString("u-anna")},
        {"only member is taken without trial", {{"u-solo", "geheim"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installVaults({{makeRecord("default", true), sharedFile(c.members, dataWithTitles({"Team"}))}});
        VaultService vault;
        runTask(vault.initialize());
        runTask(vault.unlockWithPassword("geheim"));
        EXPECT_EQ(titlesOf(*vault.data()), QStringList({"Team"}));
        EXPECT_EQ(vault.currentRecord()->userId, c.recorded);
        if (c.recorded) {
            // The registry learns the id in the background, so the next open needs one derivation.
            EXPECT_TRUE(waitUntil([&] { return runTask(VaultRegistry::load()).first().userId == c.recorded; }));
        }
        // Opening must not turn a shared file into the personal form with its single slot, or the
        // other members would lose their way in.
        EXPECT_TRUE(vault.file()->isSharedForm());
    }
}

// Each case fails at a different point of the open, yet all must end alike: state error, no key
// and no data. A wrong password on a personal or legacy file shows its own text to the user, while
// the shared-file failures throw a detailed reason and show a general one.
TEST_F(VaultServiceUnlock, OpenFailuresDropTheKeysAndSayWhy) {
    struct Case {
        const char* name;
        VaultFile file;
        std::optional<QString> userId;
        QString thrown;
        QString errorText;
    };
    const VaultData data = dataWithTitles({"X"});
    const std::vector<Case> cases = {
        {"wrong password", personalFile("richtig", data), std::nullopt, "Falsches Master-Passwort.",
         "Falsches Master-Passwort."},
        {"wrong password, legacy", legacyFile("richtig", data), std::nullopt, "Falsches Master-Passwort.",
         "Falsches Master-Passwort."},
        {"no member matches", sharedFile({{"u1", "richtig"}, {"u2", "richtig"}}, data), std::nullopt,
         "Kein Zugriff: Passwort passt zu keinem Mitglied dieses Tresors.", "Tresor konnte nicht geöffnet werden."},
        {"recorded member removed", sharedFile({{"u1", "geheim"}, {"u2", "geheim"}}, data), QString("u9"),
         "Kein Zugriff: Du bist kein Mitglied mehr dieses Tresors. Der Besitzer hat dich moeglicherweise entfernt.",
         "Tresor konnte nicht geöffnet werden."},
        {"recorded member's slot does not open", sharedFile({{"u1", "richtig"}, {"u2", "geheim"}}, data), QString("u1"),
         "Kein Zugriff: Der fuer dich gespeicherte Schluessel passt nicht zum aktuellen Passwort. Nach einer "
         "Passwort-Aenderung muss der Tresor neu verschluesselt werden.",
         "Tresor konnte nicht geöffnet werden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user id in the registry row decides which member is used. In the last case u2's slot
        // would open with "geheim", but the row names u1, so the open has to fail instead of
        // moving on to another member.
        installVaults({{makeRecord("default", true, c.userId), c.file}});
        VaultService vault;
        runTask(vault.initialize());
        EXPECT_EQ(failureOf(vault.unlockWithPassword("geheim")), c.thrown);
        EXPECT_EQ(vault.state(), VaultState::error);
        EXPECT_EQ(vault.errorText(), c.errorText);
        EXPECT_FALSE(vault.masterKeyCopy().has_value());
        EXPECT_EQ(vault.data(), nullptr);
    }
}

// These two failures come from the file itself, before any password can be judged. They call
// openVault directly; the first does so although initialize() found nothing to open.
TEST_F(VaultServiceUnlock, MissingFileAndDamagedFileGiveTheirTexts) {
    runTask(service->initialize());
    EXPECT_EQ(service->state(), VaultState::uninitialized);
    EXPECT_EQ(failureOf(service->openVault("geheim", std::nullopt)), "Keine Tresor-Datei gefunden.");
    EXPECT_EQ(service->errorText(), "Tresor konnte nicht geöffnet werden.");

    // Taking both the derivation parameters and the wrapped key out of a personal file leaves
    // neither a password slot nor members, so no way to a key remains.
    VaultFile noKdf = personalFile("geheim", dataWithTitles({}));
    noKdf.kdf.reset();
    noKdf.wrappedVaultKey.reset();
    installVaults({{makeRecord("default", true), noKdf}});
    VaultService vault;
    runTask(vault.initialize());
    EXPECT_EQ(failureOf(vault.openVault("geheim", std::nullopt)),
              "Tresor-Datei beschädigt: Weder KDF noch Members vorhanden.");
}

// The password is not tied to the current vault: when it fails on "a" but opens "b", "b" becomes
// current, and the choice is stored for the next start.
TEST_F(VaultServiceUnlock, PasswordOfTheSecondVaultMakesItCurrentAndStoresThePreference) {
    installVaults({{makeRecord("a", true), personalFile("erstes", dataWithTitles({"A"}))},
                   {makeRecord("b"), personalFile("zweites", dataWithTitles({"B"}))}});
    runTask(service->initialize());
    ASSERT_EQ(service->currentRecord()->id, "a");

    runTask(service->unlockWithPassword("zweites"));
    EXPECT_EQ(service->currentRecord()->id, "b");
    EXPECT_EQ(service->path(), vaultFilePath("b"));
    EXPECT_EQ(titlesOf(*service->data()), QStringList({"B"}));
    EXPECT_EQ(preferences->values.value("lockmere_last_active_vault_id").toString(), "b");

    // The background run tries "zweites" on "a" and fails. The failure must be awaited before it
    // is read; it is kept per vault id, with the exception's type name in front of the message.
    runTask(service->waitForBackgroundUnlock());
    EXPECT_TRUE(service->sessions().isEmpty());
    EXPECT_TRUE(service->backgroundUnlockErrors().value("a").startsWith("VaultCryptoException: "));

    // A password that opens nothing reports the first vault's failure and leaves it current.
    VaultService other;
    runTask(other.initialize());
    EXPECT_EQ(failureOf(other.unlockWithPassword("keins")), "Falsches Master-Passwort.");
    EXPECT_EQ(other.currentRecord()->id, "b");  // the preference chose "b"
    EXPECT_EQ(other.errorText(), "Falsches Master-Passwort.");
}

// One password, three outcomes: "b" opens as the current vault, "a" opens in the background, and
// "c" has another password and ends up among the errors without disturbing the other two.
TEST_F(VaultServiceUnlock, BackgroundUnlockOpensTheOtherVaultsAndNotifies) {
    installVaults({{makeRecord("a", true), personalFile("geheim", dataWithTitles({"A"}))},
                   {makeRecord("b"), legacyFile("geheim", dataWithTitles({"B"}))},
                   {makeRecord("c"), personalFile("anders", dataWithTitles({"C"}))}});
    preferences->values["lockmere_last_active_vault_id"] = "b";  // no longer relevant once unlocked
    runTask(service->initialize());
    QSignalSpy changed(service.get(), &VaultService::changed);

    runTask(service->unlockWithPassword("geheim"));
    runTask(service->waitForBackgroundUnlock());
    // The stored preference outranks the default mark on "a". The current vault is not listed
    // among the sessions, so only "a" appears there.
    EXPECT_EQ(service->currentRecord()->id, "b");
    EXPECT_EQ(service->sessions().ids(), QStringList({"a"}));
    EXPECT_EQ(titlesOf(service->sessions().find("a")->data), QStringList({"A"}));
    EXPECT_TRUE(service->backgroundUnlockErrors().contains("c"));
    EXPECT_GE(changed.count(), 1);
    // The key map joins the current vault with the parked sessions: "b" plus "a" makes two, and
    // the failed "c" has no entry.
    const VaultKeyMap keys = service->unlockedVaultKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys.at("b").equals(*service->masterKeyCopy()));
    EXPECT_TRUE(keys.at("a").equals(service->sessions().find("a")->masterKey));
}

// A background run that outlives lockAll() has to throw away its result: no session, no signal,
// and its own key buffers wiped.
TEST_F(VaultServiceUnlock, LockAllDuringBackgroundUnlockAddsNoSession) {
    installVaults({{makeRecord("a", true), personalFile("geheim", dataWithTitles({"A"}))},
                   {makeRecord("b"), personalFile("geheim", dataWithTitles({"B"}))}});
    GatedDeriver gated(1);  // the foreground derivation passes, the background one waits
    service->setKeyDeriver(gated.deriver());
    std::vector<bool> wipedZero;
    // The observer notes for each wiped key whether its buffer was all zero at that moment, which
    // a test could not read once the buffer is gone.
    service->setKeyWipeObserverForTesting([&](const SecureBytes& key) { wipedZero.push_back(key.isAllZero()); });
    runTask(service->initialize());

    runTask(service->unlockWithPassword("geheim"));
    ASSERT_TRUE(waitUntil([&] { return gated.waiting() == 1; }));
    service->lockAll();
    // The spy and the cleared list come after lockAll(), so that the signals and wipes of the lock
    // itself do not count. What is recorded from here on belongs to the stale run.
    QSignalSpy changed(service.get(), &VaultService::changed);
    wipedZero.clear();

    gated.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return wipedZero.size() == 2; })) << "the stale run ends by wiping its keys";
    // Lets events still in the queue run first; without this, a late session or signal would slip
    // past the checks below.
    test::drainEvents();
    EXPECT_TRUE(service->sessions().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(wipedZero, std::vector<bool>({true, true}));  // the stale run's master and vault key
}

// Being unlocked again is not enough to accept an old result. Run 1 was started before the lock,
// and its outcome must be dropped even though the service is open when it resumes.
TEST_F(VaultServiceUnlock, StaleBackgroundRunStoresNothingAfterANewUnlock) {
    const KdfParams kdfB = minimumKdf();
    installVaults({{makeRecord("a", true), personalFile("geheim", dataWithTitles({"A"}))},
                   {makeRecord("b"), personalFile("geheim", dataWithTitles({"B"}), kdfB)}});
    // The gate tells derivations apart by salt, so "a" opens in the foreground at once while both
    // background runs stop at "b".
    GatedDeriver gated(0, kdfB.salt);  // only derivations for "b" wait
    service->setKeyDeriver(gated.deriver());
    runTask(service->initialize());

    runTask(service->unlockWithPassword("geheim"));  // run 1 waits in its derivation of "b"
    ASSERT_TRUE(waitUntil([&] { return gated.waiting() == 1; }));
    service->lockAll();
    runTask(service->unlockWithPassword("geheim"));  // run 2 waits there too
    ASSERT_TRUE(waitUntil([&] { return gated.waiting() == 2; }));

    gated.release(0);  // run 1 resumes after the new unlock: it is stale and stores nothing
    test::drainEvents(10);
    EXPECT_TRUE(service->sessions().isEmpty());

    // Run 2 belongs to the present unlock, so its session is kept. The key check that follows
    // proves that the clean-up of run 1 did not zero the key of run 2.
    gated.release(1);
    runTask(service->waitForBackgroundUnlock());
    EXPECT_EQ(service->sessions().ids(), QStringList({"b"}));
    EXPECT_FALSE(service->sessions().find("b")->masterKey.isAllZero());
}

// A lock during the foreground derivation wins over the unlock: the waiting call fails, and the
// key it derives afterwards does not open the vault.
TEST_F(VaultServiceUnlock, LockDuringTheForegroundDerivationKeepsTheVaultLocked) {
    installVaults({{makeRecord("a", true), personalFile("geheim", dataWithTitles({"A"}))}});
    GatedDeriver gated(0);
    service->setKeyDeriver(gated.deriver());
    runTask(service->initialize());

    // The task is kept instead of being run to its end, so that the test can act while it is
    // suspended. Waiting for the gate makes sure the derivation has begun before lockAll() is
    // called.
    auto unlock = service->unlockWithPassword("geheim");
    ASSERT_TRUE(waitUntil([&] { return gated.waiting() == 1; }));
    service->lockAll();
    gated.releaseAll();
    EXPECT_EQ(failureOf(std::move(unlock)), "Tresor ist gesperrt.");
    EXPECT_EQ(service->state(), VaultState::locked);
    EXPECT_FALSE(service->masterKeyCopy().has_value());
    EXPECT_EQ(service->data(), nullptr);
}

// The service must copy the keys it is given before the call completes, also those that the
// background run uses later. If it kept references, the wipe below would leave it working with
// zeros.
TEST_F(VaultServiceUnlock, StoredKeysStayTheServicesOwnAfterTheCallerWipesItsMap) {
    const KdfParams kdfA = minimumKdf();
    const KdfParams kdfB = minimumKdf();
    installVaults({{makeRecord("a", true), personalFile("geheim", dataWithTitles({"A"}), kdfA)},
                   {makeRecord("b"), personalFile("geheim", dataWithTitles({"B"}), kdfB)}});
    runTask(service->initialize());
    // These two stay untouched as the expected values; the caller's map gets clones, since its
    // contents are zeroed.
    const SecureBytes keyA = deriveKeyNow("geheim", kdfA);
    const SecureBytes keyB = deriveKeyNow("geheim", kdfB);

    VaultKeyMap callerKeys;
    callerKeys.emplace("a", keyA.clone());
    callerKeys.emplace("b", keyB.clone());
    runTask(service->unlockWithStoredKeys(callerKeys));
    zeroFillKeys(callerKeys);  // as the biometric unlock does right after the call
    runTask(service->waitForBackgroundUnlock());

    EXPECT_TRUE(service->masterKeyCopy()->equals(keyA));
    ASSERT_TRUE(service->sessions().contains("b"));
    EXPECT_TRUE(service->sessions().find("b")->masterKey.equals(keyB));

    // A vault written after the caller's wipe still opens with the password.
    runTask(service->addEntry(VaultEntry::create({.title = "Neu"})));
    // Reading the file back with the password proves that the save used the real key. A file
    // wrapped under a zeroed key would look fine in memory and fail here.
    EXPECT_EQ(titlesOf(decryptWithPassword(fileOnDisk("a"), "geheim")), QStringList({"A", "Neu"}));
}

// The same ownership rule for a single key, with a legacy file because opening one also writes: a
// shared buffer would damage the converted file and not just the state in memory.
TEST_F(VaultServiceUnlock, OpenWithKeyCopiesTheCallersBuffer) {
    const KdfParams kdf = minimumKdf();
    installVaults({{makeRecord("default", true), legacyFile("geheim", dataWithTitles({"Alt"}), kdf)}});
    runTask(service->initialize());

    SecureBytes callerKey = deriveKeyNow("geheim", kdf);
    const SecureBytes expected = callerKey.clone();
    runTask(service->openWithKey(callerKey, std::nullopt));
    callerKey.zeroFill();

    EXPECT_TRUE(service->masterKeyCopy()->equals(expected));
    // The legacy file was converted under the service's intact copy, not under zeros.
    const VaultFile migrated = fileOnDisk("default");
    ASSERT_TRUE(migrated.hasWrappedKey());
    EXPECT_EQ(titlesOf(decryptWithPassword(migrated, "geheim")), QStringList({"Alt"}));
}

// Stored keys can be out of date. A key that does not open its vault gives a short exception and a
// longer text asking for the master password, and the current vault stays selected.
TEST_F(VaultServiceUnlock, StoredKeyFailures) {
    const KdfParams kdf = minimumKdf();
    installVaults({{makeRecord("a", true), personalFile("geheim", dataWithTitles({"A"}), kdf)},
                   {makeRecord("b"), personalFile("anders", dataWithTitles({"B"}))}});
    runTask(service->initialize());

    VaultKeyMap wrong;
    wrong.emplace("a", randomBytes32());
    EXPECT_EQ(failureOf(service->unlockWithStoredKeys(wrong)), "Gespeicherter Schlüssel ist ungültig.");
    EXPECT_EQ(service->errorText(), "Gespeicherter Schlüssel ist ungültig. Bitte Master-Passwort eingeben.");
    EXPECT_EQ(service->currentRecord()->id, "a");

    // Keys for other vaults only: the first that opens becomes current.
    VaultKeyMap others;
    // Derived from the parameters in the file of "b", so this key does fit. The map has no key for
    // the current vault "a", which must not stop the unlock.
    others.emplace("b", deriveKeyNow("anders", fileOnDisk("b").kdf.value()));
    runTask(service->unlockWithStoredKeys(others));
    EXPECT_EQ(service->currentRecord()->id, "b");
    EXPECT_EQ(preferences->values.value("lockmere_last_active_vault_id").toString(), "b");
}

// The last active vault comes first if it is still registered, then the one marked as default.
// Here "b" is the default but second in the list, so falling back to the first row would be
// noticed.
TEST_F(VaultServiceUnlock, InitialSelection) {
    installVaults({{makeRecord("a"), personalFile("x", dataWithTitles({}))},
                   {makeRecord("b", true), personalFile("x", dataWithTitles({}))},
                   {makeRecord("c"), personalFile("x", dataWithTitles({}))}});
    struct Case {
        std::optional<QString> lastActive;
        QString expected;
    };
    // "c" is registered and wins over the default; "gone" matches no row and falls back to "b", as
    // does a missing preference.
    for (const Case& c : {Case{QString("c"), "c"}, Case{QString("gone"), "b"}, Case{std::nullopt, "b"}}) {
        // The services in this loop share one preference store, so a value left from the previous
        // case would choose the vault in the next.
        preferences->values.clear();
        if (c.lastActive)
            preferences->values["lockmere_last_active_vault_id"] = *c.lastActive;
        VaultService vault;
        runTask(vault.initialize());
        EXPECT_EQ(vault.currentRecord()->id, c.expected);
        EXPECT_EQ(vault.path(), vaultFilePath(c.expected));
        EXPECT_EQ(vault.state(), VaultState::locked);
    }
}

// When the service cannot tell whether a vault exists, it must not report uninitialized, the state
// in which a first vault is created. It reports an error instead.
TEST_F(VaultServiceUnlock, AFailedExistenceCheckIsAnErrorNotASetup) {
    // The vault folder cannot be created: its parent is a plain file.
    QFile blocker(folder.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Environment::current().vaultFolder = folder.path() + "/blocker/Lockmere";

    EXPECT_FALSE(service->selectInitialVault());
    EXPECT_EQ(service->state(), VaultState::error);
    EXPECT_EQ(service->errorText(), "Tresor konnte nicht geöffnet werden.");
}
