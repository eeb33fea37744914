// Screenshots of the vault list for looking at it, not a check: disabled by default, run with
//   QT_QPA_PLATFORM=offscreen build/t/tests/test_entries --gtest_also_run_disabled_tests
//       --gtest_filter='VaultListScreenshots*'
// The PNGs land in the build folder's `shots` (or $LOCKMERE_SHOTS_DIR).

#include "app/entries/list/EntryListView.h"
#include "app/entries/list/VaultListTab.h"
#include "app/entries/list/VaultSearchBar.h"
#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/AppTheme.h"

#include "tests/entries/list/FakeListSource.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

using test::listEntry;
using test::vaultRecord;

// Five rows that differ in which fields are filled: with username, category and favourite mark,
// with five tags and a one-time code, with a website but no category, with nothing but a title,
// and with a title and username too long for a line. Entries 1 and 3 share the password "gleich",
// so the list has a reused password to show.
QList<VaultEntry> sampleEntries() {
    return {
        listEntry("1", "Sparkasse",
                  [](VaultEntry& e) {
                      e.username = "max.mustermann";
                      e.category = "Banking";
                      e.password = "gleich";
                      e.favorite = true;
                  }),
        listEntry("2", "GitHub",
                  [](VaultEntry& e) {
                      e.email = "max@example.org";
                      e.category = "Development";
                      e.otp = TotpConfig{"JBSWY3DPEHPK3PXP"};
                      e.tags = {"arbeit", "code", "wichtig", "privat", "zwei"};
                  }),
        listEntry("3", "Web-Mail",
                  [](VaultEntry& e) {
                      e.website = "https://mail.example.org/login";
                      e.password = "gleich";
                      e.tags = {"privat"};
                  }),
        listEntry("4", "Router"),
        listEntry("5", "Ein sehr langer Titel, der nicht mehr in eine Zeile passt und gekürzt wird",
                  [](VaultEntry& e) {
                      e.username = "ein.ebenso.langer.benutzername@eine-lange-domain.example.org";
                      e.category = "Login";
                  }),
    };
}

// Takes one window through a chain of states and saves a picture after each step. State carries
// over from shot to shot, so a step moved or left out changes the pictures after it.
void shoot(bool dark, QSize size) {
    // Gives names such as "380-dark". The height is not part of it, so two sizes of equal width
    // would write to the same names.
    const QString suffix = QStringLiteral("%1-").arg(size.width()) + (dark ? "dark" : "light");
    AppFonts::load();
    applyAppTheme(dark ? buildDarkTheme() : buildLightTheme());
    auto* source = new test::FakeListSource;
    source->vaults.append({vaultRecord("default", "Privat"), sampleEntries()});
    // The entry here has the password "gleich" too, so the reuse reaches across vaults once "work"
    // is visible.
    source->vaults.append({vaultRecord("work", "Firma", true), {listEntry("w1", "Server", [](VaultEntry& e) {
                               e.username = "admin";
                               e.password = "gleich";
                           })}});
    // The `false` marks this vault as locked.
    source->vaults.append({vaultRecord("old", "Archiv"), {}, false});
    source->currentId = "default";

    QWidget root;
    root.resize(size);
    markOverlayRoot(&root);
    auto* navigator = new Navigator(&root);
    navigator->resize(size);
    auto* tab = new VaultListTab(source);
    source->setParent(tab);
    navigator->push(tab, {QStringLiteral("/home")});
    root.show();
    test::saveShot(&root, "vault-list-" + suffix);

    test::childNamed<EntryListView>(tab, "vaultEntryList")->openSwipe(0, EntryListView::SwipeSide::start);
    test::childNamed<EntryListView>(tab, "vaultEntryList")->openSwipe(1, EntryListView::SwipeSide::end);
    test::saveShot(&root, "vault-list-swipe-end-" + suffix);
    test::childNamed<EntryListView>(tab, "vaultEntryList")->openSwipe(0, EntryListView::SwipeSide::start);
    test::saveShot(&root, "vault-list-swipe-start-" + suffix);
    // Closes the row again so that no swipe action shows in the pictures that follow.
    test::childNamed<EntryListView>(tab, "vaultEntryList")->closeSwipe();

    // A second visible vault turns on the grouped view. The tag "privat" is carried by sample
    // entries 2 and 3.
    source->setVaultVisible("work", true);
    tab->onTagsChanged({"privat"});
    test::saveShot(&root, "vault-list-grouped-" + suffix);
    test::childNamed<VaultSearchBar>(tab, "vaultSearchBar")->toggleTagPanel();
    test::saveShot(&root, "vault-list-tag-panel-" + suffix);
    test::childNamed<VaultSearchBar>(tab, "vaultSearchBar")->toggleTagPanel();
    tab->onTagsChanged({});

    // The bar holds typed text back for its debounce time, so the query is also given to the tab
    // directly and the filter is in force before the shot.
    test::childNamed<QLineEdit>(tab, "vaultSearchField")->setText("nichts");
    tab->setQuery("nichts");
    test::saveShot(&root, "vault-list-no-match-" + suffix);
    test::childNamed<VaultSearchBar>(tab, "vaultSearchBar")->clearSearchField();
    tab->setQuery({});
    // With no explicit selection the current vault alone is shown. Emptying it as well, with query
    // and tags already cleared, brings up the welcome state instead of the no-match one.
    source->selected.clear();
    source->vault("default").entries.clear();
    source->notify();
    test::saveShot(&root, "vault-list-welcome-" + suffix);

    // From here the window is 1000 x 700 whatever `size` was, while the name keeps the starting
    // width: the run for 380 saves "vault-list-wide-380-dark".
    root.resize(1000, 700);
    navigator->resize(1000, 700);
    // The entries were emptied for the welcome shot and must be put back. Changing the fake's data
    // directly tells nobody, hence the notify() after it.
    source->vault("default").entries = sampleEntries();
    source->notify();
    test::saveShot(&root, "vault-list-wide-" + suffix);
}

// Three sizes in two themes make six runs of eight pictures each. The widths have to differ, as
// they tell the picture names apart.
TEST(VaultListScreenshots, DISABLED_BothThemes) {
    for (const QSize size : {QSize(380, 560), QSize(480, 720), QSize(1500, 900)}) {
        shoot(true, size);
        shoot(false, size);
    }
}

}  // namespace
}  // namespace lockmere
