/*
 * Makes the owner its QObject parent, so deleting the owner also releases the timer held here.
 */
#include "app/integration/bridge/BridgeDeadline.h"

namespace lockmere {

BridgeDeadline::BridgeDeadline(QObject* owner, Timers& timers, std::function<void()> onExpiry)
    : QObject(owner), timer_(timers.create(std::move(onExpiry))) {}

BridgeDeadline::~BridgeDeadline() = default;

}  // namespace lockmere
