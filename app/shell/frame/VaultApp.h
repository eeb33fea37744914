#pragma once

#include <QWidget>

namespace lockmere {

class Navigator;
class ServiceScope;
class SnackbarHost;
class UserActivityFilter;

// The root view: applies the theme the theme controller asks for (and again on every change),
// the German locale, the navigator with its routes (the start gate on "/"), the crash
// reporter's breadcrumbs, the snack bars and the app-wide pointer listener that restarts the
// auto-lock timer.
class VaultApp : public QWidget {
    Q_OBJECT
public:
    explicit VaultApp(ServiceScope& scope, QWidget* parent = nullptr);
    ~VaultApp() override;

    Navigator* navigator() const { return navigator_; }
    SnackbarHost* snackbars() const { return snackbars_; }

    // The root view that holds `widget`, or nullptr.
    static VaultApp* of(const QWidget* widget);

private:
    void applyTheme();

    ServiceScope& scope_;
    Navigator* navigator_;
    SnackbarHost* snackbars_;
    UserActivityFilter* activity_;
};

}  // namespace lockmere
