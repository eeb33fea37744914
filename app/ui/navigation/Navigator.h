#pragma once

#include "app/ui/navigation/RouteSettings.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace lockmere {

// The stack of full-window pages. Pages are reached by route name ("/entry/detail") through
// the fixed route table or the route generator, or pushed as widgets. The navigator owns its
// pages: a page that leaves the stack is hidden and deleted later.
//
// Conventions for coroutines in screens (QCoro tasks started from widgets):
// - After every co_await, check a QPointer to the screen before touching it or its members;
//   the screen may have been closed and deleted meanwhile. The rest of the action then runs
//   without touching the screen (services and the navigator found before the wait may still
//   be used through their own QPointers).
// - `Navigator::isShown(screen)` tells whether the screen's page is still on the stack; a
//   page that was popped but not yet deleted answers false.
// - Fire-and-forget tasks go through runDetached (app/core/async/Detached.h), never dropped.
// - Dialogs are opened with openDialog (AppDialog.h), never exec().
class Navigator : public QWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<QWidget*()>;
    // Returns the page for a generated route, or nullptr when the name yields no route.
    using RouteGenerator = std::function<QWidget*(const RouteSettings& settings)>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void setRoutes(QHash<QString, RouteFactory> routes);
    void setRouteGenerator(RouteGenerator generator);
    void setObserver(std::shared_ptr<NavigatorObserver> observer);

    // The page a route name yields: the route table first, then the generator; nullptr when
    // neither knows the name. A factory that throws yields the error view.
    QWidget* buildRoute(const RouteSettings& settings);

    // Pushes the named route; returns its page, or nullptr (and changes nothing) when the name
    // yields no route.
    QWidget* pushNamed(const QString& name, const QVariant& argument = {});
    void push(QWidget* page, const RouteSettings& settings = {});

    // Removes the top page; false (nothing changes) when only the first page is left.
    bool pop();
    // Replaces the top page.
    QWidget* pushReplacementNamed(const QString& name, const QVariant& argument = {});
    void replaceTop(QWidget* page, const RouteSettings& settings = {});
    // Removes every page above the first one.
    void popToFirst();
    // Pushes the named route directly above the first page, removing every page in between.
    QWidget* pushNamedAboveFirst(const QString& name, const QVariant& argument = {});
    // Replaces the whole stack with the named route.
    QWidget* resetToNamed(const QString& name, const QVariant& argument = {});

    int depth() const { return static_cast<int>(stack_.size()); }
    QWidget* currentPage() const;
    QWidget* pageAt(int index) const;
    RouteSettings routeOf(const QWidget* page) const;

    // Whether `widget` is, or lies inside, a page that is still on the stack.
    bool isShown(const QWidget* widget) const;

    // The navigator that holds `widget`, or nullptr.
    static Navigator* of(const QWidget* widget);

signals:
    void stackChanged();

private:
    struct Entry {
        QPointer<QWidget> page;
        RouteSettings settings;
    };

    void addPage(QWidget* page);
    void discard(const Entry& entry);
    void showTop();
    QWidget* pageFor(const QWidget* widget) const;

    QStackedLayout* layout_;
    QList<Entry> stack_;
    QHash<QString, RouteFactory> routes_;
    RouteGenerator generator_;
    std::shared_ptr<NavigatorObserver> observer_;
};

}  // namespace lockmere
