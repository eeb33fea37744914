// The sharing flows against a scripted own cloud: what reaches the backend, what the user is
// told, and what changes locally.

#include "app/core/crypto/InvitationCode.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/ManualTimers.h"
#include "app/sharing/SharingController.h"
#include "app/sharing/SharingTexts.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/sharing/FakeSharingCloud.h"

using namespace lockmere;
using namespace lockmere::test;

namespace {

using Json = nlohmann::ordered_json;

// Builds the JSON in which the backend would hand an invitation to the invited user. It carries
// the hash of the code and the wrapped vault key with its IV and tag, but not the code, which a
// test has to pass to acceptInvitation separately. Calling it twice with one CreatedInvitation
// gives invitations that share a code and differ in id or share key.
Json invitationFor(const CreatedInvitation& created, const char* id, const char* shareKey) {
    return {{"invitationId", id},
            {"shareKey", shareKey},
            {"vaultName", "Familie"},
            {"ownerEmail", "owner@example.org"},
            {"role", "editor"},
            {"codeHash", codeHash(created.code).toStdString()},
            {"wrappedVaultKey", created.wrappedVaultKey.toStdString()},
            {"wrappingIv", created.wrappingIv.toStdString()},
            {"wrappingTag", created.wrappingTag.toStdString()}};
}

}  // namespace

// Gives each test an unlocked personal vault "default" holding one entry, and a controller wired
// to the scripted cloud, the manual timers and a log list. Tests that need a shared vault call
// convertToShared themselves, so the personal starting state can be tested too.
class SharingFlows : public VaultServiceTest {
protected:
    // The base goes first because it provides the service. The first vault must exist before an
    // entry can be added, and the controller comes last since it keeps working on that same
    // service.
    void SetUp() override {
        VaultServiceTest::SetUp();
        runTask(service->initialize());
        runTask(service->createFirstVault("geheim"));
        // This title is what the acceptance test reads back at its end to show that the shared
        // contents could be decrypted.
        runTask(service->addEntry(VaultEntry::create({.title = "Mail"})));
        controller = std::make_unique<SharingController>(*service, cloudPtr);
        controller->setTimers(timers);
        controller->setLogSink([this](const QString& line) { logs << line; });
    }
    // The controller was built on a reference to the service and its log sink captures this
    // fixture, so it goes before the base takes its own parts down.
    void TearDown() override {
        controller.reset();
        VaultServiceTest::TearDown();
    }

    // Counts what the registry has stored rather than what the service holds in memory, so a
    // record that was written and then forgotten by the service would still show.
    int recordCount() { return runTask(VaultRegistry::load()).size(); }

    // Shared because the controllers take the cloud as a shared pointer, while the reference below
    // lets tests script the very same object. The pointer has to stay declared first, as members
    // are initialized in declaration order.
    std::shared_ptr<FakeSharingCloud> cloudPtr = std::make_shared<FakeSharingCloud>();
    FakeSharingCloud& cloud = *cloudPtr;
    ManualTimers timers;  // the time limits end when a test steps them
    std::unique_ptr<SharingController> controller;
    QStringList logs;
};

