// Links into the running program: which link is what, invitation links to the sharing page
// (once a vault is open, one page however many links), OAuth callbacks of a pending login
// through the sync service to the sync page or back to the first page.

#include "app/core/async/Detached.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/links/DeepLinkSource.h"
#include "app/platform/network/CloudConfig.h"
#include "app/shell/frame/AppRoutes.h"
#include "app/shell/frame/DeepLinkRouter.h"
#include "app/ui/navigation/Navigator.h"
#include "tests/core/vault/VaultFixtures.h"
#include "tests/support/Overrides.h"
#include "tests/sync/DriveTestSupport.h"

#include <QLabel>
#include <QTemporaryDir>

using namespace lockmere;
using namespace lockmere::test;

namespace {

using Kind = DeepLinkRouter::Classified::Kind;

struct LinkCase {
    const char* link;
    Kind kind;
    const char* taken;  // the code, or the OAuth link handed on
};

}  // namespace

TEST(DeepLinkClassify, Table) {
    const QString host = QStringLiteral("cloud.example.org");
    const LinkCase cases[] = {
        {"lockmere://invite/ABCD-efgh-2345-WXYZ", Kind::invitation, "ABCD-efgh-2345-WXYZ"},
        {"lockmere://invite", Kind::none, ""},
        {"lockmere://invite/ABCDEFGH2345WXYZ", Kind::none, ""},
        {"https://cloud.example.org/invite/ABCD-EFGH-2345-WXYZ/extra", Kind::invitation, "ABCD-EFGH-2345-WXYZ"},
        {"https://cloud.example.org/invite", Kind::none, ""},
        {"https://other.example.org/invite/ABCD-EFGH-2345-WXYZ", Kind::none, ""},
        {"https://other.example.org/oauth/gdrive?code=c", Kind::none, ""},
        {"https://cloud.example.org/oauth?code=c", Kind::none, ""},
        {"https://cloud.example.org/oauth/gdrive?code=c&state=s%2Bt", Kind::oauth,
         "lockmere://oauth/gdrive?code=c&state=s%2Bt"},
        {"lockmere://oauth/dropbox?code=c&state=s", Kind::oauth, "lockmere://oauth/dropbox?code=c&state=s"},
        {"lockmere://elsewhere/ABCD-EFGH-2345-WXYZ", Kind::none, ""},
        {"http://cloud.example.org/oauth/gdrive?code=c", Kind::none, ""},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.link);
        const auto what = DeepLinkRouter::classify(QUrl(QString::fromLatin1(c.link)), host, std::nullopt);
        EXPECT_EQ(what.kind, c.kind);
        if (c.kind == Kind::invitation)
            EXPECT_EQ(what.invitation, QString::fromLatin1(c.taken));
        if (c.kind == Kind::oauth)
            EXPECT_EQ(what.oauthLink.toString(QUrl::FullyEncoded), QString::fromLatin1(c.taken));
    }
}

class DeepLinkRouting : public DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        Environment::current().preferences = std::make_shared<MemoryPreferences>();
        cloud = CloudConfig::defaults();
        cloud.backendHost = QStringLiteral("cloud.example.org");
        Environment::current().cloud = cloud;
        sync = std::make_unique<SyncService>();
        // One vault ("a", password "pa"), open: links act only while a vault is open.
        ASSERT_TRUE(vaultFolder.isValid());
        Environment::current().vaultFolder = vaultFolder.path() + QStringLiteral("/Lockmere");
        writeVaultFile(vaultFilePath(QStringLiteral("a")), personalFile(QStringLiteral("pa"), VaultData::create()));
        runTask(VaultRegistry::save({makeRecord(QStringLiteral("a"), true)}));
        vault = std::make_unique<VaultService>();
        runTask(vault->initialize());
        unlock();
        navigator = std::make_unique<Navigator>();
        navigator->setRoutes({
            {routes::home, [] { return new QLabel(QStringLiteral("start")); }},
            {routes::sync, [] { return new QLabel(QStringLiteral("sync")); }},
        });
        navigator->setRouteGenerator([this](const RouteSettings& settings) -> QWidget* {
            if (settings.name != routes::sharing)
                return nullptr;
            sharingArguments.append(settings.argument);
            return new QLabel(QStringLiteral("sharing"));
        });
        navigator->pushNamed(routes::home);
        router = new DeepLinkRouter(*sync, *vault, *navigator, navigator.get());
        QObject::connect(router, &DeepLinkRouter::oauthCallbackHandled, [this](bool ok) { answers << ok; });
    }
    void TearDown() override {
        navigator.reset();
        sync.reset();
        vault.reset();
        DriveFixture::TearDown();
        Environment::current().vaultFolder = {};
    }

    void unlock() {
        runTask(vault->unlockWithPassword(QStringLiteral("pa")));
        ASSERT_TRUE(vault->isUnlockedWithData());
        drainEvents();
    }

    QString topRoute() const { return navigator->routeOf(navigator->currentPage()).name; }

    QTemporaryDir vaultFolder;
    CloudConfig cloud;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<Navigator> navigator;
    DeepLinkRouter* router = nullptr;
    QVariantList sharingArguments;
    QList<bool> answers;
};

