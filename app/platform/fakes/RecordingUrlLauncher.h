#pragma once

#include "app/platform/ui/UrlLauncher.h"

#include <QList>

namespace lockmere {

// Remembers every link it is asked to open and answers `succeed`.
class RecordingUrlLauncher final : public UrlLauncher {
public:
    bool openExternal(const QUrl& url) override {
        opened.append(url);
        return succeed;
    }

    QList<QUrl> opened;
    bool succeed = true;
};

}  // namespace lockmere