TEST_F(SharingFlows, ConvertKeysTheOwnerSlotByAccount) {
    struct Case {
        bool ownCloud;
        std::optional<QString> userId;
        std::optional<QString> email;
        QString memberKey;
        QString slotEmail;
    };
    const Case cases[] = {
        {true, QStringLiteral("u-anna"), QStringLiteral("anna@example.org"), "u-anna", "anna@example.org"},
        {true, std::nullopt, QStringLiteral("anna@example.org"), "anna@example.org", "anna@example.org"},
        {true, std::nullopt, std::nullopt, "owner", ""},
        {false, QStringLiteral("u-anna"), QStringLiteral("anna@example.org"), "owner", ""},
    };
    // Raised before use, so the folders run from round1 to round4. Each round creates a vault with
    // the same id "default", which is why they cannot share a folder.
    int round = 0;
    for (const Case& c : cases) {
        // A fresh personal vault in a folder of its own each round.
        Environment::current().vaultFolder = folder.path() + QStringLiteral("/round%1").arg(++round);
        auto fresh = newService();
        runTask(fresh->initialize());
        runTask(fresh->createFirstVault("geheim"));
        auto account = std::make_shared<FakeSharingCloud>();
        account->ownCloud = c.ownCloud;
        account->userId = c.userId;
        account->email = c.email;
        SharingController flows(*fresh, account);
        const SharingMessage message = runTask(flows.convertToShared());
        EXPECT_EQ(message.text, "Tresor wird jetzt geteilt!");
        EXPECT_FALSE(message.error);
        const VaultFile file = fileOnDisk("default");
        ASSERT_TRUE(file.members.has_value());
        EXPECT_EQ(file.members->userIds(), QStringList{c.memberKey});
        EXPECT_EQ(file.members->find(c.memberKey)->email, c.slotEmail);
        // The record stores the same key as the slot, fallbacks included. Opening a shared vault
        // finds its slot through this value, so the two must not drift apart.
        EXPECT_EQ(fresh->currentRecord()->userId, c.memberKey);
        EXPECT_EQ(flows.currentRole(), "owner");
        EXPECT_TRUE(flows.isCurrentVaultOwner());

        // By now the vault is shared, and converting it again is an error rather than a silent
        // success.
        const SharingMessage again = runTask(flows.convertToShared());
        EXPECT_EQ(again.text, "Tresor konnte nicht freigegeben werden. Bitte versuche es erneut.");
        EXPECT_TRUE(again.error);
    }
}

TEST_F(SharingFlows, AnInvitationSendsOnlyTheHashAndPublishesTheVault) {
    runTask(controller->convertToShared());
    // Drops whatever the conversion called, so that the first call checked below belongs to the
    // invitation.
    cloud.calls.clear();
    cloud.shareReply = {{"invitationId", "i1"}, {"shareKey", "share-1"}};
    int reviewed = 0;
    controller->setReviewAction([&] { ++reviewed; });

    const InviteOutcome outcome = runTask(controller->sendInvitation({"ben@example.org", "anna@example.org"}));

    ASSERT_TRUE(outcome.code.has_value());
    EXPECT_FALSE(outcome.failure.has_value());
    EXPECT_EQ(cloud.calls.first(), "shareVault");
    // The backend gets the hash of the very code returned to the inviter, which is what lets it be
    // matched later against the hash an accepting user sends.
    EXPECT_EQ(cloud.lastShare["codeHash"], codeHash(*outcome.code).toStdString());
    EXPECT_EQ(cloud.lastShare["vaultId"], "default");
    EXPECT_EQ(cloud.lastShare["vaultName"], "Standard");
    EXPECT_EQ(cloud.lastShare["email"], "ben@example.org");
    // Nothing of the code itself leaves the device.
    const QString sent = QString::fromStdString(cloud.lastShare.dump());
    // The request is searched for the code both as shown to the user and in its normalized form,
    // because either spelling would give it away.
    EXPECT_FALSE(sent.contains(*outcome.code));
    EXPECT_FALSE(sent.contains(normalizeInvitationCode(*outcome.code)));
    // The share key becomes the record's, and the vault is uploaded where members reach it.
    EXPECT_EQ(service->currentRecord()->sharedVaultId, "share-1");
    EXPECT_EQ(record("default").sharedVaultId, "share-1");
    ASSERT_EQ(cloud.uploads.size(), 1);
    // The file is read again after the invitation, so this also shows that nothing rewrote the
    // vault between the upload and the end of the flow.
    EXPECT_EQ(cloud.uploads.first(), *service->currentVaultFileJson());
    EXPECT_EQ(reviewed, 1);
    EXPECT_TRUE(cloud.calls.contains("getPendingInvitations"));  // the screen reloads
}

