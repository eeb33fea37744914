#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace lockmere {

class BiometricKeyService;
class SyncService;
class ThemeController;
class VaultService;

// The four long-lived services, created once by the start-up and never released while the
// program runs.
struct AppServices {
    std::unique_ptr<VaultService> vault;
    std::unique_ptr<BiometricKeyService> biometric;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<ThemeController> theme;

    AppServices();
    AppServices(AppServices&&) noexcept;
    AppServices& operator=(AppServices&&) noexcept;
    ~AppServices();

    // Each with its defaults: VaultService uninitialised, SyncService on provider `local`,
    // ThemeController dark.
    static AppServices create();
};

// Makes the services reachable from every screen below it: ServiceScope::of(widget) finds the
// scope above a widget (following parents across dialog windows). Its only child is the root
// view.
class ServiceScope : public QWidget {
    Q_OBJECT
public:
    explicit ServiceScope(AppServices services, QWidget* parent = nullptr);
    ~ServiceScope() override;

    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

    VaultService& vaultService() const { return *services_.vault; }
    BiometricKeyService& biometricKeyService() const { return *services_.biometric; }
    SyncService& syncService() const { return *services_.sync; }
    ThemeController& themeController() const { return *services_.theme; }

    // The scope above `widget`, else the one the program runs with, else nullptr.
    static ServiceScope* of(const QWidget* widget);

private:
    AppServices services_;
    QPointer<QWidget> child_;
};

}  // namespace lockmere
