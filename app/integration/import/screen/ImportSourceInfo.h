#pragma once

#include "app/integration/import/ImportFormat.h"

#include <QString>

namespace lockmere {

// What the import screen shows for one source: title, subtitle and symbol.
struct ImportSourceInfo {
    QString title;
    QString subtitle;
    char16_t glyph;

    static ImportSourceInfo of(ImportFormat format);
};

}  // namespace lockmere