TEST_F(SharingFlows, InvitingFailsWithoutTheOwnCloudOrAPersonalVault) {
    // A personal vault cannot invite.
    InviteOutcome outcome = runTask(controller->sendInvitation({"ben@example.org", ""}));
    // A code and a failure exclude each other in these outcomes: a code shown after a failure
    // would be passed on to someone who could never use it.
    EXPECT_FALSE(outcome.code);
    EXPECT_EQ(outcome.failure->text, "Einladung konnte nicht gesendet werden. Bitte versuche es erneut.");
    // The user is told the general text, while the log names the step that failed and carries the
    // cause.
    EXPECT_TRUE(logs.last().startsWith("createInvitation failed: "));

    // Without the own cloud nobody could ever accept: no code, no request.
    runTask(controller->convertToShared());
    // Cleared once more, since the empty list expected below must speak for the refused invitation
    // alone.
    cloud.calls.clear();
    cloud.ownCloud = false;
    outcome = runTask(controller->sendInvitation({"ben@example.org", ""}));
    EXPECT_FALSE(outcome.code);
    EXPECT_EQ(outcome.failure->text, "Nur mit Tandrel-Cloud verfuegbar.");
    EXPECT_TRUE(cloud.calls.isEmpty());

    // A refusal by the backend shows no code either.
    cloud.ownCloud = true;
    // Names the cloud call that is to fail. The vault is shared and the own cloud is back, so the
    // backend's refusal is the one obstacle left.
    cloud.failing = QStringLiteral("shareVault");
    outcome = runTask(controller->sendInvitation({"ben@example.org", ""}));
    EXPECT_FALSE(outcome.code);
    EXPECT_TRUE(outcome.failure->error);
}

// One service plays both sides: it creates the invitation as the owner and then accepts it as the
// invited user, which gives it a second record for the same contents. The owner's file, captured
// beforehand, is what the backend serves as the shared data.
TEST_F(SharingFlows, AcceptingSendsTheNewSlotAndAddsTheVault) {
    runTask(controller->convertToShared());
    const CreatedInvitation created = service->createInvitation();
    // Taken before the acceptance, so it has the owner's slot but none for "u-ben". The slot found
    // in the stored file further down must therefore have been added on this side.
    const QString ownerFile = *service->currentVaultFileJson();
    cloud.pendingInvitations =
        jsonList(invitationFor(created, "i1", "share-1"), invitationFor(created, "i2", "share-2"),
                 invitationFor(created, "i3", "share-1"));
    // Moves the scripted invitations into the controller's incoming list, from which the
    // acceptance later has to remove some.
    runTask(controller->loadData());
    cloud.calls.clear();
    // With no id in the account, the slot cannot get its final key until the backend has answered.
    cloud.userId.reset();  // the reply names the user
    cloud.acceptReply = {{"userId", "u-ben"}};
    cloud.sharedData = ownerFile;
    int reviewed = 0;
    controller->setReviewAction([&] { ++reviewed; });

    const SharingMessage message =
        runTask(controller->acceptInvitation(cloud.pendingInvitations.first(), created.code, "geheim"));

    EXPECT_EQ(message.text, "Tresor \"Familie\" hinzugefuegt!");
    // The order matters: the contents are fetched after the backend has taken the new member. The
    // exact list also rules out an upload within this flow.
    EXPECT_EQ(cloud.calls, QStringList({"acceptInvitation", "getSharedVaultData"}));
    EXPECT_EQ(cloud.lastAccept["invitationId"], "i1");
    EXPECT_EQ(cloud.lastAccept["codeHash"], codeHash(created.code).toStdString());
    EXPECT_EQ(cloud.lastAccept["shareKey"], "share-1");
    EXPECT_EQ(reviewed, 1);

    // Every entry of that invitation or that shared vault leaves the list.
    ASSERT_EQ(controller->incomingInvitations().size(), 1);
    EXPECT_EQ(controller->incomingInvitations().first()["invitationId"], "i2");

    // The record took the reply's user id, and the file written for it opens with the password
    // through that user's slot.
    const VaultRecord added = service->records().last();
    EXPECT_EQ(added.userId, "u-ben");
    const VaultFile file = fileOnDisk(added.id);
    ASSERT_TRUE(file.members->contains("u-ben"));
    // The slot sent is the slot stored, under the parameters sent.
    const VaultMember& slot = *file.members->find("u-ben");
    // A master password yields the same wrapping key only with the same salt, memory, iterations
    // and parallelism. If the copy sent differed from the stored slot in one of them, the wrapped
    // key could not be opened with the parameters the backend holds.
    const Json& kdf = cloud.lastAccept["kdf"];
    EXPECT_EQ(kdf["algorithm"], "argon2id");
    EXPECT_EQ(kdf["salt"], slot.kdf.salt.toStdString());
    EXPECT_EQ(kdf["memory"], slot.kdf.memory);
    EXPECT_EQ(kdf["iterations"], slot.kdf.iterations);
    EXPECT_EQ(kdf["parallelism"], slot.kdf.parallelism);
    EXPECT_EQ(cloud.lastAccept["wrappedVaultKey"], slot.wrappedVaultKey.toStdString());
    EXPECT_EQ(cloud.lastAccept["wrappingIv"], slot.wrappingIv.toStdString());
    EXPECT_EQ(cloud.lastAccept["wrappingTag"], slot.wrappingTag.toStdString());
    // Only the user id was reset above, so the email still comes from the account and not from the
    // reply.
    EXPECT_EQ(slot.email, "anna@example.org");
    // Adding the slot is a change to the fetched file, so the local copy must carry a later time
    // than the one it was made from.
    EXPECT_GT(file.sync.lastModified, VaultFile::parse(ownerFile).sync.lastModified);
    runTask(service->switchVault(added));
    // The record's user id selects the slot to open. Reading the entry afterwards proves the whole
    // chain: password, slot key, vault key, contents.
    runTask(service->openVault("geheim", added.userId));
    EXPECT_EQ(titlesOf(*service->data()), QStringList{"Mail"});
}

