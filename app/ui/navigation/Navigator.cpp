/*
 * Keeps a list of entries in step with a QStackedLayout and makes the last entry's page the
 * visible one. The calls that take a name build the page first and touch the stack only when they
 * got one, so an unknown name leaves everything as it was. Each change to the stack ends with
 * stackChanged, after the observer has been told. Pages that leave are deleted from the event
 * loop, so their own code can still finish.
 */
#include "app/ui/navigation/Navigator.h"

#include "app/ui/navigation/FrameworkErrors.h"
#include "app/ui/navigation/Page.h"

#include <QDebug>
#include <QStackedLayout>

namespace lockmere {

Navigator::Navigator(QWidget* parent) : QWidget(parent), layout_(new QStackedLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

// The layout made the pages children of this widget, so QWidget's destructor deletes them; this
// only drops the entries, without discard.
Navigator::~Navigator() {
    // Pages go with the navigator; observers hear nothing about it.
    stack_.clear();
}

void Navigator::setRoutes(QHash<QString, RouteFactory> routes) { routes_ = std::move(routes); }

void Navigator::setRouteGenerator(RouteGenerator generator) { generator_ = std::move(generator); }

void Navigator::setObserver(std::shared_ptr<NavigatorObserver> observer) { observer_ = std::move(observer); }

QWidget* Navigator::buildRoute(const RouteSettings& settings) {
    const QString context = QStringLiteral("route ") + settings.name;
    // A name found in the table is settled there: a factory that returns nullptr does not fall
    // through to the generator.
    if (auto it = routes_.constFind(settings.name); it != routes_.constEnd()) {
        // The copy keeps the callable alive even if it replaces the route table while it runs.
        const RouteFactory factory = it.value();
        return buildGuarded(factory, context);
    }
    if (generator_) {
        const RouteGenerator generator = generator_;
        return buildGuarded([&] { return generator(settings); }, context);
    }
    return nullptr;
}

QWidget* Navigator::pushNamed(const QString& name, const QVariant& argument) {
    const RouteSettings settings{name, argument};
    QWidget* page = buildRoute(settings);
    if (!page) {
        qWarning().noquote() << "No route named" << name;
        return nullptr;
    }
    push(page, settings);
    return page;
}

void Navigator::push(QWidget* page, const RouteSettings& settings) {
    // Copied, because append may move the list's storage. The observer gets a pointer to this
    // local, valid only during the call.
    const RouteSettings previous = stack_.isEmpty() ? RouteSettings{} : stack_.last().settings;
    const bool hadPrevious = !stack_.isEmpty();
    // Must come before the append: addPage shows the back button when the stack is not empty, so
    // the first page finds it empty and gets none.
    addPage(page);
    stack_.append({page, settings});
    showTop();
    if (observer_)
        observer_->didPush(settings, hadPrevious ? &previous : nullptr);
    emit stackChanged();
}

bool Navigator::pop() {
    if (stack_.size() <= 1)
        return false;
    const Entry top = stack_.takeLast();
    discard(top);
    showTop();
    if (observer_)
        observer_->didPop(top.settings, &stack_.last().settings);
    emit stackChanged();
    return true;
}

QWidget* Navigator::pushReplacementNamed(const QString& name, const QVariant& argument) {
    const RouteSettings settings{name, argument};
    QWidget* page = buildRoute(settings);
    if (!page) {
        qWarning().noquote() << "No route named" << name;
        return nullptr;
    }
    replaceTop(page, settings);
    return page;
}

void Navigator::replaceTop(QWidget* page, const RouteSettings& settings) {
    if (stack_.isEmpty()) {
        push(page, settings);
        return;
    }
    // Taken off before addPage, so a page that replaces the only one finds an empty stack and gets
    // no back button.
    const Entry old = stack_.takeLast();
    addPage(page);
    stack_.append({page, settings});
    // Showing the new page before the old one is removed keeps the layout from making a lower page
    // current in between.
    showTop();
    discard(old);
    if (observer_)
        observer_->didReplace(settings, old.settings);
    emit stackChanged();
}

void Navigator::popToFirst() {
    bool changed = false;
    while (stack_.size() > 1) {
        // From four pages this gives three didPop calls, topmost first, and a single stackChanged
        // at the end.
        const Entry top = stack_.takeLast();
        discard(top);
        if (observer_)
            observer_->didPop(top.settings, &stack_.last().settings);
        changed = true;
    }
    showTop();
    if (changed)
        emit stackChanged();
}

QWidget* Navigator::pushNamedAboveFirst(const QString& name, const QVariant& argument) {
    const RouteSettings settings{name, argument};
    QWidget* page = buildRoute(settings);
    if (!page) {
        qWarning().noquote() << "No route named" << name;
        return nullptr;
    }
    // Pages dropped here are reported with didRemove, not didPop. With A, B, C on the stack the
    // observer hears C removed, B removed, then didPush with A as previous.
    while (stack_.size() > 1) {
        const Entry removed = stack_.takeLast();
        discard(removed);
        if (observer_)
            observer_->didRemove(removed.settings);
    }
    push(page, settings);
    return page;
}

QWidget* Navigator::resetToNamed(const QString& name, const QVariant& argument) {
    const RouteSettings settings{name, argument};
    QWidget* page = buildRoute(settings);
    if (!page) {
        qWarning().noquote() << "No route named" << name;
        return nullptr;
    }
    // Emptying the stack completely makes push treat the new page as the first: no back button and
    // a null previous route.
    while (!stack_.isEmpty()) {
        const Entry removed = stack_.takeLast();
        discard(removed);
        if (observer_)
            observer_->didRemove(removed.settings);
    }
    push(page, settings);
    return page;
}

QWidget* Navigator::currentPage() const { return stack_.isEmpty() ? nullptr : stack_.last().page.data(); }

QWidget* Navigator::pageAt(int index) const {
    return index >= 0 && index < stack_.size() ? stack_[index].page.data() : nullptr;
}

// An unknown page and a page pushed without a name both give an empty name, so the result cannot
// tell them apart.
RouteSettings Navigator::routeOf(const QWidget* page) const {
    for (const Entry& entry : stack_) {
        if (entry.page == page)
            return entry.settings;
    }
    return {};
}

bool Navigator::isShown(const QWidget* widget) const { return pageFor(widget) != nullptr; }

// Climbs the parents until it meets a page with an entry. A popped page awaiting deletion is still
// a child but has no entry, so the climb reaches the navigator and ends with nullptr.
QWidget* Navigator::pageFor(const QWidget* widget) const {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        for (const Entry& entry : stack_) {
            if (entry.page == w)
                return entry.page;
        }
        if (w == this)
            return nullptr;
    }
    return nullptr;
}

// The search starts at the widget itself and the nearest navigator wins, so a navigator passed in
// returns itself.
Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

void Navigator::addPage(QWidget* page) {
    layout_->addWidget(page);
    if (auto* p = qobject_cast<Page*>(page))
        p->setBackVisible(!stack_.isEmpty());
}

void Navigator::discard(const Entry& entry) {
    // The QPointer is null when the page was already deleted elsewhere.
    if (!entry.page)
        return;
    layout_->removeWidget(entry.page);
    // Removing a widget from the layout leaves it a visible child, so it is hidden explicitly.
    entry.page->hide();
    // A page's own back button can lead here; deleting at once would destroy the button while its
    // click is still being handled.
    entry.page->deleteLater();
}

void Navigator::showTop() {
    if (QWidget* top = currentPage())
        layout_->setCurrentWidget(top);
}

}  // namespace lockmere
