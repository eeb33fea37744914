/*
 * Owns the four services and hands them to the widgets below it. The scope takes the set from
 * create() by move and records itself as the program-wide fallback. of() climbs the widget's
 * parents first and turns to that fallback last.
 */
#include "app/shell/frame/ServiceScope.h"

#include "app/core/biometric/BiometricKeyService.h"
#include "app/core/vault/VaultService.h"
#include "app/sync/SyncService.h"
#include "app/ui/theme/ThemeController.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lockmere {

namespace {
// The scope constructed last wins. The QPointer turns null when that scope dies, and of() then
// returns nullptr for widgets outside a scope.
QPointer<ServiceScope>& programScope() {
    static QPointer<ServiceScope> scope;
    return scope;
}
}  // namespace

// Defined here because unique_ptr needs the complete service types to destroy them, and the header
// only declares them.
AppServices::AppServices() = default;
AppServices::AppServices(AppServices&&) noexcept = default;
AppServices& AppServices::operator=(AppServices&&) noexcept = default;
AppServices::~AppServices() = default;

AppServices AppServices::create() {
    AppServices services;
    services.vault = std::make_unique<VaultService>();
    services.biometric = std::make_unique<BiometricKeyService>();
    services.sync = std::make_unique<SyncService>();
    services.theme = std::make_unique<ThemeController>();
    return services;
}

ServiceScope::ServiceScope(AppServices services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    programScope() = this;
}

// The QWidget base deletes its children only after services_ is gone, hence the explicit delete in
// the body.
ServiceScope::~ServiceScope() {
    // The root view goes first: its screens may still reach the services while they close.
    delete child_;
}

void ServiceScope::setChild(QWidget* child) {
    delete child_;
    child_ = child;
    if (child_)
        layout()->addWidget(child_);
}

ServiceScope* ServiceScope::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<ServiceScope*>(const_cast<QWidget*>(w)))
            return scope;
    }
    return programScope();
}

}  // namespace lockmere