// The steps build on each other: the registry filled in the middle stays almost full to the end,
// so the later counts are compared with the limit and no longer with the count taken at the start.
TEST_F(SharingFlows, AFailedAcceptanceLeavesNoVaultBehind) {
    runTask(controller->convertToShared());
    const CreatedInvitation created = service->createInvitation();
    const Json invitation = invitationFor(created, "i1", "share-1");
    cloud.calls.clear();
    const int before = recordCount();

    // Wrong code: no record, no request.
    SharingMessage message = runTask(controller->acceptInvitation(invitation, "ABCD-EFGH-JKLM-NP23", "geheim"));
    EXPECT_EQ(message.text, "Einladung konnte nicht akzeptiert werden. Bitte versuche es erneut.");
    EXPECT_TRUE(message.error);
    EXPECT_TRUE(logs.last().startsWith("acceptInvitation failed: "));
    // An invitation without its key parts.
    Json broken = invitation;
    // The wrapping tag authenticates the wrapped key, so without it the key cannot be unwrapped,
    // even with the right code.
    broken.erase("wrappingTag");
    runTask(controller->acceptInvitation(broken, created.code, "geheim"));
    // One check covers both failed attempts, the wrong code and the incomplete invitation.
    EXPECT_EQ(recordCount(), before);
    EXPECT_TRUE(cloud.calls.isEmpty());

    // Ten vaults: refused after unwrapping, before any request.
    QList<VaultRecord> records = runTask(VaultRegistry::load());
    // Fills the registry from its current size up to the limit: with one vault present and a limit
    // of ten, i runs from 1 to 9 and adds v1 to v9.
    for (int i = records.size(); i < VaultRegistry::kMaxVaults; ++i)
        records.append(makeRecord(QStringLiteral("v%1").arg(i)));
    runTask(VaultRegistry::save(records));
    message = runTask(controller->acceptInvitation(invitation, created.code, "geheim"));
    EXPECT_TRUE(message.error);
    // The specific reason goes to the log, while the message shown stays the general one for a
    // failed acceptance.
    EXPECT_TRUE(logs.last().contains("Maximal 10 Tresore erlaubt."));
    EXPECT_TRUE(cloud.calls.isEmpty());

    // The backend refuses: the vault it does not know could never sync, so none is kept, and
    // the invitation stays to be accepted again.
    records.removeLast();
    // Leaves room for exactly one more vault, so the limit cannot be the cause of the next
    // failure. A count of kMaxVaults afterwards would mean that the refused vault had been kept.
    runTask(VaultRegistry::save(records));
    cloud.pendingInvitations = jsonList(invitation);
    // Puts the invitation into the incoming list; without it, the later check that the invitation
    // is still there would have nothing to look at.
    runTask(controller->loadData());
    cloud.failing = QStringLiteral("acceptInvitation");
    message = runTask(controller->acceptInvitation(invitation, created.code, "geheim"));
    EXPECT_EQ(message.text, "Einladung konnte nicht akzeptiert werden. Bitte versuche es erneut.");
    EXPECT_TRUE(message.error);
    EXPECT_EQ(recordCount(), VaultRegistry::kMaxVaults - 1);
    EXPECT_EQ(controller->incomingInvitations().size(), 1);

    // Without the own cloud no backend would learn of the member: refused before anything.
    cloud.failing.reset();
    cloud.ownCloud = false;
    cloud.calls.clear();
    message = runTask(controller->acceptInvitation(invitation, created.code, "geheim"));
    EXPECT_EQ(message.text, "Nur mit Tandrel-Cloud verfuegbar.");
    EXPECT_TRUE(cloud.calls.isEmpty());
    EXPECT_EQ(recordCount(), VaultRegistry::kMaxVaults - 1);
}

