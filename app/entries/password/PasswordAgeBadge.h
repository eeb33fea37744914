#pragma once

#include "app/core/model/VaultEntry.h"

#include <QWidget>

class QLabel;

namespace lockmere {

// The warning under the detail screen's password: orange from 90 days, red from 180; nothing
// (and no space) below 90.
class PasswordAgeBadge : public QWidget {
    Q_OBJECT
public:
    explicit PasswordAgeBadge(const VaultEntry& entry, QWidget* parent = nullptr);

    QString text() const;

private:
    QLabel* text_ = nullptr;
};

}  // namespace lockmere
