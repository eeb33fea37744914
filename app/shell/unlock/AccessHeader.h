#pragma once

#include "app/platform/time/Timers.h"

#include <QWidget>

class QLabel;

namespace lockmere {

class LockEmblem;

// The head of the setup wizard and the unlock screen: the lock emblem, "Lockmere" in bold
// accent green and a subtitle in the secondary text colour.
class AccessHeader : public QWidget {
    Q_OBJECT
public:
    // `timers` steps the emblem's pulse.
    AccessHeader(bool pulsing, const QString& subtitle, QWidget* parent = nullptr, Timers& timers = Timers::system());

    LockEmblem* emblem() const { return emblem_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    void setSubtitle(const QString& text);

private:
    LockEmblem* emblem_;
    QLabel* subtitle_;
};

}  // namespace lockmere