// Here the acceptance succeeds and the fetch after it fails. Undoing the local vault would leave a
// member known to the backend with no vault on the device, so the result is reported as an error
// but kept.
TEST_F(SharingFlows, AnAcceptanceWhoseContentsDoNotArriveSaysSoAndKeepsTheVault) {
    runTask(controller->convertToShared());
    const CreatedInvitation created = service->createInvitation();
    cloud.pendingInvitations = jsonList(invitationFor(created, "i1", "share-1"));
    runTask(controller->loadData());
    cloud.failing = QStringLiteral("getSharedVaultData");

    const SharingMessage message =
        runTask(controller->acceptInvitation(cloud.pendingInvitations.first(), created.code, "geheim"));

    EXPECT_EQ(message.text,
              "Einladung angenommen, aber der Inhalt von \"Familie\" konnte noch nicht geladen werden. Er wird bei "
              "der nächsten Synchronisation nachgeladen.");
    EXPECT_TRUE(message.error);
    EXPECT_TRUE(logs.last().startsWith("acceptInvitation: shared vault contents not stored: "));
    // The backend has the member: the invitation is used up, and the vault opens here.
    EXPECT_TRUE(controller->incomingInvitations().isEmpty());
    const VaultRecord added = service->records().last();
    EXPECT_EQ(added.name, "Familie");
    runTask(service->switchVault(added));
    // The vault key came with the invitation, so the password opens the new vault without the
    // fetched contents. It is simply empty until they arrive.
    runTask(service->openVault("geheim", added.userId));
    EXPECT_EQ(service->state(), VaultState::unlocked);
    EXPECT_TRUE(service->data()->entries.isEmpty());
}

// A single invitation is taken without comparing its hash, so even the code of another one selects
// it without a warning. With several, the hash decides: the second code finds i2, in lower case as
// well. A code that fits none falls back to the first, i1, and sets the warning.
TEST_F(SharingFlows, AutoAcceptPicksTheInvitationOfTheCode) {
    runTask(controller->convertToShared());
    const CreatedInvitation first = service->createInvitation();
    const CreatedInvitation second = service->createInvitation();
    const Json a = invitationFor(first, "i1", "s1");
    const Json b = invitationFor(second, "i2", "s2");
    struct Case {
        QList<Json> incoming;
        QString code;
        std::optional<QString> chosen;
        bool warning;
    };
    const Case cases[] = {
        {jsonList(), first.code, std::nullopt, false},
        {jsonList(a), second.code, "i1", false},  // the only one, not compared
        {jsonList(a, b), second.code, "i2", false},
        {jsonList(a, b), second.code.toLower(), "i2", false},
        {jsonList(a, b), QStringLiteral("ZZZZ-ZZZZ-ZZZZ-ZZZZ"), "i1", true},
    };
    for (const Case& c : cases) {
        cloud.pendingInvitations = c.incoming;
        runTask(controller->loadData());
        const AutoAcceptChoice choice = controller->chooseAutoAccept(c.code);
        // An empty choice is turned into nullopt first, so the case without invitations is
        // compared without reading an id from nothing.
        EXPECT_EQ(choice.invitation ? jsonText(*choice.invitation, "invitationId") : std::nullopt, c.chosen);
        EXPECT_EQ(choice.warning, c.warning);
    }
}