// One sharing page however many links: a new code replaces the page, the same code keeps it
// (with whatever the user typed into it), and a page the sharing page opened gives way.
TEST_F(DeepLinkRouting, InvitationsOpenOneSharingPageWithTheLatestCode) {
    router->handleDeepLink(QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ"));
    router->handleDeepLink(QUrl("lockmere://invite/ABCDEFGH2345WXYZ"));
    EXPECT_EQ(navigator->depth(), 2);
    QWidget* first = navigator->currentPage();
    router->handleDeepLink(QUrl("lockmere://invite/ABCD-EFGH-2345-WXYZ"));
    EXPECT_EQ(navigator->currentPage(), first);
    router->handleDeepLink(QUrl("https://cloud.example.org/invite/abcd-efgh-2345-wxyz/x"));
    EXPECT_EQ(sharingArguments, QVariantList({"ABCD-EFGH-2345-WXYZ", "abcd-efgh-2345-wxyz"}));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(topRoute(), routes::sharing);
    EXPECT_EQ(navigator->routeOf(navigator->currentPage()).argument, QVariant("abcd-efgh-2345-wxyz"));

    navigator->pushNamed(routes::sync);
    router->handleDeepLink(QUrl("lockmere://invite/AAAA-BBBB-CCCC-DDDD"));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->routeOf(navigator->currentPage()).argument, QVariant("AAAA-BBBB-CCCC-DDDD"));
}

// While no vault is open nothing opens: the latest invitation waits for the unlock and opens
// once; a lock in between keeps it waiting.
TEST_F(DeepLinkRouting, InvitationsWaitForTheUnlock) {
    vault->lockAll();
    drainEvents();
    ASSERT_FALSE(vault->isUnlockedWithData());
    router->handleDeepLink(QUrl("lockmere://invite/AAAA-BBBB-CCCC-DDDD"));
    router->handleDeepLink(QUrl("lockmere://invite/EEEE-FFFF-GGGG-HHHH"));
    drainEvents();
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(sharingArguments.isEmpty());
    EXPECT_EQ(router->waitingInvitation(), std::optional<QString>("EEEE-FFFF-GGGG-HHHH"));

    unlock();
    EXPECT_EQ(sharingArguments, QVariantList({"EEEE-FFFF-GGGG-HHHH"}));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_FALSE(router->waitingInvitation().has_value());
    vault->lockAll();
    unlock();
    EXPECT_EQ(sharingArguments.size(), 1);
}

// A link the program was started with is handled once the first page is up; later links come
// through the source.
TEST_F(DeepLinkRouting, InitialAndLaterLinks) {
    DeepLinkSource source;
    source.setInitialLink(QUrl("lockmere://invite/AAAA-BBBB-CCCC-DDDD"));
    router->start(source);
    EXPECT_TRUE(sharingArguments.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return sharingArguments.size() == 1; }));
    EXPECT_FALSE(source.takeInitialLink().has_value());
    source.deliver(QUrl("lockmere://invite/EEEE-FFFF-GGGG-HHHH"));
    EXPECT_EQ(sharingArguments, QVariantList({"AAAA-BBBB-CCCC-DDDD", "EEEE-FFFF-GGGG-HHHH"}));

    // Handed over before the router listens (the start-up is not through): the latest link
    // takes the start's place.
    DeepLinkSource early;
    early.setInitialLink(QUrl("lockmere://invite/JJJJ-KKKK-LLLL-MMMM"));
    early.deliver(QUrl("lockmere://invite/NNNN-PPPP-QQQQ-RRRR"));
    auto* second = new DeepLinkRouter(*sync, *vault, *navigator, navigator.get());
    second->start(early);
    ASSERT_TRUE(waitUntil([&] { return sharingArguments.size() == 3; }));
    EXPECT_EQ(sharingArguments.last(), QVariant("NNNN-PPPP-QQQQ-RRRR"));
}

// OAuth callbacks: one without a pending login of its provider is ignored and leaves no error;
// one whose state does not match the pending login is refused and changes no page; an
// accepted one while no vault is open returns to the first page (the https form is rewritten
// on the way).
TEST_F(DeepLinkRouting, OAuthCallbacksReachTheSyncService) {
    vault->lockAll();
    drainEvents();
    navigator->pushNamed(routes::sharing, QStringLiteral("AAAA-BBBB-CCCC-DDDD"));
    router->handleDeepLink(QUrl("lockmere://oauth/gdrive?code=c&state=s"));
    drainEvents();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(sync->errorText(), std::nullopt);

    browser->followRedirects = false;
    runTask(sync->connectGDrive());
    router->handleDeepLink(QUrl("lockmere://oauth/dropbox?code=c&state=s"));
    drainEvents();
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_EQ(sync->errorText(), std::nullopt);
    router->handleDeepLink(QUrl("lockmere://oauth/gdrive?code=c&state=wrong"));
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers, QList<bool>({false}));
    EXPECT_EQ(navigator->depth(), 2);

    runTask(sync->connectGDrive());
    QUrl back = drives->authorize(browser->opened.last());
    QUrl https(QStringLiteral("https://cloud.example.org/oauth/gdrive"));
    https.setQuery(back.query(QUrl::FullyEncoded), QUrl::StrictMode);
    router->handleDeepLink(https);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.last(), true);
    EXPECT_EQ(sync->activeProvider(), SyncProvider::gdrive);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(topRoute(), routes::home);
}
