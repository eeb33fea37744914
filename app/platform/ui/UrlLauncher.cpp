#include "app/platform/ui/UrlLauncher.h"

#include <QDesktopServices>

namespace lockmere {

namespace {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

std::shared_ptr<UrlLauncher>& installed() {
    static std::shared_ptr<UrlLauncher> launcher;
    return launcher;
}

}  // namespace

UrlLauncher& UrlLauncher::instance() {
    auto& launcher = installed();
    if (!launcher)
        launcher = std::make_shared<DesktopUrlLauncher>();
    return *launcher;
}

void UrlLauncher::setInstance(std::shared_ptr<UrlLauncher> launcher) { installed() = std::move(launcher); }

}  // namespace lockmere