TEST_F(SharingFlows, AnInvitationLinkOpensTheAcceptDialogOnce) {
    runTask(controller->convertToShared());
    const CreatedInvitation created = service->createInvitation();
    // A second controller on the same service and cloud, started with a code as a link would
    // supply it. The code fits neither invitation below, so the request must come with a warning.
    SharingController linked(*service, cloudPtr, QStringLiteral("ZZZZ-ZZZZ-ZZZZ-ZZZZ"));
    struct Request {
        Json invitation;
        QString code;
        std::optional<SharingMessage> warning;
    };
    QList<Request> requested;
    QObject::connect(&linked, &SharingController::acceptDialogRequested,
                     [&](const Json& invitation, const QString& code, const std::optional<SharingMessage>& warning) {
                         requested.append(Request{invitation, code, warning});
                     });

    runTask(linked.loadData());  // nothing incoming yet: nothing happens
    // The request may arrive through the event loop, so an empty list means something only after
    // pending events have run.
    drainEvents();
    EXPECT_TRUE(requested.isEmpty());
    // A load that finds nothing must not use up the one automatic request, or an invitation
    // arriving later would never open the dialog.
    EXPECT_FALSE(linked.isAutoAcceptDone());

    cloud.pendingInvitations = jsonList(invitationFor(created, "i1", "s1"), invitationFor(created, "i2", "s2"));
    runTask(linked.loadData());
    // The second load sees the same invitations and the same code; it must not ask again.
    runTask(linked.loadData());
    ASSERT_TRUE(waitUntil([&] { return !requested.isEmpty(); }));
    // The wait above ends at the first request. Draining once more gives a duplicate the chance to
    // show up before the count is checked.
    drainEvents();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.first().code, "ZZZZ-ZZZZ-ZZZZ-ZZZZ");
    EXPECT_EQ(requested.first().invitation["invitationId"], "i1");
    ASSERT_TRUE(requested.first().warning.has_value());
    EXPECT_EQ(requested.first().warning->durationMs, 6000);
}

TEST_F(SharingFlows, LoadingNeedsTheOwnCloudAndShowsFailures) {
    cloud.ownCloud = false;
    runTask(controller->loadData());
    EXPECT_EQ(controller->error(),
              "Vault-Sharing ist mit Tandrel Cloud möglich.\nVerbinde dich unter Einstellungen > Sync mit Tandrel "
              "Cloud.");
    EXPECT_TRUE(cloud.calls.isEmpty());

    cloud.ownCloud = true;
    cloud.failing = QStringLiteral("getPendingInvitations");
    runTask(controller->loadData());
    EXPECT_EQ(controller->error(), "Sharing-Daten konnten nicht geladen werden. Bitte versuche es erneut.");
    EXPECT_TRUE(logs.last().startsWith("_loadData failed: "));

    cloud.failing.reset();
    // While this is set, the cloud's calls stay pending until it is completed, which leaves the
    // time limit as the only way for the load to end.
    cloud.hold = std::make_shared<Completion>();
    // Started but not waited for: the load cannot finish until the timers are stepped, so running
    // it to its end here would block.
    QCoro::Task<void> loading = controller->loadData();
    drainEvents();
    // Stops one millisecond short of the limit, at 29,999 of 30,000, and the next step reaches it
    // exactly. Together they pin the limit from both sides.
    timers.advance(SharingController::loadLimit - std::chrono::milliseconds(1));
    EXPECT_TRUE(controller->isLoading()) << "still within the limit";
    timers.advance(std::chrono::milliseconds(1));
    runTask(std::move(loading));
    EXPECT_FALSE(controller->isLoading());
    EXPECT_EQ(controller->error(),
              "Zeitueberschreitung beim Laden der Sharing-Daten (30s). Bitte pruefe deine Internet-Verbindung und "
              "versuche es erneut.");
    EXPECT_TRUE(logs.last().startsWith("_loadData timeout after 30s: "));
    // Lets the call abandoned by the time limit run to its end instead of staying suspended past
    // the test.
    cloud.hold->complete();
}

