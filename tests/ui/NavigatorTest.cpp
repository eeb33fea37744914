/*
 * Exercises Navigator's page stack through named routes. The fixture gives it a route table, a
 * generator for names outside the table and an observer, then pushes the first page, so each test
 * starts at depth one. Tests compare the route names on the stack and, for the order of steps, the
 * observer's log. Further tests cover the back button, refused routes, delayed deletion and pages
 * that throw while being built.
 */
#include "app/platform/Environment.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/FrameworkErrors.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/navigation/Page.h"
#include "app/ui/widgets/ErrorView.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace lockmere {
namespace {

// Records what the navigator tells its observer.
class RecordingObserver final : public NavigatorObserver {
public:
    void didPush(const RouteSettings& route, const RouteSettings*) override { events << "push " + route.name; }
    void didPop(const RouteSettings& route, const RouteSettings*) override { events << "pop " + route.name; }
    // The new route is passed first but logged last: "replace /a /c" means that /a gave way to /c.
    void didReplace(const RouteSettings& n, const RouteSettings& o) override {
        events << "replace " + o.name + " " + n.name;
    }
    void didRemove(const RouteSettings& route) override { events << "remove " + route.name; }
    QStringList events;
};

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        observer = std::make_shared<RecordingObserver>();
        // Attached before the first push, so each log begins with "push /".
        navigator.setObserver(observer);
        QHash<QString, Navigator::RouteFactory> table;
        for (const QString& name : QStringList{"/", "/a", "/b", "/c"})
            table.insert(name, [name] { return new Page(name); });
        table.insert(QStringLiteral("/broken"), []() -> QWidget* { throw std::runtime_error("kaputt"); });
        navigator.setRoutes(table);
        navigator.setRouteGenerator([](const RouteSettings& s) -> QWidget* {
            if (s.name != QStringLiteral("/detail"))
                return nullptr;
            // A push without an argument carries an invalid QVariant, which fails this check too;
            // the null result makes the navigator refuse the route.
            if (s.argument.typeId() != QMetaType::QString)
                return nullptr;
            return new Page(QStringLiteral("detail ") + s.argument.toString());
        });
        navigator.resize(480, 800);
        navigator.pushNamed(QStringLiteral("/"));
    }

    // Route names from the bottom page to the top one.
    QStringList stack() const {
        QStringList names;
        for (int i = 0; i < navigator.depth(); ++i)
            names << navigator.routeOf(navigator.pageAt(i)).name;
        return names;
    }

    Navigator navigator;
    std::shared_ptr<RecordingObserver> observer;
};

TEST_F(NavigatorTest, StackOperations) {
    navigator.pushNamed(QStringLiteral("/a"));
    navigator.pushNamed(QStringLiteral("/b"));
    EXPECT_EQ(stack(), (QStringList{"/", "/a", "/b"}));
    EXPECT_TRUE(navigator.pop());
    EXPECT_EQ(stack(), (QStringList{"/", "/a"}));

    navigator.pushReplacementNamed(QStringLiteral("/c"));
    EXPECT_EQ(stack(), (QStringList{"/", "/c"}));

    navigator.pushNamed(QStringLiteral("/a"));
    // From /, /a on top of /c: both are taken off from the top down and logged as "remove", not
    // "pop", before /b is pushed.
    navigator.pushNamedAboveFirst(QStringLiteral("/b"));
    EXPECT_EQ(stack(), (QStringList{"/", "/b"}));

    navigator.pushNamed(QStringLiteral("/c"));
    navigator.popToFirst();
    EXPECT_EQ(stack(), (QStringList{"/"}));
    EXPECT_FALSE(navigator.pop()) << "the first page stays";

    navigator.pushNamed(QStringLiteral("/a"));
    // Replaces even the first page, which pop() refuses to take away, hence "remove /" before the
    // last "push /".
    navigator.resetToNamed(QStringLiteral("/"));
    EXPECT_EQ(stack(), (QStringList{"/"}));

    // The refused pop() left no event.
    EXPECT_EQ(observer->events, (QStringList{"push /", "push /a", "push /b", "pop /b", "replace /a /c", "push /a",
                                             "remove /a", "remove /c", "push /b", "push /c", "pop /c", "pop /b",
                                             "push /a", "remove /a", "remove /", "push /"}));
}

TEST_F(NavigatorTest, PagesAboveTheFirstGetABackButtonThatPops) {
    auto* first = qobject_cast<Page*>(navigator.currentPage());
    auto* second = qobject_cast<Page*>(navigator.pushNamed(QStringLiteral("/a")));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->appBar()->isBackVisible());
    EXPECT_TRUE(second->appBar()->isBackVisible());
    // Emitted by hand in place of a click; the navigator itself must have connected the signal.
    emit second->appBar()->backRequested();
    EXPECT_EQ(navigator.depth(), 1);
}

TEST_F(NavigatorTest, UnknownRoutesAndMissingArgumentsChangeNothing) {
    EXPECT_EQ(navigator.pushNamed(QStringLiteral("/nowhere")), nullptr);
    EXPECT_EQ(navigator.pushNamed(QStringLiteral("/detail")), nullptr);
    // A refused replacement must also leave the current page standing.
    EXPECT_EQ(navigator.pushReplacementNamed(QStringLiteral("/nowhere")), nullptr);
    EXPECT_EQ(stack(), (QStringList{"/"}));

    QWidget* detail = navigator.pushNamed(QStringLiteral("/detail"), QStringLiteral("e-1"));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(navigator.routeOf(detail).argument.toString(), QStringLiteral("e-1"));
}

TEST_F(NavigatorTest, APoppedScreenIsNoLongerShownEvenBeforeItIsDeleted) {
    QWidget* page = navigator.pushNamed(QStringLiteral("/a"));
    // A nested widget, since isShown and Navigator::of have to find the page from any depth inside
    // it.
    auto* inner = new QLabel(page);
    QPointer<QWidget> guard(page);
    EXPECT_TRUE(navigator.isShown(inner));
    EXPECT_EQ(Navigator::of(inner), &navigator);

    navigator.pop();
    EXPECT_TRUE(guard) << "deleted later, from the event loop";
    EXPECT_FALSE(navigator.isShown(inner));
    EXPECT_FALSE(navigator.isShown(page));
    // No event loop runs here, so the pending deletion is carried out explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

TEST_F(NavigatorTest, AScreenThatFailsToBuildBecomesTheErrorViewAndIsReported) {
    QStringList reported;
    Environment::current().part<FrameworkErrors::HookSlot>().hook = [&](std::exception_ptr, const QString& context) {
        reported << context;
    };
    QWidget* page = navigator.pushNamed(QStringLiteral("/broken"));
    // The hook refers to the local `reported`, so it is removed before an ASSERT can end the test.
    Environment::current().part<FrameworkErrors::HookSlot>().hook = {};
    ASSERT_NE(page, nullptr);
    // The error view takes the place of the failed page on the stack, so it can be popped like any
    // other.
    EXPECT_NE(qobject_cast<ErrorView*>(page), nullptr);
    EXPECT_EQ(reported, QStringList{QStringLiteral("route /broken")});
    auto* label = page->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
              QStringLiteral("Ein Anzeigefehler ist aufgetreten.\nBitte wechseln Sie den Tab oder starten "
                             "Sie die App neu."));
    EXPECT_TRUE(navigator.pop()) << "the rest of the program stays usable";
}

}  // namespace
}  // namespace lockmere
