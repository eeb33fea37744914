#pragma once

#include <QUrl>

#include <memory>

namespace lockmere {

// Hands a link to the system (browser, mail program, dialler). The program's one is
// QDesktopServices; tests install a recording one.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when the system could not open the link.
    virtual bool openExternal(const QUrl& url) = 0;

    static UrlLauncher& instance();
    static void setInstance(std::shared_ptr<UrlLauncher> launcher);
};

}  // namespace lockmere
