/*
 * Hands out the current environment's launcher. The desktop one is created on first use and stored
 * there, so a launcher set beforehand stays in effect.
 */
#include "app/platform/ui/UrlLauncher.h"

#include "app/platform/Environment.h"

#include <QDesktopServices>

namespace lockmere {

namespace {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

UrlLauncher& UrlLauncher::instance() {
    auto& launcher = Environment::current().urlLauncher;
    if (!launcher)
        launcher = std::make_shared<DesktopUrlLauncher>();
    return *launcher;
}

}  // namespace lockmere
