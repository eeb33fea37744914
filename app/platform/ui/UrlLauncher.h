#pragma once

#include <QUrl>

namespace lockmere {

// Hands a link to the system (browser, mail program, dialler). The program's one is
// QDesktopServices; tests set a recording one on their environment.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when the system could not open the link.
    virtual bool openExternal(const QUrl& url) = 0;

    // The current environment's launcher (`Environment::urlLauncher`), else the system's.
    static UrlLauncher& instance();
};

}  // namespace lockmere