TEST_F(SharingFlows, TheOwnerSeesMembersAndRevokesRemovesAndRejects) {
    runTask(controller->convertToShared());
    // These pending invitations are the ones the owner has sent, and they arrive together with the
    // members. The ones set on the cloud below are addressed to this user and end up in
    // incomingInvitations. An unreadable expiry date, as in p1, or none, as in p2, does not keep
    // an entry out of the list.
    cloud.members = {{"members",
                      {{{"userId", "u-anna"}, {"email", "anna@example.org"}, {"role", "owner"}},
                       {{"userId", "u-ben"}, {"email", "ben@example.org"}, {"role", "editor"}}}},
                     {"pendingInvitations",
                      {{{"id", "p1"}, {"email", "cleo@example.org"}, {"expiresAt", "x"}},
                       {{"id", "p2"}, {"email", "dora@example.org"}}}}};
    cloud.pendingInvitations =
        jsonList(Json{{"invitationId", "i1"}, {"shareKey", "s1"}}, Json{{"invitationId", "i2"}, {"shareKey", "s2"}});
    runTask(controller->loadData());
    ASSERT_EQ(controller->members().size(), 2);
    ASSERT_EQ(controller->pendingInvitations().size(), 2);
    // Kept to compare with the file after a revocation and a removal.
    const VaultFile before = fileOnDisk("default");

    SharingMessage message = runTask(controller->revokeInvitation(controller->pendingInvitations().first()));
    EXPECT_EQ(message.text, "Einladung zurueckgezogen.");
    EXPECT_TRUE(cloud.calls.contains("revokeInvitation default p1"));
    ASSERT_EQ(controller->pendingInvitations().size(), 1);

    message = runTask(controller->removeMember(controller->members().last()));
    EXPECT_EQ(message.text, "ben@example.org entfernt.");
    EXPECT_TRUE(cloud.calls.contains("removeVaultMember default u-ben"));
    EXPECT_EQ(controller->members().size(), 1);
    EXPECT_EQ(fileOnDisk("default"), before);  // neither changes the vault key or file

    // The two incoming invitations have different share keys, so rejecting i1 leaves i2.
    message = runTask(controller->rejectInvitation(controller->incomingInvitations().first()));
    EXPECT_EQ(message.text, "Einladung abgelehnt.");
    ASSERT_EQ(controller->incomingInvitations().size(), 1);
    EXPECT_EQ(controller->incomingInvitations().first()["invitationId"], "i2");

    // Failures and timeouts leave the lists as they are.
    cloud.failing = QStringLiteral("removeVaultMember");
    message = runTask(controller->removeMember(controller->members().first()));
    EXPECT_EQ(message.text, "Mitglied konnte nicht entfernt werden. Bitte versuche es erneut.");
    EXPECT_EQ(controller->members().size(), 1);
    cloud.failing.reset();
    cloud.hold = std::make_shared<Completion>();
    // Each call gives up exactly at its limit.
    const auto timedOut = [&](QCoro::Task<SharingMessage> call) {
        drainEvents();
        timers.advance(SharingController::actionLimit - std::chrono::milliseconds(1));
        drainEvents();
        EXPECT_FALSE(call.isReady()) << "still within the limit";
        timers.advance(std::chrono::milliseconds(1));
        return runTask(std::move(call));
    };
    message = timedOut(controller->revokeInvitation(controller->pendingInvitations().first()));
    EXPECT_EQ(message.text, "Zeitueberschreitung (30s) beim Zurueckziehen. Bitte erneut versuchen.");
    EXPECT_TRUE(logs.last().startsWith("revokeInvitation timeout: "));
    message = timedOut(controller->removeMember(controller->members().first()));
    EXPECT_EQ(message.text, "Zeitueberschreitung (30s) beim Entfernen. Bitte erneut versuchen.");
    EXPECT_EQ(controller->pendingInvitations().size(), 1);
    // Both abandoned calls wait on this one completion, so their late replies come in together,
    // after the user has been told that they timed out.
    cloud.hold->complete();
    drainEvents();
    EXPECT_EQ(controller->pendingInvitations().size(), 1);  // a late reply changes nothing

    cloud.ownCloud = false;
    message = runTask(controller->rejectInvitation(controller->incomingInvitations().first()));
    EXPECT_EQ(message.text, "Nur mit Tandrel-Cloud verfuegbar.");
    EXPECT_EQ(controller->incomingInvitations().size(), 1);
}
