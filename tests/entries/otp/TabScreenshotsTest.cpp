// Screenshots of the OTP tab, the generator tab and the breach check, for looking at them, not
// a check: disabled by default, run with
//   QT_QPA_PLATFORM=offscreen build/t/tests/test_entries --gtest_also_run_disabled_tests
//       --gtest_filter='TabScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/core/time/Clock.h"
#include "app/entries/breach/BreachCheckScreen.h"
#include "app/entries/breach/BreachRange.h"
#include "app/entries/generator/GeneratorHistoryCard.h"
#include "app/entries/generator/GeneratorHistoryView.h"
#include "app/entries/generator/GeneratorTab.h"
#include "app/entries/otp/OtpTab.h"
#include "app/platform/Environment.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/theme/AppTheme.h"
#include "tests/entries/breach/RangeStandIn.h"
#include "tests/entries/otp/FakeCurrentVault.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// Shows `page` in a window of the program's size and saves it in both themes.
template <typename Make>
void shoot(const QString& name, Make make, bool scrollToEnd = false) {
    // make() runs once per theme, so each page is built after its theme was applied and carries no
    // colours over from the other one.
    for (bool dark : {true, false}) {
        applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
        QWidget root;
        root.resize(480, 800);
        markOverlayRoot(&root);
        auto* layout = new QVBoxLayout(&root);
        // Without margins the page fills the whole 480 x 800 picture.
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* page = make();
        // The layout gives the page to root, which deletes it at the end of the pass. What make()
        // captures by reference, such as the vault, must therefore outlive this call.
        layout->addWidget(page);
        root.show();
        test::settleForShot();
        // Scrolling has to follow the first settling, because the scroll bar's maximum is known
        // only once the page is laid out. The second settling lets the new position be drawn.
        if (scrollToEnd) {
            for (QScrollArea* area : page->findChildren<QScrollArea*>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            test::settleForShot();
        }
        const QString path = QDir(test::shotsDir())
                                 .filePath(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")) + ".png");
        // save() returns false when the file cannot be written, for example into a folder that
        // does not exist, so a lost picture fails the test.
        EXPECT_TRUE(root.grab().save(path)) << path.toStdString();
    }
}

// The entries share one valid secret; a caller that needs a broken one overwrites it afterwards.
VaultEntry otpEntry(const QString& title, const QString& username, const QString& category, qint64 digits) {
    TotpConfig otp;
    otp.secret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    otp.digits = digits;
    return VaultEntry::create({.title = title, .username = username, .otp = otp, .category = category});
}

}  // namespace

TEST(TabScreenshots, DISABLED_OtpTab) {
    // A fixed time gives both themes the same codes and ring. 1'700'000'047 is 7 seconds into its
    // period, which leaves 23 of 30.
    Environment::current().clock = [] { return qint64(1'700'000'047'000); };
    VaultData data = VaultData::create();
    data.entries = {
        otpEntry(QStringLiteral("GitHub"), QStringLiteral("octo@example.org"), QStringLiteral("Development"), 6),
        otpEntry(QStringLiteral("Bank"), QStringLiteral("kunde-4711"), QStringLiteral("Banking"), 8),
        otpEntry(QStringLiteral("Kaputter Schlüssel mit einem sehr langen Titel, der abgeschnitten wird"), QString(),
                 QString(), 6)};
    // Spaces and "!" are not in the Base32 alphabet, so this row shows the placeholder next to a
    // title too long for its line.
    data.entries[2].otp->secret = QStringLiteral("not base32!");
    FakeCurrentVault vault(data);
    shoot(QStringLiteral("otp-tab"), [&] { return new OtpTab(vault); });
    FakeCurrentVault empty;
    shoot(QStringLiteral("otp-tab-empty"), [&] { return new OtpTab(empty); });
    // Takes the fixed clock out again so that it does not carry over to tests that run later in
    // the process.
    Environment::current().clock = {};
}

TEST(TabScreenshots, DISABLED_GeneratorTab) {
    VaultData data = VaultData::create();
    for (int i = 0; i < 3; ++i) {
        GeneratorHistoryItem item;
        // The 20 characters are cut to 20, 16 and 12, so the cards show passwords of different
        // lengths.
        item.password = QStringLiteral("k7#Rp2!xQz9@Lm4$Vn8%").left(20 - i * 4);
        // Each item is one hour older than the one before, newest first, the order in which the
        // fake vault keeps its history.
        item.generatedAt = 1'700'000'000'000 - i * 3'600'000;
        item.length = item.password.size();
        item.charset = i == 2 ? QStringLiteral("A-9-") : QStringLiteral("Aa9!");
        data.settings.generatorHistory.append(item);
    }
    FakeCurrentVault vault(data);
    shoot(QStringLiteral("generator-tab"), [&] {
        auto* tab = new GeneratorTab(vault);
        // Runs from the event loop, after make() has returned and the page has gone into its
        // window. The tab is the context object, so the call is dropped if the tab is gone by
        // then. Card 1 is the second one, with the 16-character password.
        QTimer::singleShot(0, tab, [tab] {
            test::childNamed<GeneratorHistoryView>(tab, "generatorHistory")->cards().value(1)->setRevealed(true);
        });
        return tab;
    });
    shoot(
        QStringLiteral("generator-tab-history"),
        [&] {
            auto* tab = new GeneratorTab(vault);
            QTimer::singleShot(0, tab, [tab] {
                test::childNamed<GeneratorHistoryView>(tab, "generatorHistory")->cards().value(1)->setRevealed(true);
            });
            return tab;
        },
        true);
    // The longest password wraps inside the page.
    data.settings.defaultGenerator.length = 128;
    // The vault above holds its own copy of data, so the new length affects just this one.
    FakeCurrentVault longVault(data);
    shoot(QStringLiteral("generator-tab-long"), [&] { return new GeneratorTab(longVault); });
}

TEST(TabScreenshots, DISABLED_BreachCheck) {
    VaultData data = VaultData::create();
    // One entry for each outcome: "password" and "letmein" are in the server's list, the bank's
    // password is not, and "unreachable" gets an error answer.
    data.entries = {
        VaultEntry::create({.title = QStringLiteral("Forum"),
                            .username = QStringLiteral("anna"),
                            .password = QStringLiteral("password")}),
        VaultEntry::create({.title = QStringLiteral("Bank"),
                            .username = QStringLiteral("kunde-4711"),
                            .password = QStringLiteral("Tr0ub4dor&3-Horse-Battery")}),
        VaultEntry::create({.title = QStringLiteral("Alter Router"), .password = QStringLiteral("unreachable")}),
        VaultEntry::create({.title = QStringLiteral("Shop"),
                            .username = QStringLiteral("anna@example.org"),
                            .password = QStringLiteral("letmein")}),
    };
    FakeCurrentVault vault(data);
    // Declared before the screens are built, so the server is there as long as they send requests.
    RangeStandIn server([](const QString& prefix) {
        // The request carries just the prefix, so the entry meant to fail is recognised by the
        // prefix of its password.
        if (prefix == rangeKeyOf(QStringLiteral("unreachable")).prefix)
            return RangeAnswer{.status = 503};
        // The answer has one "suffix:count" line for each listed password under the requested
        // prefix. For the bank's password nothing is added, and the empty body means not found.
        QByteArray body;
        for (const auto& [password, count] : {std::pair{"password", 3'730'471}, std::pair{"letmein", 1'234}}) {
            const RangeKey key = rangeKeyOf(QString::fromLatin1(password));
            if (key.prefix == prefix)
                body += key.suffix.toLatin1() + ':' + QByteArray::number(count) + "\r\n";
        }
        return RangeAnswer{.body = body};
    });
    BreachCheckSettings settings;
    settings.baseAddress = server.baseAddress();
    // No pause between requests, so the results are there in time for the picture.
    settings.pacingMs = 0;
    shoot(QStringLiteral("breach-idle"), [&] { return new BreachCheckScreen(vault, settings); });
    shoot(QStringLiteral("breach-results"), [&] {
        auto* screen = new BreachCheckScreen(vault, settings);
        screen->runBreachCheck();
        return screen;
    });
    BreachCheckSettings slow = settings;
    // A pause of one minute keeps the check unfinished while the picture is taken.
    slow.pacingMs = 60'000;
    shoot(QStringLiteral("breach-running"), [&] {
        auto* screen = new BreachCheckScreen(vault, slow);
        screen->runBreachCheck();
        return screen;
    });
}
