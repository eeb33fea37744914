#pragma once

#include <QList>
#include <QString>

namespace lockmere {

// One symbol of the icon picker and its German label.
struct IconChoice {
    char16_t symbol;
    QString label;
};

// The 30 symbols offered, in their order.
const QList<IconChoice>& iconChoices();

}  // namespace lockmere
